// The eleven choices of an export as the dialog shows them and its settings
// file keeps them: the selected item of each radio group (-1 for none), the
// two check boxes, the output folder and the region list. The dialog reads
// them off its controls, the command line builds them from the settings file
// and its flags; both check them with the same page checks and freeze them
// into the same run options.
#pragma once

#include "preparation/RunOptions.h"

#include <optional>
#include <string>

namespace brindle::run {

struct ExportChoices {
    int outputMode = -1;             // rgOutputMode: 0 finest, 1 aggregated
    int outputFileFormat = 0;        // rgOutputFileFormat: the row of writers::outputFormats()
    int synonymHandling = 0;         // rgSynonymHandling
    std::string outputDir;           // eOutputDir, as typed
    int gridSystem = -1;             // rgGridSystem: the row of preparation::gridSystems()
    int nonGermanGridConversion = 1;  // rgNonGermanGridConversion
    int germanGridConversions = -1;  // rgGermanGridConversions; items only for grids that convert
    int resolveConflicts = 0;        // rgResolveConflicts
    bool discardQyx = false;         // chkDiscardQYX
    bool discardQqq = false;         // chkDiscardQQQ
    std::string region;              // mmMTBsToInclude: its lines joined without separators
    // The maps' own choices, which only the command line and the settings
    // file give (as text: "1950,1980", "ESUKA", "EPSG:25832"); none takes the default.
    std::optional<std::string> mapPeriods;
    std::optional<std::string> mapRingStatus;
    std::optional<std::string> mapProjection;
};

// The number of items each radio group offers; the German-grid group has
// items only for a grid system that converts German notations.
inline constexpr int kOutputModeItems = 2;
inline constexpr int kSynonymItems = 2;
inline constexpr int kConversionItems = 2;
inline constexpr int kConflictItems = 2;
int outputFormatItems();
int gridSystemItems();
int germanConversionItems(int gridSystem);

// An index as a radio group keeps it: below -1 selects nothing, beyond the
// last item the last one (none at all when there are no items).
int clampItem(int index, int items);

// Selects a grid system as a click on its item does: a different item refills
// the German-grid group, which selects its first item when it has items and
// nothing otherwise; the same item, or none, changes nothing else.
void SelectGridSystem(ExportChoices& choices, int gridSystem);

// A memo's text as its lines joined without separators.
std::string joinedLines(const std::string& text);

// The page checks; each throws EValidation with the page's message.
void ValidateOutputPage(const ExportChoices& choices);
void ValidateGridPage(const ExportChoices& choices);
void ValidateConversionPage(const ExportChoices& choices);
void ValidateRegionPage(const ExportChoices& choices);
// The maps' choices; throws EValidation naming the value and what it may be.
void ValidateMapChoices(const ExportChoices& choices);
// Every page's check, as Finish runs them (the conversion page's in aggregated
// mode only), and the maps' choices.
void ValidateChoices(const ExportChoices& choices);

// The choices as a run's options, without an output target. An item not
// chosen gives the first value (dBase for the format); throws
// std::logic_error without a grid system, which the grid page's check refuses.
preparation::RunOptions FreezeChoices(const ExportChoices& choices);

}  // namespace brindle::run
