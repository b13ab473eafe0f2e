// The choices of an export, their page checks and their run options; see ExportChoices.h.
#include "run/ExportChoices.h"

#include "platform/I18n.h"
#include "preparation/GridSystem.h"
#include "run/Validation.h"
#include "writers/OutputFormats.h"

#include <algorithm>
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

}  // namespace

int outputFormatItems() { return static_cast<int>(writers::outputFormats().size()); }

int gridSystemItems() { return static_cast<int>(gridSystems().size()); }

int germanConversionItems(int gridSystem) {
    if (gridSystem < 0 || gridSystem >= gridSystemItems()) return 0;
    return preparation::gridSystem(static_cast<GridSystemId>(gridSystem)).convertsGermanNotations() ? kConversionItems
                                                                                                     : 0;
}

int clampItem(int index, int items) { return std::clamp(index, -1, std::max(items - 1, -1)); }

void SelectGridSystem(ExportChoices& choices, int gridSystem) {
    const int chosen = clampItem(gridSystem, gridSystemItems());
    if (chosen == choices.gridSystem) return;
    choices.gridSystem = chosen;
    if (chosen >= 0) choices.germanGridConversions = germanConversionItems(chosen) > 0 ? 0 : -1;
}

std::string joinedLines(const std::string& text) {
    std::string joined;
    joined.reserve(text.size());
    for (const char c : text)
        if (c != '\r' && c != '\n') joined += c;
    return joined;
}

void ValidateOutputPage(const ExportChoices& choices) {
    if (choices.outputMode < 0) throw EValidation(tr("Please select an output mode"));
    if (choices.synonymHandling < 0) throw EValidation(tr("Please select how synonyms are handled"));
    std::error_code error;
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
    if (!IsValidMtbList(choices.region)) throw EValidation(tr("Region MTB Squares are not specified in a valid format"));
}

void ValidateChoices(const ExportChoices& choices) {
    ValidateOutputPage(choices);
    ValidateGridPage(choices);
    if (choices.outputMode == 1) ValidateConversionPage(choices);
    ValidateRegionPage(choices);
}

RunOptions FreezeChoices(const ExportChoices& choices) {
    RunOptions options;
    options.mode = choiceOf(choices.outputMode, OutputMode::Finest, OutputMode::Aggregated);
    const auto formats = writers::outputFormats();
    const int format = choices.outputFileFormat;
    // No selection writes dBase, as the dialog's first item.
    options.format = format >= 0 && format < static_cast<int>(formats.size()) ? formats[format].format
                                                                             : formats.front().format;
    options.synonyms =
        choiceOf(choices.synonymHandling, SynonymHandling::DistinctNames, SynonymHandling::PreferredOnly);
    if (choices.gridSystem < 0 || choices.gridSystem >= gridSystemItems())
        throw std::logic_error("no grid system chosen for the run");
    options.grid = static_cast<GridSystemId>(choices.gridSystem);
    options.nonGermanGrids = choiceOf(choices.nonGermanGridConversion, GridHandling::Convert, GridHandling::Discard);
    options.otherGermanNotation = choiceOf(choices.germanGridConversions, GridHandling::Convert, GridHandling::Discard);
    options.discardQyx = choices.discardQyx;
    options.discardQqq = choices.discardQqq;
    options.conflicts =
        choiceOf(choices.resolveConflicts, ConflictResolution::KeepLarger, ConflictResolution::DiscardLarger);
    options.regionSheets = splitMtbList(CleanMtbList(choices.region));
    return options;
}

}  // namespace brindle::run
