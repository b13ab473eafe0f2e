// The table of output columns against the files: every output of each mode
// read back by a reader of its own (Python's csv module, dbfread, GDAL) shows
// the table's columns in its order with their names, widths and types, and
// leaves the German name empty exactly where the table applies the rule.
#include "writers/OutputColumns.h"

#include "OgrReaders.h"
#include "WriterFixture.h"
#include "shapefile/GISReadWrite.h"
#include "writers/CsvOutput.h"
#include "writers/DbfOutput.h"
#include "writers/OgrOutput.h"
#include "writers/ShapeOutput.h"

namespace brindle::writers::test {
namespace {

// One parameter of the suite. The output must be a single flag: the switches below compare it for
// equality, while the table's masks are tested against it bit by bit.
struct FormatCase {
    OutputMode mode;
    Output output;
};

// The names become part of test names, and gtest takes only letters, digits and underscores there,
// so a new output needs a plain word here.
std::string outputName(Output output) {
    switch (output) {
        case kCsv: return "Csv";
        case kShapefile: return "Shapefile";
        case kGis: return "GeoPackage";
        case kDataDbf: return "DataDbf";
        case kTaxaDbf: return "TaxaDbf";
    }
    // Reached for a value that is no single output, such as several flags combined.
    return "?";
}

// Test names and failures show a case as FinestCsv, AggregatedTaxaDbf ...
std::string caseName(const FormatCase& c) {
    return (c.mode == OutputMode::Finest ? "Finest" : "Aggregated") + outputName(c.output);
}
// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of FormatCase;
// without it a failure would show the bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << caseName(c); }

// Two modes by five outputs. A further output needs two entries here, a name in outputName and a
// case in exportFile, or it goes untested.
constexpr FormatCase kFormatCases[] = {
    {OutputMode::Finest, kCsv},     {OutputMode::Finest, kShapefile},     {OutputMode::Finest, kGis},
    {OutputMode::Finest, kDataDbf}, {OutputMode::Finest, kTaxaDbf},       {OutputMode::Aggregated, kCsv},
    {OutputMode::Aggregated, kShapefile}, {OutputMode::Aggregated, kGis}, {OutputMode::Aggregated, kDataDbf},
    {OutputMode::Aggregated, kTaxaDbf},
};

// Serves as both the Latin and the German name of the taxon, so a column that holds it in full
// shows that the rule was not applied there.
constexpr const char* kLatinName = "Bellis perennis";

// How GDAL names the field type of a column.
std::string gdalType(ColumnType type) {
    // Needed for the GeoPackage alone; the dBase tables and the shapefile's table are expected to
    // hold each of these columns as character fields.
    switch (type) {
        case ColumnType::Text: return "String";
        case ColumnType::Coordinate:
        case ColumnType::Real: return "Real";
        case ColumnType::Integer:
        case ColumnType::Year: return "Integer";
        case ColumnType::Date: return "Date";
    }
    return "?";
}

class OutputColumnsTest : public WriterTest, public ::testing::WithParamInterface<FormatCase> {
protected:
    // One record of a taxon whose German name repeats its Latin one, and its square.
    OutputColumnsTest() {
        // The base constructor has already made the records tables and #interim, which these
        // inserts need.
        addTaxon({"NBNSYS0000000001", kLatinName, kLatinName, "L.", db::Value()});
        // The aggregated mode needs this row too: run() gathers #taxa from #interim, even where
        // the rows written come from #output.
        addInterim({.key = "NBNSYS0000000001"});
        // Made here and not with addOutput, whose table lacks the count and the two days.
        // addOutput cannot be used in these tests: its five values do not fit the eight columns.
        connection.execute(
            "CREATE TEMP TABLE [#output] (tlikey CHAR(16), grid VARCHAR(8) COLLATE DATABASE_DEFAULT, "
            "outputsys VARCHAR(3) COLLATE DATABASE_DEFAULT, status VARCHAR(1) COLLATE DATABASE_DEFAULT, "
            "rast_un VARCHAR(1) COLLATE DATABASE_DEFAULT, records INTEGER, first_day BIGINT, last_day BIGINT)");
        connection.execute("INSERT INTO [#output] VALUES ('NBNSYS0000000001', '3920', 'QQQ', '*', '', 1, 1, 1)");
        // Copies the rows #output has at this moment, so it must follow the insert. These tests
        // keep the run's own centre builder and give no centres themselves.
        connection.execute("CREATE TEMP TABLE [#gridsystems] AS SELECT grid, outputsys FROM [#output]");
        // Has to be set before run(), which builds its context from the options as they then
        // stand.
        options.mode = GetParam().mode;
    }

    bool finest() const { return GetParam().mode == OutputMode::Finest; }

    // The columns the table gives the case's output, in its order.
    std::vector<OutputColumn> tableColumns() const {
        // A column stays when its mask for the mode shares a bit with the output: one whose mask
        // is kGis alone is kept for the GeoPackage and left out for the other four.
        std::vector<OutputColumn> columns;
        for (const OutputColumn& column : kOutputColumns)
            if (inMode(column, GetParam().mode).outputs & GetParam().output) columns.push_back(column);
        return columns;
    }

    // Writes the case's output and returns its file.
    fs::path exportFile() {
        // Each export gets a fresh context from run(). The path returned is that of the file whose
        // columns are read back, not always the one passed to the export.
        switch (GetParam().output) {
            case kCsv: {
                const fs::path file = folder / "Brindle.csv";
                finest() ? ExportCsvFinest(run(), file) : ExportCsvAggregated(run(), file);
                return file;
            }
            case kShapefile: {
                const fs::path file = folder / "Brindle.shp";
                shapefile::TSVOGISReadWrite writer(ui);
                finest() ? ExportShapeFinest(run(), file, writer) : ExportShapeAggregated(run(), file, writer);
                // The .shp holds the points; names, widths and values are in the .dbf written
                // beside it.
                return folder / "Brindle.dbf";
            }
            case kGis: {
                const fs::path file = folder / "Brindle.gpkg";
                const OgrFormat& format = ogrFormat(preparation::OutputFormat::GeoPackage);
                finest() ? ExportOgrFinest(run(), format, file) : ExportOgrAggregated(run(), format, file);
                return file;
            }
            // ExportDbf gets neither path nor mode as an argument, so both come from the run's
            // options; the case then picks which of its two tables to read.
            case kDataDbf:
            case kTaxaDbf: ExportDbf(run()); return folder / (GetParam().output == kDataDbf ? kDataFile : kTaxaFile);
        }
        return {};
    }
};

TEST_P(OutputColumnsTest, EachFileHoldsTheColumnsOfTheTableAndItsGermanNameRule) {
    const Output output = GetParam().output;
    const std::vector<OutputColumn> columns = tableColumns();
    const fs::path file = exportFile();

    // The fields as the file's reader lists them, and the values of the one row.
    std::vector<std::string> expectedFields;
    std::vector<std::string> fields;
    std::vector<std::string> values;
    if (output == kCsv) {
        // One line of names and one of values, each a JSON list. jsonValues keeps the quotes, so
        // the expected names go through json() to match.
        const auto rows = readCsv(file, ',');
        ASSERT_EQ(rows.size(), 2u);
        for (const OutputColumn& column : columns) expectedFields.push_back(json(std::string(column.name)));
        fields = jsonValues(rows[0]);
        values = jsonValues(rows[1]);
    } else if (output == kGis) {
        const auto layer = readOgr("layer", file);
        const auto features = readOgr("features", file);
        ASSERT_EQ(features.size(), 1u);
        for (const OutputColumn& column : columns)
            expectedFields.push_back(std::string(column.name) + ":" + gdalType(column.type));
        // The first line of the layer command is not a field, so the comparison starts at the
        // second.
        fields.assign(std::next(layer.begin()), layer.end());
        values = jsonValues(features[0]);
    } else {
        // TAXA.DBF is read in the OEM code page, the other two tables in the Windows one.
        const auto rows = readDbf(file, output == kTaxaDbf ? "cp850" : "cp1252");
        ASSERT_EQ(rows.size(), 2u);
        // The reader gives all descriptors as one line, so the expected ones are built as one
        // string. The shapefile opens with an ID field that the table of columns does not list.
        std::string descriptors = output == kShapefile ? R"([["ID", "N", 15])" : "[";
        for (const OutputColumn& column : columns) {
            const int width = output == kShapefile ? column.shapeWidth : column.dbfWidth;
            // A length of 1 means that only the opening bracket is there, so the first column gets
            // no comma: "[" becomes "[[name, "C", width]". After the shapefile's ID the string is
            // longer and the comma is set.
            descriptors += (descriptors.size() > 1 ? ", [" : "[") + json(std::string(nameIn(column, output))) +
                           ", \"C\", " + std::to_string(width) + "]";
        }
        expectedFields.push_back(descriptors + "]");
        fields.push_back(rows[0]);
        values = jsonValues(rows[1]);
        // Without this each value would stand one place after its column in the loop below.
        if (output == kShapefile) values.erase(values.begin());  // the ID
    }
    EXPECT_EQ(fields, expectedFields);

    // An assertion and not an expectation, because the loop reads values by the index of the
    // column.
    ASSERT_EQ(values.size(), columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (inMode(columns[i], GetParam().mode).source != db::OutputSource::GermanName) continue;
        const bool ruleApplies = (inMode(columns[i], GetParam().mode).germanNameRuleIn & output) != 0;
        // An emptied name is null in the GeoPackage and an empty string in the CSV and dBase
        // files; elsewhere the repeated name must still be there.
        EXPECT_EQ(values[i], ruleApplies ? (output == kGis ? "null" : "\"\"") : json(kLatinName));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryOutputOfEachMode, OutputColumnsTest, ::testing::ValuesIn(kFormatCases),
                         [](const auto& info) { return caseName(info.param); });

// Names that differ can turn into the same characters in a file: the two Abies names both become
// "Abies ?" in the OEM code page and then count as repeated. Letter case counts as a difference,
// and two empty names as a repetition.
TEST(GermanNameRule, ComparesTheNamesAsTheCodePageOfTheFileHoldsThem) {
    struct Case {
        const char* german;
        const char* latin;
        NameCodePage comparedIn;
        bool repeats;
    };
    // U+0160 and U+017D are not in the OEM code page: both are written as "?".
    const Case cases[] = {
        {"Bellis perennis", "Bellis perennis", NameCodePage::Utf8, true},
        {"bellis perennis", "Bellis perennis", NameCodePage::Utf8, false},
        {"G\u00e4nsebl\u00fcmchen", "Bellis perennis", NameCodePage::Oem, false},
        {"Abies \u0160", "Abies \u017d", NameCodePage::Utf8, false},
        {"Abies \u0160", "Abies \u017d", NameCodePage::Oem, true},
        {"", "", NameCodePage::Utf8, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(repeatsLatinName(c.german, c.latin, c.comparedIn), c.repeats) << c.german << " / " << c.latin;
}

TEST(OutputColumnName, IsTheDbaseSpellingInDbaseAndCutToTenCharactersInDbaseAndTheShapefile) {
    // Eleven characters, so the cut to ten drops the last one. It gives no dBase spelling, so its
    // own name is used there.
    const OutputColumn sampleDate{"SAMPLE_DATE", ColumnType::Date, 0, 0, {db::OutputSource::DateStart, kGis}, {}};
    // The last member is the dBase spelling. It is expected in DATA.DBF alone; the shapefile and
    // the CSV keep the column's own name.
    const OutputColumn outputSys{"QUTPUTSYS", ColumnType::Text, 4, 4, {db::OutputSource::OutputSys, kRowFiles},
                                 {db::OutputSource::OutputSys, kRowFiles}, "OUTPUTSYS"};
    struct Case {
        const OutputColumn& column;
        Output output;
        std::string_view name;
    };
    // Some outputs asked for are not in the column's masks, such as the CSV for the date: the name
    // does not depend on whether the column is written there.
    const Case cases[] = {
        {sampleDate, kGis, "SAMPLE_DATE"}, {sampleDate, kCsv, "SAMPLE_DATE"}, {sampleDate, kShapefile, "SAMPLE_DAT"},
        {sampleDate, kDataDbf, "SAMPLE_DAT"}, {outputSys, kDataDbf, "OUTPUTSYS"}, {outputSys, kShapefile, "QUTPUTSYS"},
        {outputSys, kCsv, "QUTPUTSYS"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nameIn(c.column, c.output), c.name) << c.column.name << " in " << outputName(c.output);
}

}  // namespace
}  // namespace brindle::writers::test
