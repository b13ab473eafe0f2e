// The columns of the exported files in one table with a part for each mode:
// each column with its type and widths, and in each mode the query column it
// shows, the outputs that carry it and those that apply the German-name rule. Every writer takes its
// columns, in the table's order, from here. Beyond them the shapefile's table
// starts with ID, the record's number in the file, and the points and squares
// of the shapefile and the GIS files are their geometry, not columns.
#pragma once

#include "db/Statements.h"
#include "preparation/RunOptions.h"
#include "shapefile/DbfTable.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brindle::db { class RowSet; }

namespace brindle::writers {

// The files of an export, as flags: a column's outputs are a set of them.
enum Output : unsigned {
    kCsv = 1u << 0,
    kShapefile = 1u << 1,  // its attribute table
    kGis = 1u << 2,        // GeoPackage and GeoJSON
    kDataDbf = 1u << 3,
    kTaxaDbf = 1u << 4,
};
inline constexpr unsigned kDbase = kDataDbf | kTaxaDbf;
// All but TAXA.DBF: the files with a row per record (finest) or square (aggregated).
inline constexpr unsigned kRowFiles = kCsv | kShapefile | kGis | kDataDbf;
// All but DATA.DBF, whose rows TAXA.DBF names.
inline constexpr unsigned kNamingFiles = kCsv | kShapefile | kGis | kTaxaDbf;

// How a column's values are written: as text in CSV, dBase and the
// shapefile, as a field of that type in the GIS files.
enum class ColumnType {
    Text,        // as the query gives it
    Coordinate,  // a latitude or longitude: in text with a decimal point whatever the regional
                 // settings and at most kCoordinateTextWidth characters, else a real number
    Real,        // in text as the query gives it (the centres as stored), else a real number
    Integer,
    Date,  // a day number, as its calendar date
    Year,  // a day number, as its year
};

// A column's part in one mode: the query column it shows there, the outputs
// that carry it (none: the mode has no such column), and those that leave it
// empty where it only repeats the Latin name (repeatsLatinName).
struct ColumnInMode {
    db::OutputSource source{};
    unsigned outputs{};
    unsigned germanNameRuleIn{};
};

struct OutputColumn {
    std::string_view name;     // as CSV, the shapefile and the GIS files spell it
    ColumnType type;
    std::uint16_t dbfWidth;    // in DATA.DBF and TAXA.DBF
    std::uint16_t shapeWidth;  // in the shapefile's table
    ColumnInMode finest;
    ColumnInMode aggregated;
    std::string_view dbfName{};  // where the dBase tables spell it otherwise
};

// Every column of both modes, in the order of every file; a mode's files
// have those with a part in it. "QUTPUTSYS" is the name atlas projects have
// always read in CSV, shapefile and GIS files, so it stays misspelt there;
// DATA.DBF has always spelt it OUTPUTSYS.
inline constexpr auto kOutputColumns = [] {
    using enum db::OutputSource;
    using enum ColumnType;
    constexpr unsigned kButShapefile = kCsv | kGis | kDataDbf;  // the row files but the shapefile
    // Each mode's part: {source, outputs, outputs that apply the German-name rule}.
    return std::to_array<OutputColumn>({
        // name         type        dBase shape  finest                            aggregated
        {"TLI_KEY",     Text,       16,   16,    {TaxonKey, kRowFiles | kTaxaDbf}, {TaxonKey, kRowFiles | kTaxaDbf}},
        {"TAXNAME",     Text,       200,  200,   {TaxonName, kNamingFiles},        {TaxonName, kNamingFiles}},
        {"TAXNAME_D",   Text,       200,  200,   {GermanName, kNamingFiles, kShapefile | kTaxaDbf},
                                                 {GermanName, kNamingFiles, kNamingFiles},    "TAXNAMED"},
        {"AUTOR",       Text,       100,  100,   {Authority, kNamingFiles},        {Authority, kNamingFiles}},
        {"MTBQ",        Text,       7,    8,     {Mtbq, kRowFiles},                {Grid, kRowFiles}},
        {"QUTPUTSYS",   Text,       4,    4,     {OutputSys, kRowFiles},           {OutputSys, kRowFiles}, "OUTPUTSYS"},
        {"STATUS",      Text,       1,    1,     {Status, kRowFiles},              {Status, kRowFiles}},
        {"RAST_UN",     Text,       1,    4,     {RastUn, kRowFiles},              {RastUn, kRowFiles}},
        {"FE_U",        Text,       1,    1,     {FeU, kRowFiles},                 {}},
        {"FE_H",        Text,       1,    1,     {FeH, kRowFiles},                 {}},
        {"USR",         Text,       4,    4,     {Usr, kRowFiles},                 {}},
        {"LAT",         Coordinate, 16,   0,     {Lat, kButShapefile},             {}},
        {"LONG",        Coordinate, 16,   0,     {Long, kButShapefile},            {}},
        {"SPATREF",     Text,       40,   0,     {SpatRef, kButShapefile},         {}},
        {"SPATREFSYS",  Text,       4,    0,     {SpatRefSys, kButShapefile},      {}},
        {"SAMPLE_KEY",  Text,       0,    16,    {SampleKey, kShapefile},          {}},
        {"SAMPLE_DATE", Date,       0,    0,     {DateStart, kGis},                {}},
        {"CENTER_X",    Real,       16,   0,     {},                               {CentreX, kButShapefile}},
        {"CENTER_Y",    Real,       16,   0,     {},                               {CentreY, kButShapefile}},
        {"RECORDS",     Integer,    0,    0,     {},                               {Records, kGis}},
        {"FIRST_YEAR",  Year,       0,    0,     {},                               {FirstDay, kGis}},
        {"LAST_YEAR",   Year,       0,    0,     {},                               {LastDay, kGis}},
    });
}();

constexpr const ColumnInMode& inMode(const OutputColumn& column, preparation::OutputMode mode) {
    return mode == preparation::OutputMode::Aggregated ? column.aggregated : column.finest;
}

// A column's name in an output: the dBase tables' own spelling where it has
// one, and in dBase and the shapefile no more than a dBase field name holds.
constexpr std::string_view nameIn(const OutputColumn& column, Output output) {
    const std::string_view name = (output & kDbase) && !column.dbfName.empty() ? column.dbfName : column.name;
    return (output & (kDbase | kShapefile)) ? name.substr(0, shapefile::kDbfMaxColumnName) : name;
}

// Whether the rows of a query (its layout) hold every column an output
// carries in a mode, and the Latin name where the German-name rule needs it;
// for a static_assert beside each query a writer reads.
constexpr bool holdsEveryColumn(preparation::OutputMode mode, Output output, db::OutputLayout layout) {
    for (const OutputColumn& column : kOutputColumns) {
        const ColumnInMode& part = inMode(column, mode);
        if ((part.outputs & output) && db::fieldOf(layout, part.source) < 0) return false;
        if ((part.germanNameRuleIn & output) && db::fieldOf(layout, db::OutputSource::TaxonName) < 0) return false;
    }
    return true;
}

// The code page a German name is compared in: as stored, or as a table in the
// OEM code page holds it, where names that differ in UTF-8 may be written alike.
enum class NameCodePage { Utf8, Oem };

// The German-name rule: a German name that only repeats the Latin one, letter
// case and all, is left empty where the table says so.
bool repeatsLatinName(std::string_view germanName, std::string_view latinName,
                      NameCodePage comparedIn = NameCodePage::Utf8);

// A column as one output writes it from the rows of its query.
struct WrittenColumn {
    const OutputColumn* column;
    int field;  // the position of its source in the query's rows
    // Where the German-name rule applies, the position of the Latin name it
    // is compared with; else -1.
    int latinField;
};

// The columns an output carries in a mode, in the table's order, found in the
// rows of the query it reads (layout); a layout that lacks one throws
// std::logic_error (see holdsEveryColumn).
std::vector<WrittenColumn> writtenColumns(preparation::OutputMode mode, Output output, db::OutputLayout layout);

// The texts a text output writes of a row's columns: coordinates with their
// decimal point, the German-name rule applied. Made once per export; reading
// a row allocates nothing for the values that are text already.
class RowTexts {
public:
    RowTexts(preparation::OutputMode mode, Output output, db::OutputLayout layout,
             NameCodePage comparedIn = NameCodePage::Utf8);

    const std::vector<WrittenColumn>& columns() const { return columns_; }
    // The columns' names in the output.
    std::vector<std::string_view> names() const;
    // The texts of the current row, one per column; valid until the next read.
    std::span<const std::string_view> read(const db::RowSet& row);

private:
    Output output_;
    std::vector<WrittenColumn> columns_;
    NameCodePage comparedIn_;
    std::vector<std::string_view> texts_;
    std::vector<std::string> scratch_;
    std::string latinScratch_;
};

}  // namespace brindle::writers
