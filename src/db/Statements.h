// The SQL of an export run, one catalogue per dialect, chosen once per run by
// the connection's dialect and used by the preparation and the writers alike.
// Every value that comes from a user, a file or a row goes in as a "?"
// parameter; lists of codes and sheets are spliced in between a statement's
// Begin and End parts as literals with their quotes doubled (quoteLiteral).
//
// Where the program reads the rows of a SELECT, the layout of those rows is
// declared beside it: an enum of the column positions and the names the
// columns come back with, or for the writers' queries the list of what each
// column holds (OutputSource) with its name; a test holds the names against
// every dialect's text.
#pragma once

#include "db/Dialect.h"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace brindle::db {

// The report table the host leaves on its connection, and how the wizard tells
// which key columns it has.
struct ReportStatements {
    std::string_view probeOccurrenceKeyAndType;  // one row at most
    std::string_view probeTaxonOccurrenceKey;
    std::string_view probeAllOccurrences;  // one row at most, of Taxon_Occurrence
    // The command line's own hosting: every taxon occurrence as the report.
    std::string_view drop;  // also when there is none
    std::string_view createWithTaxonOccurrenceKey;
    std::string_view fillWithAllOccurrences;
    // A report of a user's query: followed by the quoted column names (each
    // followed by columnType), or the "?" placeholders, separated by ", ", and ")".
    std::string_view createBegin;
    std::string_view columnType;  // empty where a column needs no type
    std::string_view insertBegin;
};

// #interim: one row per occurrence of the report with its preferred
// determination and its sample, built by one statement that also takes each
// taxon's synonym (#synonyms), removes the slashes of German references and
// fills the additional data columns from the host's measurements. A row whose
// occurrence is not in the records (?12), has no preferred determination
// (?13) or a sample without a latitude (?14) carries that cause in selvalue,
// to be recorded in #excluded and removed:
//   STATUS (?1, ?2 its unit and qualifier keys; only the accepted codes, else "*");
//   FE_U (?3, ?4), FE_H (?5, ?6) and USR (?7, ?8) when ?9 is 1, else empty;
//   RAST_UN (?10, ?11): the first letter of the sample's measurement, E read as
//   O, kept only when it is one of the accepted letters and the reference is
//   German, else empty;
//   OUTPUTSYS of a German reference ?16 where set, else its own system;
//   MTBQ of a QYX minute field in letter form where ?17 is 1.
struct InterimStatements {
    std::string_view drop;  // also when there is none
    std::string_view create;
    std::string_view fillFromOccurrenceKeyAndType;  // report kind 0
    std::string_view fillFromTaxonOccurrenceKey;    // report kind 1
    // The rows of #interim with a taxon whose date_from or date_to is no
    // whole day number from the year 1 to 9999: one row, one column.
    std::string_view countDatesThatAreNoDays;
    // Such a date_from or date_to becomes NULL.
    std::string_view clearDatesThatAreNoDays;
    // Right after the fill, one row: the rows of #interim and how many of
    // them repeat the key of an earlier one.
    std::string_view countRowsAndRepeatedKeys;
    // The rows that repeat an earlier row of their key in every column.
    std::string_view removeRepeatedRows;
    // The first row of each key whose rows still differ takes the cause ?1 in
    // selvalue; then the others of its key go.
    std::string_view markDifferingRows;
    std::string_view removeDifferingRows;
    std::string_view countDifferingRows;  // ?1 the cause
};

// The measurements the fill of #interim reads, gathered before it into
// #occurrence_data (one row per occurrence: ?1 to ?9 as in the fill) and
// #sample_data (one row per sample: ?1, ?2 the fill's ?10, ?11), each keyed by
// its occurrence or sample, and dropped after it. All empty where the fill
// reads the measurements itself.
struct MeasurementStatements {
    std::string_view dropOccurrenceData;  // also when there is none
    std::string_view createOccurrenceData;
    std::string_view fillOccurrenceData;
    std::string_view dropSampleData;  // also when there is none
    std::string_view createSampleData;
    std::string_view fillSampleData;
};

// The steps that remove rows from #interim give conditions on its columns,
// which ExclusionStatements turn into the statements that record the rows
// and delete them.
struct GermanGridStatements {
    // Followed by the quoted codes, separated by ", ", and discardNonGermanEnd.
    std::string_view discardNonGermanBegin;  // condition
    std::string_view discardNonGermanEnd;
    std::string_view discardFinerThanQuadrant;  // condition; ?1 system code
    std::string_view relabel;                   // ?1 target reference system
    std::string_view dropConvertor;             // also when there is none
    std::string_view createConvertor;
    std::string_view insertConvertor;  // ?1 fromRef, ?2 toref
    std::string_view convert;          // ?1 target reference system
    std::string_view filterRegionToGrid;  // condition
    // Followed by the quoted sheets, separated by ", ", and filterRegionToListEnd.
    std::string_view filterRegionToListBegin;  // condition
    std::string_view filterRegionToListEnd;
    std::string_view qyxLetterForm;
    // A minute row written as its letter becomes the host's digit, as every
    // later step reads it; ?1 1 where MTBQ keeps the letter form the fill gave it.
    std::string_view minuteRowDigits;
};

// The rows of NonGermanStatements::selectReferences.
enum class ReferenceColumn { Lat, Long, SpatRef, SpatRefSys, Count };
inline constexpr std::array<std::string_view, 4> kReferenceColumnNames{"Lat", "Long", "SpatRef", "SpatRefSys"};

// The distinct points of #interim to convert go into #references in the order
// of their first row; the walk records each point's conversion in
// #converted_points as it goes (a NULL MTBQ for a point outside the grid), so
// nothing of it waits in memory. #converted then holds one row per reference
// as the server compares them, applied at once: the rows of a reference with
// any point outside go, the others take the last conversion of their reference.
struct NonGermanStatements {
    std::string_view dropReferences;    // also when there is none
    std::string_view createReferences;  // from #interim
    std::string_view countReferences;
    std::string_view selectReferences;  // ReferenceColumn, in the order of their first row
    std::string_view dropPoints;        // also when there is none
    std::string_view createPoints;
    // ?1 the point's number in the walk, ?2 SPATREF, ?3 SPATREFSYS, ?4 MTBQ
    // (NULL outside the grid), ?5 1 when outside, else 0
    std::string_view insertPoint;
    std::string_view dropConverted;  // also when there is none
    std::string_view createConverted;
    std::string_view fillConverted;  // from #converted_points
    std::string_view indexConverted;
    std::string_view outside;         // condition: the rows applyConverted marked as outside
    // ?1 OUTPUTSYS, ?2 1 where a QYX square takes its letter form here;
    // marks the rows of an outside reference.
    std::string_view applyConverted;
};

// #excluded: the key of each occurrence a step leaves out, with the number of
// its cause. A removal is recordBegin or removeBegin followed by a condition on
// #interim's columns; the cause goes in as an integer literal in place of the
// "#cause#" of recordBegin.
struct ExclusionStatements {
    std::string_view drop;  // also when there is none
    std::string_view create;
    std::string_view recordBegin;
    std::string_view removeBegin;
    // The rows of #interim that the fill gave a cause in selvalue; ?1 the
    // cause of an invalid reference, recorded after the others.
    std::string_view recordReportLeftOut;
    std::string_view removeReportLeftOut;
    std::string_view end;  // one row: the last row of #excluded, 0 for none
    // The rows of #interim recorded after row ?1 of #excluded, found by their
    // place; empty where the dialect deletes by the record's condition.
    std::string_view removeRecorded;
    // The occurrences of #interim without a file row: ?1 the cause for a taxon
    // missing from #taxa; in aggregated mode also ?2 the cause for a square
    // missing from #output, whose own squares have ?3 characters, and ?4 1
    // where a row with a taxon key is written whether its taxon has a name or
    // not (the dBase files, whose names wait in TAXA.DBF), else 0.
    std::string_view recordUnwrittenFinest;
    std::string_view recordUnwrittenAggregated;
    // The index the aggregated record looks squares up in, made for it and
    // dropped after it; none where the key of #output serves.
    std::string_view indexOutput;
    std::string_view dropOutputIndex;
    std::string_view select;  // ExcludedColumn
    std::string_view countByCause;  // cause, the number of its occurrences; by cause
};

// The rows of ExclusionStatements::select.
enum class ExcludedColumn { Occurrence, Cause, Count };
inline constexpr std::array<std::string_view, 2> kExcludedColumnNames{"occurrence", "cause"};

// Which names take the place of a taxon's: all names or only those in a
// language other than Latin, by the preferred or the recommended name. The
// taxa of the host's determinations whose key changes are gathered in
// #synonyms (fromKey, toKey; a NULL toKey where the name has none), which the
// fill of #interim reads.
struct SynonymStatements {
    std::string_view drop;  // also when there is none
    std::string_view create;
    std::string_view fillAllToRecommended;
    std::string_view fillAllToPreferred;
    std::string_view fillNonLatinToRecommended;
    std::string_view fillNonLatinToPreferred;
};

// #taxa: the taxa of the finished #interim that have a name, with the names
// the files give them (kTaxonLayout). Gathered once, read by the record of
// the rows without a file row and by every writer.
struct TaxonStatements {
    std::string_view drop;  // also when there is none
    std::string_view create;
    std::string_view fill;
};

// Finest mode's last step.
struct FinestModeStatements {
    std::string_view precisionCut;  // ?1 number of characters kept of converted references
};

// The rows of GridCentreStatements::select.
enum class GridSquareColumn { Grid, OutputSys, Count };
inline constexpr std::array<std::string_view, 2> kGridSquareColumnNames{"grid", "outputsys"};

struct GridCentreStatements {
    std::string_view create;
    // The squares of #output, one row each with its system; read whole before
    // the first centre is stored.
    std::string_view select;  // GridSquareColumn
    std::string_view insert;  // ?1 grid, ?2 outputsys, ?3 center_x, ?4 center_y
    std::string_view drop;    // also when there is none
};

// What a column of the writers' queries holds, whichever query returns it: the
// sources the writers' table of output columns names.
enum class OutputSource {
    TaxonKey, TaxonName, GermanName, Authority,
    Mtbq,  // #interim's reference, finest
    Grid,  // #output's square, aggregated
    OutputSys, Status, RastUn, FeU, FeH, Usr, Lat, Long, SpatRef, SpatRefSys, SampleKey,
    OccurrenceKey,  // the record's Taxon_Occurrence_Key, finest
    DateStart,  // the start of the sample's vague date, a day number; NULL without one
    DateEnd,    // its end, a day number; NULL without one
    CentreX, CentreY,  // text as #gridcenter stores it, or a number where the query casts it
    Records,  // how many records of #interim the square stands for
    FirstDay, LastDay,  // their first and last day, day numbers; NULL when none of them has a date
};

// A column of a writers' query: what it holds and the name it comes back with.
struct OutputField {
    OutputSource source;
    std::string_view name;
};
using OutputLayout = std::span<const OutputField>;

// The position of a source in a layout's rows, for RowSet::field; -1 where it has none.
constexpr int fieldOf(OutputLayout layout, OutputSource source) {
    for (std::size_t i = 0; i < layout.size(); ++i)
        if (layout[i].source == source) return static_cast<int>(i);
    return -1;
}

// A layout made of parts, in their order.
template <std::size_t... N>
constexpr std::array<OutputField, (N + ...)> joined(const std::array<OutputField, N>&... parts) {
    std::array<OutputField, (N + ...)> all{};
    std::size_t at = 0;
    const auto append = [&](const auto& part) {
        for (const OutputField& field : part) all[at++] = field;
    };
    (append(parts), ...);
    return all;
}

// The taxon with its names, which every query joined to #taxa starts with;
// alone, the rows of OutputStatements::taxa.
inline constexpr std::array<OutputField, 4> kTaxonLayout{{{OutputSource::TaxonKey, "Taxon_List_Item_Key"},
                                                          {OutputSource::TaxonName, "Tax_Name"},
                                                          {OutputSource::GermanName, "Common_Name"},
                                                          {OutputSource::Authority, "Authority"}}};
// A record of #interim after its taxon's key or names.
inline constexpr std::array<OutputField, 11> kRecordFields{{
    {OutputSource::Mtbq, "MTBQ"}, {OutputSource::OutputSys, "OUTPUTSYS"}, {OutputSource::Status, "STATUS"},
    {OutputSource::RastUn, "RAST_UN"}, {OutputSource::FeU, "FE_U"}, {OutputSource::FeH, "FE_H"},
    {OutputSource::Usr, "USR"}, {OutputSource::Lat, "Lat"}, {OutputSource::Long, "Long"},
    {OutputSource::SpatRef, "SPATREF"}, {OutputSource::SpatRefSys, "SPATREFSYS"}}};
// A square of #output after its taxon's key or names, and its centre as
// #gridcenter stores it.
inline constexpr std::array<OutputField, 4> kSquareFields{{{OutputSource::Grid, "grid"},
                                                           {OutputSource::OutputSys, "outputsys"},
                                                           {OutputSource::Status, "status"},
                                                           {OutputSource::RastUn, "rast_un"}}};
inline constexpr std::array<OutputField, 2> kCentreTextFields{
    {{OutputSource::CentreX, "center_x"}, {OutputSource::CentreY, "center_y"}}};

// The rows of OutputStatements::finest: a record with its taxon's names and its sample.
inline constexpr auto kFinestLayout =
    joined(kTaxonLayout, kRecordFields, std::array{OutputField{OutputSource::SampleKey, "Sample_Key"}});
// The rows of OutputStatements::aggregated: a grid square of a taxon with its
// centre as the run stored it, text with a decimal point. The writers that
// need numbers read them from it themselves: an engine's own cast of the text
// may miss the nearest double by a bit (SQLite's does), and one file must not
// differ between engines.
inline constexpr auto kAggregatedLayout = joined(kTaxonLayout, kSquareFields, kCentreTextFields);
// The rows of OutputStatements::dbfFinest and dbfAggregated: without the
// join to the names, which TAXA.DBF holds.
inline constexpr auto kDbfFinestLayout = joined(std::array{kTaxonLayout[0]}, kRecordFields);
inline constexpr auto kDbfAggregatedLayout =
    joined(std::array{OutputField{OutputSource::TaxonKey, "tlikey"}}, kSquareFields, kCentreTextFields);

// What the writers read. A taxon missing from #taxa drops out of every join on it.
struct OutputStatements {
    std::string_view finest;                // kFinestLayout, from #interim
    std::string_view aggregated;            // kAggregatedLayout, for every writer of squares
    std::string_view dbfFinest;             // kDbfFinestLayout
    std::string_view dbfAggregated;         // kDbfAggregatedLayout
    std::string_view taxa;                  // kTaxonLayout, #taxa in the order of the keys
};

// The rows of OgrStatements::finest: the finest query's columns, then the
// start of the sample's vague date.
inline constexpr auto kOgrFinestLayout =
    joined(kFinestLayout, std::array{OutputField{OutputSource::DateStart, "date_from"}});
// The rows of OgrStatements::aggregated: a grid square of a taxon with its
// centre, how many records it stands for and their first and last day.
inline constexpr auto kOgrAggregatedLayout =
    joined(kAggregatedLayout, std::array<OutputField, 3>{{{OutputSource::Records, "records"},
                                                               {OutputSource::FirstDay, "first_day"},
                                                               {OutputSource::LastDay, "last_day"}}});

// What the GIS writers (GeoPackage, GeoJSON) read, in the order of the other
// writers' queries.
struct OgrStatements {
    std::string_view finest;      // kOgrFinestLayout, from #interim
    std::string_view aggregated;  // kOgrAggregatedLayout, from #output and #gridcenter
};

// The rows of DwcStatements::finest: the finest query's columns, then the
// record's key and both ends of the sample's vague date, as #interim holds them.
inline constexpr auto kDwcFinestLayout =
    joined(kFinestLayout, std::array<OutputField, 3>{{{OutputSource::OccurrenceKey, "Taxon_Occurrence_Key"},
                                                      {OutputSource::DateStart, "date_from"},
                                                      {OutputSource::DateEnd, "date_to"}}});

// What the Darwin Core Archive reads, in the order of the other writers'
// queries; its squares are those of OgrStatements::aggregated.
struct DwcStatements {
    std::string_view finest;  // kDwcFinestLayout, from #interim
};

// The rows of MapStatements::finest: a record with its taxon's names, its
// reference, status and point, and its first and last day.
inline constexpr auto kMapFinestLayout = joined(
    kTaxonLayout, std::array<OutputField, 7>{{{OutputSource::Mtbq, "MTBQ"},
                                              {OutputSource::OutputSys, "OUTPUTSYS"},
                                              {OutputSource::Status, "STATUS"},
                                              {OutputSource::Lat, "Lat"},
                                              {OutputSource::Long, "Long"},
                                              {OutputSource::FirstDay, "first_day"},
                                              {OutputSource::LastDay, "last_day"}}});
// The rows of MapStatements::aggregated: a grid square of a taxon with the
// status of its latest record, how many records it stands for and their
// first and last day.
inline constexpr auto kMapAggregatedLayout =
    joined(kTaxonLayout, std::array<OutputField, 6>{{{OutputSource::Grid, "grid"},
                                                     {OutputSource::OutputSys, "outputsys"},
                                                     {OutputSource::Status, "status"},
                                                     {OutputSource::Records, "records"},
                                                     {OutputSource::FirstDay, "first_day"},
                                                     {OutputSource::LastDay, "last_day"}}});

// What the distribution maps read.
struct MapStatements {
    std::string_view finest;      // kMapFinestLayout, from #interim
    std::string_view aggregated;  // kMapAggregatedLayout, from #output
};

// What a complete run gives back besides its files.
struct ResultStatements {
    // The squares the aggregated writers write, a row for each taxon with a
    // name in each square, or with ?1 1 each taxon's (DATA.DBF): one row, one column.
    std::string_view countSquares;
};

// A run prepared in parts, side by side on connections of their own (empty
// where the dialect prepares in one part only). The whole run's connection
// hands each part a contiguous range of the report, every occurrence key
// once, as the report's first row with it gives it; it converts the
// references of all parts at once; each part marks where each step's rows of
// #excluded end, so that the whole run's record reads them step by step.
struct PartStatements {
    std::string_view countReport;  // one row: the rows of #Report_Output
    // A report of every occurrence, read from Taxon_Occurrence in the order
    // of its keys, each part its range (empty where the whole run hands the
    // parts their rows): the number of occurrences; the key ?1 places on
    // (?1 0 the first), after ?2 for the next bound, and the last key; a
    // part's keys: those that are NULL (the first part), up to ?1 (the first
    // part), and after ?1 up to ?2.
    std::string_view countAllOccurrences;
    std::string_view firstBound;
    std::string_view nextBound;
    std::string_view lastBound;
    std::string_view fillReportNulls;
    std::string_view fillReportUpTo;
    std::string_view fillReportRange;
    // The keys of #Report_Output the parts take, in the report's order.
    std::string_view reportByTaxonOccurrenceKey;
    std::string_view reportByOccurrenceKeyAndType;  // only the rows of type T, by Occurrence_Key
    // A part's report, by Taxon_Occurrence_Key, its values as the report gave them.
    std::string_view createReport;
    std::string_view insertReport;  // ?1 the key
    // A part's keys, each once, in their order: whether a blob, and its
    // text, as #interim's CHAR(16) column holds it. A key in more than one
    // part is taken by the first: the others' rows of it go.
    std::string_view sortKeys;
    std::string_view selectKeys;  // blob, key
    std::string_view dropKeys;    // also when there is none
    std::string_view createRepeated;
    std::string_view insertRepeated;  // ?1 blob, ?2 key
    std::string_view removeRepeated;
    std::string_view dropRepeated;  // also when there is none
    // One row: the last row after ?1 of a cause other than ?2, else ?1.
    std::string_view excludedEndBeforeCause;
    std::string_view excludedBetween;  // ExcludedColumn: the rows after ?1 up to ?2
    // The references of every part, in the order of the parts: the whole
    // run's #references from them, each in the order of its first row.
    std::string_view dropPartReferences;  // also when there is none
    std::string_view createPartReferences;
    std::string_view insertPartReference;  // ?1 Lat, ?2 Long, ?3 SpatRef, ?4 SpatRefSys
    std::string_view createReferencesFromParts;
    std::string_view selectConverted;  // SPATREF, SPATREFSYS, MTBQ, outside
    std::string_view insertConverted;  // ?1 ... ?4 as selectConverted
    // The named taxa of the parts into the whole run's #taxa, each once.
    std::string_view createTaxa;
    std::string_view insertTaxon;  // ?1 ... ?4 as the columns of #taxa
    // A part's measurements, of its own occurrences and samples: as MeasurementStatements.
    std::string_view fillOccurrenceData;
    std::string_view fillSampleData;
    // The whole run's #synonyms, handed to every part.
    std::string_view selectSynonyms;  // fromKey, toKey
    std::string_view insertSynonym;   // ?1 fromKey, ?2 toKey
    std::string_view tuneConnection;  // a script run on a part's connection when it opens
    std::string_view shrinkMemory;    // gives back the cache a part no longer needs

    // Aggregated mode: the parts that aggregate, each a contiguous range of
    // the taxa in the writers' order, take the prepared rows of their taxa
    // from the parts of the report, numbered by their place in the report.
    std::string_view taxonRows;  // a part of the report's: taxon, rows
    std::string_view dropPartTaxa;  // also when there is none
    std::string_view createPartTaxa;
    std::string_view insertPartTaxon;  // ?1 taxon, ?2 rows
    std::string_view selectTaxonRows;  // taxon, rows: of all parts, in the writers' order
    // The rows of #interim with every column and their rowid: ?1 the taxon
    // after which and ?2 up to which (NULL: no bound), ?3 1 with the rows without a taxon.
    std::string_view selectMoving;
    std::string_view createMoved;
    std::string_view insertMoved;    // the columns of selectMoving, then the row's place in the report
    std::string_view fillFromMoved;  // #interim in the order of the report
    std::string_view createPlaces;   // the place in the report of each row of #interim, by its rowid
    std::string_view fillPlaces;
    std::string_view dropMoved;
    // An aggregating part's rows of #excluded with their place in the report.
    std::string_view selectPlacedExcluded;  // occurrence, cause, place
    std::string_view dropUnwritten;  // also when there is none
    std::string_view createUnwritten;
    std::string_view insertUnwritten;  // ?1 occurrence, ?2 cause, ?3 place
    std::string_view selectUnwritten;  // ExcludedColumn, in the order of the report
    std::string_view countUnwrittenByCause;
    // The squares of every aggregating part, each with the one system the
    // part's last processing script let it have: a square the parts give
    // different systems is put to a part's own check, which fails it as it
    // would fail one part.
    std::string_view selectGridSystems;  // grid, outputsys: a part's squares, the first row of each
    std::string_view dropPartGridSystems;  // also when there is none
    std::string_view createPartGridSystems;
    std::string_view insertPartGridSystem;  // ?1 grid, ?2 outputsys
    std::string_view findDifferingSystems;  // grid, systems: one square of more than one system, if any
    std::string_view insertIntoGridSystems;  // a part's: ?1 grid, ?2 systems
    // The run's squares as GridCentreStatements::select gives them for one part.
    std::string_view dropGridSystems;  // also when there is none; empty: the run keeps none
    std::string_view mergeGridSystems;
    std::string_view selectPartSquares;
    std::string_view selectGridCentres;  // the columns of GridCentreStatements::insert
    // A part's fill of #interim as InterimStatements::fillFromTaxonOccurrenceKey,
    // reading only its own samples and measurements; empty: that one.
    std::string_view fill;
};

struct StatementCatalogue {
    Dialect dialect;
    ReportStatements report;
    InterimStatements interim;
    MeasurementStatements measurements;
    GermanGridStatements germanGrids;
    NonGermanStatements nonGerman;
    SynonymStatements synonyms;
    ExclusionStatements exclusions;
    TaxonStatements taxa;
    FinestModeStatements finestMode;
    GridCentreStatements gridCentres;
    OutputStatements output;
    OgrStatements ogr;
    DwcStatements dwc;
    MapStatements maps;
    ResultStatements result;
    PartStatements parts;
};

// The catalogue of a dialect; lives as long as the program.
const StatementCatalogue& statementCatalogue(Dialect dialect);

// The file name of a dialect's processing script number (1 ...) in the
// add-in's Brindle folder: processing1.sql ... for SQLite, processing1.pgsql.sql
// ... for PostgreSQL.
std::string processingScriptName(Dialect dialect, int number);

namespace detail {
// The PostgreSQL catalogue (PgStatements.cpp).
const StatementCatalogue& pgsqlStatements();
}  // namespace detail

// Column position of a layout enum, for RowSet::field.
template <typename Column>
constexpr int at(Column column) {
    return static_cast<int>(column);
}

// Each layout names every column it counts.
template <typename Column, std::size_t N>
constexpr bool namesEveryColumn(const std::array<std::string_view, N>&) {
    return static_cast<std::size_t>(Column::Count) == N;
}
static_assert(namesEveryColumn<ReferenceColumn>(kReferenceColumnNames));
static_assert(namesEveryColumn<ExcludedColumn>(kExcludedColumnNames));
static_assert(namesEveryColumn<GridSquareColumn>(kGridSquareColumnNames));

}  // namespace brindle::db
