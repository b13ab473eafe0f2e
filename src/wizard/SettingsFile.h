// The settings file: its text form (key=value lines, CR LF, in the ANSI code
// page) and what its keys mean (the dialog's eleven and the maps' three), the choices of an export. The dialog
// keeps its own file and writes a copy beside each output; the command line
// starts from such a file.
#pragma once

#include "platform/Error.h"
#include "run/ExportChoices.h"

#include "platform/Error.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
#include <utility>
#include <vector>

namespace brindle::wizard {

// A settings value that does not convert, or that the file cannot hold;
// what() names the file or the key and the value.
class SettingsValueError : public platform::Error {
public:
    using platform::Error::Error;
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

// CheckSettingsEntries as a check of Finish: the settings copy is written after
// the data, so what it cannot hold must be refused before the run writes
// anything. Throws run::EValidation with CheckSettingsEntries's text.
void ValidateSettingsEntries(const SettingsEntries& entries);

// The file's bytes: the entries as key=value lines ended by CR LF, in the
// ANSI code page. Throws SettingsValueError as CheckSettingsEntries does.
std::string SettingsFileText(const SettingsEntries& entries);

// Writes SettingsFileText(entries) to file, replacing it. Throws
// SettingsValueError before anything is written, and platform::Error when it
// cannot be written.
void WriteSettingsFile(const std::filesystem::path& file, const SettingsEntries& entries);

// The eleven lines of the choices, in the file's order, then those of the maps' choices that are given.
SettingsEntries SettingsEntriesOf(const run::ExportChoices& choices);

// Applies each key the file has to choices, in the order that lets the
// output mode and the grid system settle what depends on them first: a
// radio group's value (-1 for none up to its last item) becomes its selected
// item, a check box's value (-1, 0, 1, True, False) a tick, the folder and the
// region list their texts; a missing key leaves its choice, but the output
// folder, which becomes empty. Throws SettingsValueError naming file and key
// for a value that does not convert, lies outside those or holds a NUL.
// The dialog offers fewer formats than the command line: the rows of
// writers::outputFormats() in formatRows (ascending), without them every row.
void ApplySettings(const SettingsFile& settings, const std::filesystem::path& file, run::ExportChoices& choices);
void ApplySettings(const SettingsFile& settings, const std::filesystem::path& file, run::ExportChoices& choices,
                   const std::vector<int>& formatRows);
// Whether the file has a line for any of the keys: one that has none
// (empty, in UTF-16, no settings file at all) can only be a mistake when a
// user names it.
bool HoldsAnySetting(const SettingsFile& settings);

// The settings conversions. Both throw platform::ConversionError.
// A whole number: decimal, or hexadecimal after "$" or "0x".
int SettingToInt(const std::string& value);
// A number (not zero is true) or "True"/"False" in any letter case.
bool SettingToBool(const std::string& value);

}  // namespace brindle::wizard
