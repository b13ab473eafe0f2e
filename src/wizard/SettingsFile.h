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
    // Reads a file written in the ANSI code page; throws std::runtime_error when
    // it exists but cannot be read.
    static SettingsFile Read(const std::filesystem::path& file);
    // Lines of UTF-8 text; CR LF, LF and CR all end a line.
    static SettingsFile Parse(std::string_view text);

    // The rest of the first line whose text before its first "=" equals key,
    // letter case ignored; empty when no line has the key.
    std::optional<std::string> Value(std::string_view key) const;

private:
    std::vector<std::string> lines_;
};

// Writes the entries as key=value lines ended by CR LF, in the ANSI code page,
// replacing the file. Throws std::runtime_error when it cannot be written.
void WriteSettingsFile(const std::filesystem::path& file, const SettingsEntries& entries);

// The settings conversions. Both throw platform::ConversionError.
// A whole number: decimal, or hexadecimal after "$" or "0x".
int SettingToInt(const std::string& value);
// A number (not zero is true) or "True"/"False" in any letter case.
bool SettingToBool(const std::string& value);

}  // namespace brindle::wizard
