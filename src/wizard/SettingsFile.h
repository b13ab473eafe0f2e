// The settings file's text form: key=value lines, CR LF, in the ANSI code page.
// Which keys there are and what they mean is the wizard's business
// (TdlgExportWizard::LoadSettings and SaveSettings).
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindle::wizard {

// A settings value that does not convert; what() names the file, the key and the value.
class SettingsValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class SpecialFolder { LocalAppData, Personal };

// The current path of a special folder; empty when it cannot be found.
std::string GetSpecialFolder(SpecialFolder kind);

// <local application data>/Brindle/settings.ini.
std::filesystem::path DefaultSettingsFile();

using SettingsEntries = std::vector<std::pair<std::string, std::string>>;

class SettingsFile {
public:
    // Reads a file written in the ANSI code page, or in UTF-8 when it starts
    // with the UTF-8 byte-order mark (which is dropped); throws
    // std::runtime_error when it exists but cannot be read.
    static SettingsFile Read(const std::filesystem::path& file);
    // Lines of UTF-8 text; CR LF, LF and CR all end a line.
    static SettingsFile Parse(std::string_view text);

    // The rest of the first line whose text before its first "=" equals key,
    // letter case ignored; blanks and tabs around the key and the value are
    // dropped. Empty when no line has the key.
    std::optional<std::string> Value(std::string_view key) const;

private:
    std::vector<std::string> lines_;
};

// Throws SettingsValueError, naming the key, the value and why, for a value
// the file cannot hold so that it reads back the same: one with a line break
// (its rest would be a line of its own, even another setting), with blanks at
// either end, or with a character the ANSI code page lacks.
void CheckSettingsEntries(const SettingsEntries& entries);

// Writes the entries as key=value lines ended by CR LF, in the ANSI code page,
// replacing the file. Throws SettingsValueError as CheckSettingsEntries does,
// before anything is written, and std::runtime_error when it cannot be written.
void WriteSettingsFile(const std::filesystem::path& file, const SettingsEntries& entries);

// The settings conversions. Both throw platform::ConversionError.
// A whole number: decimal, or hexadecimal after "$" or "0x".
int SettingToInt(const std::string& value);
// A number (not zero is true) or "True"/"False" in any letter case.
bool SettingToBool(const std::string& value);

}  // namespace brindle::wizard
