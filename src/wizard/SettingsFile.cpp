// The settings file: reading, writing and the conversions of its values.
#include "wizard/SettingsFile.h"

#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/I18n.h"
#include "platform/Regional.h"
#include "platform/TextCompare.h"
#include "platform/VisibleText.h"
#include "run/Validation.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

namespace brindle::wizard {

// A folder that cannot be found gives an empty string instead of an exception. DefaultSettingsFile
// relies on this: it initialises members of WizardEnvironment, whose construction would otherwise
// fail along with the folder lookup.
std::string GetSpecialFolder(SpecialFolder kind) {
    try {
        const std::filesystem::path folder =
            kind == SpecialFolder::LocalAppData ? platform::localAppDataFolder() : platform::documentsFolder();
        return folder.string();
    } catch (const std::exception&) {
        return {};
    }
}

std::filesystem::path DefaultSettingsFile() {
    return std::filesystem::path(GetSpecialFolder(SpecialFolder::LocalAppData)) / "Brindle" / "settings.ini";
}

namespace {

// Editors that save UTF-8 often start the file with this mark; it says the rest is UTF-8.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

constexpr const char* kBlanks = " \t";

// Drops spaces and tabs at both ends. The result is a view into text, so the caller's string must
// outlive it. For "  a b " the first kept index is 2 and the last is 4, giving 4 - 2 + 1 = 3
// characters, "a b"; a text of blanks alone gives an empty view.
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

[[noreturn]] void refuse(const std::string& key, const std::string& value, const std::string& why) {
    throw SettingsValueError(platform::formatText(
        platform::tr(N_("The setting %s cannot be saved with the value '%s': %s")), {key, value, why}));
}

// The first character of text the code page cannot hold, or empty when it holds them all.
std::string firstUnrepresentable(const std::string& text) {
    if (platform::isAscii(text)) return {};
    for (std::size_t i = 0; i < text.size();) {
        // A UTF-8 character: a lead byte and the continuation bytes after it.
        std::size_t end = i + 1;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        // For "é", the bytes C3 A9, end moves from i + 1 to i + 2, because A9 masked with C0 is
        // 80; the whole character is tested, not half of it.
        const std::string character = text.substr(i, end - i);
        // A character the code page lacks is replaced on the way out and so does not come back the
        // same; the round trip finds it without a table of the code page.
        if (platform::fromAnsi(platform::toAnsi(character)) != character) return character;
        i = end;
    }
    return {};
}

[[noreturn]] void cannotRead(const std::filesystem::path& file) {
    throw platform::Error(platform::formatText(platform::tr(N_("Cannot read the settings file %s")), {file.string()}),
                          file);
}

}  // namespace

// Takes the file's bytes whole and in binary, so that Parse sees the line breaks as they stand.
// The byte order mark alone decides the decoding. A file that cannot be opened or read throws
// platform::Error carrying its path.
SettingsFile SettingsFile::Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) cannotRead(file);
    std::ostringstream content;
    content << in.rdbuf();
    // Inserting an empty buffer sets the fail bit of content, not of in, so an empty file is no
    // error: it becomes settings without lines.
    if (in.bad()) cannotRead(file);
    const std::string bytes = content.str();
    if (std::string_view(bytes).starts_with(kUtf8ByteOrderMark)) {
        // From UTF-8 to UTF-8, so that ill-formed bytes become "?" as in every other conversion.
        return Parse(platform::fromUtf8(std::string_view(bytes).substr(kUtf8ByteOrderMark.size()), "UTF-8"));
    }
    // Without the mark the bytes are taken to be in the ANSI code page, which is what
    // SettingsFileText writes, so a saved file reads back with the same characters.
    return Parse(platform::fromAnsi(bytes));
}

// Splits the text at CR, LF or CR LF. Lines are kept as they are, blank ones and ones without an
// equals sign included; Value passes over those when it searches.
SettingsFile SettingsFile::Parse(std::string_view text) {
    SettingsFile result;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            result.lines_.push_back(line);
            line.clear();
            // CR LF counts as one break: "a\r\nb" gives "a" and "b", with no empty line between
            // them.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    // The last line may lack a line break. Text that ends with one leaves line empty here, so no
    // extra line is added.
    if (!line.empty()) result.lines_.push_back(line);
    return result;
}

// Searches from the top, so the first of several lines with the same key wins. Keys match in any
// letter case. A missing key gives nullopt, while "eOutputDir=" gives an empty string; the Apply
// functions depend on that difference.
std::optional<std::string> SettingsFile::Value(std::string_view key) const {
    for (const std::string& line : lines_) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string_view text(line);
        // Only the first equals sign separates, so "eOutputDir=/data/a=b" has the value
        // "/data/a=b".
        if (platform::equalsIgnoringCase(trimmed(text.substr(0, equals)), key))
            return std::string(trimmed(text.substr(equals + 1)));
    }
    return std::nullopt;
}

// Refuses a value that would not come back the same after being written and read: one with a line
// break, with blanks at its ends, or with a character outside the code page. It throws
// SettingsValueError at the first such entry. Keys are not checked.
void CheckSettingsEntries(const SettingsEntries& entries) {
    for (const auto& [key, value] : entries) {
        if (value.find_first_of("\r\n") != std::string::npos)
            refuse(key, value, platform::tr(N_("the settings file holds one value per line, and it holds a line break")));
        // A value of blanks alone is refused too: " " trims to size 0, which differs from 1.
        if (!value.empty() && trimmed(value).size() != value.size())
            refuse(key, value, platform::tr(N_("it begins or ends with a blank, which reading the settings file drops")));
        if (const std::string character = firstUnrepresentable(value); !character.empty())
            refuse(key, value,
                   platform::formatText(platform::tr(N_("the settings file is written in the code page %s, which "
                                                        "cannot hold the character '%s'")),
                                        {platform::ansiCodePage(), character}));
    }
}

// Runs the same check for the dialog, but reports a refused value as EValidation, the type its
// page checks throw. Other exceptions pass through unchanged.
void ValidateSettingsEntries(const SettingsEntries& entries) {
    try {
        CheckSettingsEntries(entries);
    } catch (const SettingsValueError& error) {
        throw run::EValidation(error.what());
    }
}

// The check comes before the conversion, so toAnsi has no character in a value left to replace.
// Every entry ends in CR LF, the last one too, and Parse makes no additional line of that.
std::string SettingsFileText(const SettingsEntries& entries) {
    CheckSettingsEntries(entries);
    std::string text;
    for (const auto& [key, value] : entries) text += key + "=" + value + "\r\n";
    return platform::toAnsi(text);
}

void WriteSettingsFile(const std::filesystem::path& file, const SettingsEntries& entries) {
    // The text is built before the file is opened: a refused value throws here, while truncation
    // has not yet emptied the existing file.
    const std::string bytes = SettingsFileText(entries);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing by hand flushes the buffer and sets the fail bit if that fails, for instance on a
    // full disk. The stream's destructor would lose that error.
    if (out) out.close();
    if (!out)
        throw platform::Error(
            platform::formatText(platform::tr(N_("Cannot write the settings file %s")), {file.string()}), file);
}

int SettingToInt(const std::string& value) { return platform::parseInt(value); }

// Tries the words first, then a whole number, then a floating-point number; anything but zero is
// true, so "2" converts to true. Text that is none of these throws ConversionError. applyCheck
// narrows the result further for check boxes.
bool SettingToBool(const std::string& value) {
    if (platform::equalsIgnoringCase(value, "true")) return true;
    if (platform::equalsIgnoringCase(value, "false")) return false;
    std::int32_t whole = 0;
    if (platform::tryParseInt(value, whole)) return whole != 0;
    double number = 0;
    if (platform::tryParseFloat(value, number)) return number != 0;
    throw platform::ConversionError("'" + value + "' is not a valid boolean value");
}

}  // namespace brindle::wizard

namespace brindle::wizard {
namespace {

// The keys are the names of the dialog's controls.
constexpr const char* kOutputMode = "rgOutputMode";
constexpr const char* kOutputFileFormat = "rgOutputFileFormat";
constexpr const char* kSynonymHandling = "rgSynonymHandling";
constexpr const char* kOutputDir = "eOutputDir";
constexpr const char* kGridSystem = "rgGridSystem";
constexpr const char* kNonGermanGridConversion = "rgNonGermanGridConversion";
constexpr const char* kGermanGridConversions = "rgGermanGridConversions";
constexpr const char* kResolveConflicts = "rgResolveConflicts";
constexpr const char* kDiscardQyx = "chkDiscardQYX";
constexpr const char* kDiscardQqq = "chkDiscardQQQ";
constexpr const char* kRegion = "mmMTBsToInclude";
// The maps' choices, which no control of the dialog has: written only when given.
constexpr const char* kMapPeriods = "MapPeriods";
constexpr const char* kMapRingStatus = "MapRingStatus";
constexpr const char* kMapProjection = "MapProjection";

[[noreturn]] void settingCannotBeRead(const std::filesystem::path& file, const std::string& key,
                                      const std::string& why) {
    throw SettingsValueError(platform::formatText(platform::tr("The setting %s in the settings file %s cannot be read: %s"),
                                                  {key, file.string(), why}),
                             file);
}

// The whole number of a key's value: -1 (none) or one of the items of its
// radio group; none when the file lacks the key.
std::optional<int> itemSetting(const SettingsFile& settings, const std::filesystem::path& file, const char* key,
                               int items) {
    const auto value = settings.Value(key);
    if (!value) return std::nullopt;
    int item = 0;
    try {
        item = SettingToInt(*value);
    } catch (const platform::ConversionError& error) {
        settingCannotBeRead(file, key, error.what());
    }
    // With three items the allowed values are -1, 0, 1 and 2; 3 is refused, and the message names
    // 2 as the upper end.
    if (item < -1 || item >= items)
        settingCannotBeRead(file, key,
                            platform::formatText(platform::tr("'%s' is none of the allowed values -1 (none) to %s"),
                                                 {*value, std::to_string(items - 1)}));
    return item;
}

// A key the file lacks leaves choice as it was, so a file with few lines changes only what it
// names.
void applyItem(const SettingsFile& settings, const std::filesystem::path& file, const char* key, int items,
               int& choice) {
    if (const auto value = itemSetting(settings, file, key, items)) choice = *value;
}

// The format's row, one of rows (ascending) or -1; a gap among them (a
// format of the command line only) is named: "-1 (none) to 6 and 8".
void applyFormatRow(const SettingsFile& settings, const std::filesystem::path& file, const std::vector<int>& rows,
                    int& choice) {
    const auto value = settings.Value(kOutputFileFormat);
    if (!value) return;
    int row = 0;
    try {
        row = SettingToInt(*value);
    } catch (const platform::ConversionError& error) {
        settingCannotBeRead(file, kOutputFileFormat, error.what());
    }
    if (row != -1 && std::find(rows.begin(), rows.end(), row) == rows.end()) {
        std::string upTo;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Names only the last row of each unbroken stretch. For rows 0 to 6 and 8, rows 0 to 5
            // are skipped because their successor follows; 6 is added, then " and " and 8, giving
            // "6 and 8".
            if (i + 1 < rows.size() && rows[i + 1] == rows[i] + 1) continue;
            if (!upTo.empty()) upTo += " and ";
            upTo += std::to_string(rows[i]);
        }
        settingCannotBeRead(file, kOutputFileFormat,
                            platform::formatText(platform::tr("'%s' is none of the allowed values -1 (none) to %s"),
                                                 {*value, upTo}));
    }
    choice = row;
}

// A check box is ticked by -1, 1 or True and cleared by 0 or False, in any letter case.
void applyCheck(const SettingsFile& settings, const std::filesystem::path& file, const char* key, bool& choice) {
    const auto value = settings.Value(key);
    if (!value) return;
    bool ticked = false;
    try {
        ticked = SettingToBool(*value);
    } catch (const platform::ConversionError& error) {
        settingCannotBeRead(file, key, error.what());
    }
    std::int32_t whole = 0;
    const bool word = platform::equalsIgnoringCase(*value, "true") || platform::equalsIgnoringCase(*value, "false");
    // SettingToBool accepts more than a check box may hold: "2" converts to true there but is
    // refused here. The choice is set only after both tests, so a refused value leaves it
    // unchanged.
    if (!word && !(platform::tryParseInt(*value, whole) && whole >= -1 && whole <= 1))
        settingCannotBeRead(file, key,
                            platform::formatText(platform::tr("'%s' is none of the allowed values -1, 0, 1, True "
                                                              "and False"),
                                                 {*value}));
    choice = ticked;
}

std::string itemText(int item) { return std::to_string(item); }

// Both the NUL scan in ApplySettings and HoldsAnySetting go through this list. A new key must be
// added here as well, or a NUL in its value goes unnoticed and a file holding only that key counts
// as having no settings.
constexpr const char* kKeysInApplyOrder[] = {kOutputFileFormat, kOutputMode,         kSynonymHandling,
                                             kOutputDir,        kGridSystem,         kNonGermanGridConversion,
                                             kGermanGridConversions, kResolveConflicts, kDiscardQyx,
                                             kDiscardQqq,       kRegion,             kMapPeriods,
                                             kMapRingStatus,    kMapProjection};

}  // namespace

// Gives the entries in the order in which their lines are written. The dialog's eleven are present
// whatever their values; the maps' three follow only when given. A ticked box becomes "-1", a form
// applyCheck takes back.
SettingsEntries SettingsEntriesOf(const run::ExportChoices& choices) {
    // Blanks at the ends mean nothing to the list, and reading the file drops them.
    std::string region = choices.region;
    // For a region of two blanks, the search finds nothing and min limits the count to 2, which
    // empties it. The next search then gives npos, and npos + 1 wraps to 0, a valid position in an
    // empty string. The output folder is not trimmed, so blanks at its ends are refused when the
    // entries are checked.
    region.erase(0, std::min(region.find_first_not_of(" \t"), region.size()));
    region.erase(region.find_last_not_of(" \t") + 1);
    SettingsEntries entries{
        {kOutputMode, itemText(choices.outputMode)},
        {kOutputFileFormat, itemText(choices.outputFileFormat)},
        {kSynonymHandling, itemText(choices.synonymHandling)},
        {kOutputDir, choices.outputDir},
        {kGridSystem, itemText(choices.gridSystem)},
        {kNonGermanGridConversion, itemText(choices.nonGermanGridConversion)},
        {kGermanGridConversions, itemText(choices.germanGridConversions)},
        {kResolveConflicts, itemText(choices.resolveConflicts)},
        {kDiscardQyx, choices.discardQyx ? "-1" : "0"},
        {kDiscardQqq, choices.discardQqq ? "-1" : "0"},
        {kRegion, region},
    };
    if (choices.mapPeriods) entries.emplace_back(kMapPeriods, *choices.mapPeriods);
    if (choices.mapRingStatus) entries.emplace_back(kMapRingStatus, *choices.mapRingStatus);
    if (choices.mapProjection) entries.emplace_back(kMapProjection, *choices.mapProjection);
    return entries;
}

// Without a list of rows, every format row is allowed: three formats give rows 0, 1 and 2, besides
// the -1 for none.
void ApplySettings(const SettingsFile& settings, const std::filesystem::path& file, run::ExportChoices& choices) {
    std::vector<int> rows(static_cast<std::size_t>(run::outputFormatItems()));
    for (std::size_t row = 0; row < rows.size(); ++row) rows[row] = static_cast<int>(row);
    ApplySettings(settings, file, choices, rows);
}

// Changes choices in place, one key after another, and throws SettingsValueError at the first
// value it cannot use. A NUL is found before anything changes, but a bad grid system leaves the
// format, mode, synonym handling and output folder already applied; a caller that needs all or
// nothing must pass a copy.
void ApplySettings(const SettingsFile& settings, const std::filesystem::path& file, run::ExportChoices& choices,
                   const std::vector<int>& formatRows) {
    // No value may hold a NUL: none means anything with one, and a message
    // quoting it would end there.
    for (const char* key : kKeysInApplyOrder) {
        const auto value = settings.Value(key);
        if (value && value->find('\0') != std::string::npos)
            settingCannotBeRead(file, key,
                                platform::formatText(platform::tr("'%s' holds a NUL character, which no setting "
                                                                  "may hold"),
                                                     {platform::visibleText(*value)}));
    }
    applyFormatRow(settings, file, formatRows, choices.outputFileFormat);
    applyItem(settings, file, kOutputMode, run::kOutputModeItems, choices.outputMode);
    applyItem(settings, file, kSynonymHandling, run::kSynonymItems, choices.synonymHandling);
    // Unlike the other keys, a missing output folder does not keep the earlier choice but empties
    // it.
    choices.outputDir = settings.Value(kOutputDir).value_or("");
    // The grid system first: choosing one settles the German-grid group's items.
    if (const auto grid = itemSetting(settings, file, kGridSystem, run::gridSystemItems()))
        run::SelectGridSystem(choices, *grid);
    applyItem(settings, file, kNonGermanGridConversion, run::kConversionItems, choices.nonGermanGridConversion);
    // A grid system without German-grid items leaves any of the group's values selecting nothing.
    if (const auto german = itemSetting(settings, file, kGermanGridConversions, run::kConversionItems))
        choices.germanGridConversions = run::clampItem(*german, run::germanConversionItems(choices.gridSystem));
    applyItem(settings, file, kResolveConflicts, run::kConflictItems, choices.resolveConflicts);
    applyCheck(settings, file, kDiscardQyx, choices.discardQyx);
    applyCheck(settings, file, kDiscardQqq, choices.discardQqq);
    if (auto value = settings.Value(kRegion)) choices.region = run::joinedLines(*value);
    // The maps' values are taken over as text; apart from the NUL scan above, nothing here checks
    // them.
    if (auto value = settings.Value(kMapPeriods)) choices.mapPeriods = *value;
    if (auto value = settings.Value(kMapRingStatus)) choices.mapRingStatus = *value;
    if (auto value = settings.Value(kMapProjection)) choices.mapProjection = *value;
}

// Tells whether the file names at least one known key. A key with an empty value counts, since
// Value still returns a string for it; unknown keys do not.
bool HoldsAnySetting(const SettingsFile& settings) {
    for (const char* key : kKeysInApplyOrder)
        if (settings.Value(key)) return true;
    return false;
}

}  // namespace brindle::wizard
