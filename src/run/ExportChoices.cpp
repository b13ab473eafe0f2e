// The choices of an export, their page checks and their run options; see ExportChoices.h.
#include "run/ExportChoices.h"

#include "platform/I18n.h"
#include "platform/Regional.h"
#include "preparation/GridSystem.h"
#include "run/Validation.h"
#include "writers/MapData.h"
#include "writers/MapProjection.h"
#include "writers/OutputFormats.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace brindle::run {
namespace {

using platform::tr;
using namespace preparation;

// Item 1 of a two-item radio group chooses the second value; no selection the first.
template <typename Choice>
Choice choiceOf(int item, Choice first, Choice second) {
    return item == 1 ? second : first;
}

// "1950,1980": years in ascending order; none for anything else.
std::optional<std::vector<int>> periodsOf(const std::string& text) {
    std::vector<int> years;
    std::size_t at = 0;
    // The bound includes text.size(), so empty text and a trailing comma still give one last,
    // empty part, which is refused. For "1950," the second pass starts at 5, the size, and finds
    // nothing; for "1950" the position after the first pass is 5, beyond the size of 4, and the
    // loop ends.
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find(',', at), text.size());
        std::string part = text.substr(at, end - at);
        // A part of blanks only is emptied here, because erasing up to npos removes everything;
        // the next line then erases from 0, as npos + 1 wraps round.
        part.erase(0, part.find_first_not_of(' '));
        part.erase(part.find_last_not_of(' ') + 1);
        // At most four digits and nothing else, so stoi can neither throw nor overflow; a sign is
        // refused too.
        if (part.empty() || part.size() > 4 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        const int year = std::stoi(part);
        // Strictly ascending: "1950,1950" is refused like "1980,1950", and so is the year 0.
        if (year < 1 || (!years.empty() && year <= years.back())) return std::nullopt;
        years.push_back(year);
        at = end + 1;
    }
    if (years.empty() || years.size() > static_cast<std::size_t>(writers::kMaxPeriodStarts)) return std::nullopt;
    return years;
}

// "ESUKA" in any letter case as upper-case letters, each once; none for another character.
std::optional<std::string> ringStatusOf(const std::string& text) {
    std::string letters;
    for (const char c : text) {
        // The casts keep a negative char from reaching isalpha, and bytes from 0x80 on are refused
        // even where the locale counts them as letters.
        if (!std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Letters keep the order of their first appearance, so "esSk" becomes "ESK". Empty text
        // gives an empty string, not none, and so passes as a valid choice.
        if (letters.find(upper) == std::string::npos) letters += upper;
    }
    return letters;
}

// Parses the three texts; one that is not set leaves the default of MapOptions in place. The check
// and the freezing both go through here, so they accept the same values.
MapOptions mapOptionsOf(const ExportChoices& choices) {
    MapOptions maps;
    if (choices.mapPeriods) {
        const auto periods = periodsOf(*choices.mapPeriods);
        if (!periods)
            throw EValidation(platform::formatText(
                tr("The periods '%s' are not what they may be: the first years of the periods after the first, "
                   "ascending, separated by commas, at most %s of them, such as 1950,1980"),
                {*choices.mapPeriods, std::to_string(writers::kMaxPeriodStarts)}));
        maps.periods = *periods;
    }
    if (choices.mapRingStatus) {
        const auto letters = ringStatusOf(*choices.mapRingStatus);
        if (!letters)
            throw EValidation(platform::formatText(
                tr("The statuses drawn as a ring, '%s', are not letters of the status column, such as ESUKA"),
                {*choices.mapRingStatus}));
        maps.ringStatus = *letters;
    }
    if (choices.mapProjection) {
        const auto projection = writers::projectionOfText(*choices.mapProjection);
        if (!projection)
            throw EValidation(platform::formatText(
                tr("The map projection '%s' is none of EPSG:25832 (ETRS89 / UTM zone 32N) and EPSG:31467 "
                   "(Gauss-Krueger zone 3)"),
                {*choices.mapProjection}));
        maps.projection = *projection;
    }
    return maps;
}

}  // namespace

int outputFormatItems() { return static_cast<int>(writers::outputFormats().size()); }

int gridSystemItems() { return static_cast<int>(gridSystems().size()); }

int germanConversionItems(int gridSystem) {
    // The range is tested before the cast, so -1 for no selection gives no items instead of a
    // lookup with an invalid id.
    if (gridSystem < 0 || gridSystem >= gridSystemItems()) return 0;
    return preparation::gridSystem(static_cast<GridSystemId>(gridSystem)).convertsGermanNotations() ? kConversionItems
                                                                                                     : 0;
}

// With 4 items, 7 becomes 3 and -5 becomes -1; with 0 items every index becomes -1. The inner max
// keeps the upper bound from falling below the lower one, which clamp requires.
int clampItem(int index, int items) { return std::clamp(index, -1, std::max(items - 1, -1)); }

void SelectGridSystem(ExportChoices& choices, int gridSystem) {
    const int chosen = clampItem(gridSystem, gridSystemItems());
    // Compared after clamping, so an index beyond the end counts as the last item. Selecting the
    // current item again keeps the German-grid choice already made.
    if (chosen == choices.gridSystem) return;
    choices.gridSystem = chosen;
    if (chosen >= 0) choices.germanGridConversions = germanConversionItems(chosen) > 0 ? 0 : -1;
}

// Line breaks vanish without a blank in their place: "12\r\n34" becomes "1234".
std::string joinedLines(const std::string& text) {
    std::string joined;
    joined.reserve(text.size());
    for (const char c : text)
        if (c != '\r' && c != '\n') joined += c;
    return joined;
}

// The first failing check decides the message, so the order here is the order in which the user is
// asked to put things right.
void ValidateOutputPage(const ExportChoices& choices) {
    if (choices.outputMode < 0) throw EValidation(tr("Please select an output mode"));
    if (choices.synonymHandling < 0) throw EValidation(tr("Please select how synonyms are handled"));
    std::error_code error;
    // With an error code, is_directory returns false instead of throwing, so a path that cannot be
    // examined gets the page's own message.
    if (choices.outputDir.empty() || !std::filesystem::is_directory(choices.outputDir, error))
        throw EValidation(tr("Please specify a valid directory to output data into"));
    if (choices.outputFileFormat < 0) throw EValidation(tr("Please select an output file format"));
}

void ValidateGridPage(const ExportChoices& choices) {
    if (choices.gridSystem < 0) throw EValidation(tr("Please select a grid system"));
}

void ValidateConversionPage(const ExportChoices& choices) {
    if (choices.nonGermanGridConversion < 0) throw EValidation(tr("Please select how non-German grids are handled"));
}

void ValidateRegionPage(const ExportChoices& choices) {
    try {
        // Called only for its exception; the sheets are discarded here and worked out again when
        // the choices are frozen. Other exception types pass through unchanged.
        RegionSheets(choices.region);
    } catch (const platform::ConversionError& error) {
        throw EValidation(platform::formatText(tr("Region MTB Squares are not specified in a valid format: %s"),
                                               {error.what()}));
    }
}

void ValidateMapChoices(const ExportChoices& choices) { mapOptionsOf(choices); }

void ValidateChoices(const ExportChoices& choices) {
    ValidateOutputPage(choices);
    ValidateGridPage(choices);
    // Item 1 is the aggregated mode. In the finest mode a missing selection for non-German grids
    // is let through, and freezing then takes Convert.
    if (choices.outputMode == 1) ValidateConversionPage(choices);
    ValidateRegionPage(choices);
    ValidateMapChoices(choices);
}

RunOptions FreezeChoices(const ExportChoices& choices) {
    RunOptions options;
    options.mode = choiceOf(choices.outputMode, OutputMode::Finest, OutputMode::Aggregated);
    // No selection writes dBase, as the dialog's first item.
    options.format = writers::outputFormatOfItem(choices.outputFileFormat).format;
    options.synonyms =
        choiceOf(choices.synonymHandling, SynonymHandling::DistinctNames, SynonymHandling::PreferredOnly);
    // Both ends are tested because the index is cast to GridSystemId below. A logic_error, not
    // EValidation, since callers are expected to have run the page checks first.
    if (choices.gridSystem < 0 || choices.gridSystem >= gridSystemItems())
        throw std::logic_error("no grid system chosen for the run");
    options.grid = static_cast<GridSystemId>(choices.gridSystem);
    // For both notations item 0 or no selection converts and item 1 discards, so a grid system
    // without German-grid items, whose selection is -1, freezes as Convert.
    options.nonGermanGrids = choiceOf(choices.nonGermanGridConversion, GridHandling::Convert, GridHandling::Discard);
    options.otherGermanNotation = choiceOf(choices.germanGridConversions, GridHandling::Convert, GridHandling::Discard);
    options.discardQyx = choices.discardQyx;
    options.discardQqq = choices.discardQqq;
    options.conflicts =
        choiceOf(choices.resolveConflicts, ConflictResolution::KeepLarger, ConflictResolution::DiscardLarger);
    // The sheets and the cleaned text come from the same region string, so they must be set
    // together. An invalid list throws here as ConversionError, without the page's wording.
    options.regionSheets = RegionSheets(choices.region);
    options.region = CleanMtbList(choices.region);
    options.maps = mapOptionsOf(choices);
    return options;
}

}  // namespace brindle::run
