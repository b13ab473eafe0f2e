// The options of one export run, typed and frozen: the wizard turns its
// controls into these once, at Finish, and every step reads them, never a
// control. The comments name the control each option comes from.
#pragma once

#include "preparation/GridSystem.h"

#include <filesystem>
#include <string>
#include <vector>

namespace brindle::preparation {

// Which columns #Report_Output has; or no #Report_Output at all for a report
// of every occurrence of the records in the order of their keys, which the
// run reads from the records themselves, a part its own range of them.
enum class ReportKind { OccurrenceKeyAndType, TaxonOccurrenceKey, AllOccurrences };

enum class OutputMode { Finest, Aggregated };                // rgOutputMode
// rgOutputFileFormat, in item order; the command line also writes SVG maps,
// whose item the Darwin Core Archive follows.
enum class OutputFormat { Dbf, Csv, Shapefile, GeoPackage, GeoJson, Pdf, Png, Svg, Dwca };
enum class SynonymHandling { DistinctNames, PreferredOnly };  // rgSynonymHandling
enum class GridHandling { Convert, Discard };                 // rgNonGermanGridConversion, rgGermanGridConversions
enum class ConflictResolution { KeepLarger, DiscardLarger };  // rgResolveConflicts

// The projection a distribution map is drawn in.
enum class MapProjection { Utm32, GaussKrueger3 };  // EPSG:25832, EPSG:31467

// How a distribution map classes and draws its squares.
struct MapOptions {
    // The first years of the periods after the first: {1950, 1980} makes
    // "before 1950", "1950-1979" and "from 1980". Ascending, without repeats.
    std::vector<int> periods{1950, 1980};
    // The status letters a square's latest record is drawn as a ring for (upper case).
    std::string ringStatus = "ESUKA";
    MapProjection projection = MapProjection::Utm32;
    bool operator==(const MapOptions&) const = default;
};

struct RunOptions {
    OutputMode mode = OutputMode::Finest;
    OutputFormat format = OutputFormat::Dbf;
    SynonymHandling synonyms = SynonymHandling::DistinctNames;
    GridSystemId grid = GridSystemId::MTB;  // rgGridSystem
    // Aggregated mode: references in any system but the German ones.
    GridHandling nonGermanGrids = GridHandling::Discard;
    // Aggregated mode, grids that convert German notations: references of the other notation.
    GridHandling otherGermanNotation = GridHandling::Convert;
    // Aggregated mode, grids no finer than a quadrant.
    bool discardQyx = false;  // chkDiscardQYX
    bool discardQqq = false;  // chkDiscardQQQ
    ConflictResolution conflicts = ConflictResolution::KeepLarger;
    // mmMTBsToInclude: the four-digit sheets to keep (its blocks of sheets
    // spelt out); empty keeps the German part of the grid.
    std::vector<std::string> regionSheets;
    std::string region;  // the same as the user wrote it (CleanMtbList), for a map's title
    MapOptions maps;  // the map formats only
    // The folder of the output, ending in "/" (OutputFolder), and for the
    // formats that write one file, that file (OutputFile).
    std::string outputFolder;
    std::string outputFile;
    // Where the writers put their files while the run lasts, ending in "/": a
    // folder inside outputFolder whose files are renamed into place when the
    // run is complete. Empty: the writers write into outputFolder itself.
    std::string stagingFolder;

    bool aggregated() const { return mode == OutputMode::Aggregated; }
    // Where a writer writes the file that will be finalFile: in the staging
    // folder under the same name, or finalFile itself without one.
    std::filesystem::path writtenPath(const std::filesystem::path& finalFile) const;
    // The folder a writer writes into: the staging folder, else outputFolder.
    const std::string& writtenFolder() const { return stagingFolder.empty() ? outputFolder : stagingFolder; }
    const GridSystem& gridSystem() const { return preparation::gridSystem(grid); }
};

// The region memo's text without tabs, line breaks and blanks and without one trailing ";".
std::string CleanMtbList(const std::string& text);
// The pieces of a cleaned list between its semicolons; empty text gives none.
std::vector<std::string> splitMtbList(const std::string& cleaned);

// The sheets of a region text: its entries between semicolons (after
// CleanMtbList), each a sheet "RRCC" or a block of sheets "RRCC-RRCC", every
// sheet whose row and column lie between those of the two; each sheet once,
// in the order given, a block row by row. Empty text gives none. Throws
// platform::ConversionError naming the first entry that is neither, or a
// sheet outside the MTB series.
std::vector<std::string> RegionSheets(const std::string& text);

}  // namespace brindle::preparation
