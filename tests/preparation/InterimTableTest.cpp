// #interim: building it from both report kinds, the additional data columns,
// the finest-mode columns and the precision cut, and the order of the steps.
#include "PreparationFixture.h"

#include "preparation/InterimTable.h"

namespace brindle::preparation::testing {
namespace {

// Checks how #interim is filled: which occurrences get a row, what the measurement columns hold
// and which steps BuildInterimTable runs in each mode. The tests add records and measurements
// through the shared fixture, build the table and read it back as text. Those about the fill call
// CreateInterimTable alone; the last three go through BuildInterimTable with a converter that
// answers from a small table, so no geodetic library is needed.
class InterimTableTest : public PreparationTest {};

TEST_F(InterimTableTest, ColumnsStandInTheOrderTheFinestDbaseOutputReads) {
    add({.id = "a", .spatialRef = "3920123"});
    CreateInterimTable(run());
    auto set = connection.query("SELECT * FROM [#interim]");
    std::vector<std::string> names;
    for (int i = 0; i < set.fieldCount(); ++i) names.push_back(set.fieldName(i));
    // A reader that goes by position gets wrong values without any error when a column moves, so
    // the names are compared in sequence and not as a set.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "Taxon_List_Item_Key", "MTBQ", "OUTPUTSYS", "STATUS", "RAST_UN", "FE_U", "FE_H",
                         "USR", "Lat", "Long", "SPATREF", "SPATREFSYS", "selvalue", "aggvalue",
                         "Taxon_Occurrence_Key", "Sample_Key", "date_from", "date_to"}));
    // Columns without a measurement hold empty text, while selvalue and aggvalue are NULL at this
    // stage. STATUS is the exception with its asterisk.
    EXPECT_EQ(rows("SELECT * FROM [#interim]"),
              std::vector<std::string>{"TLI0000000000001|3920123|QQQ|*|||||52|9|3920123|QQQ|NULL|NULL|" +
                                       occurrenceKey("a") + "|" + sampleKey("a") + "|40000|40000"});
}

TEST_F(InterimTableTest, ReportOfOccurrenceKeysTakesOnlyTaxonOccurrenceRows) {
    connection.execute("DROP TABLE [#Report_Output]");
    connection.execute("CREATE TEMP TABLE [#Report_Output] (Occurrence_Key CHAR(16), Type CHAR(1))");
    // The second argument keeps add from writing to the report, which now has a type column and is
    // filled by hand below.
    add({.id = "t", .spatialRef = "3920"}, false);
    add({.id = "lower", .spatialRef = "3920"}, false);
    add({.id = "b", .spatialRef = "3920"}, false);
    connection.execute("INSERT INTO [#Report_Output] VALUES (?, 'T'), (?, 't'), (?, 'B')",
                       {occurrenceKey("t"), occurrenceKey("lower"), occurrenceKey("b")});
    reportKind = (ReportKind::OccurrenceKeyAndType);
    CreateInterimTable(run());
    // The server compares "t" and "T" as equal.
    EXPECT_EQ(interim("SPATREF"), (std::vector<std::string>{"lower|3920", "t|3920"}));
}

// Each of the other three records lacks one condition: a latitude, a preferred determination or an
// entry in the report. Only "kept" meets them all.
TEST_F(InterimTableTest, OccurrencesWithoutPreferredDeterminationOrLatitudeYieldNoRow) {
    add({.id = "kept", .spatialRef = "3920"});
    add({.id = "nolat", .spatialRef = "3920", .lat = std::nullopt});
    add({.id = "nodet", .spatialRef = "3920"});
    connection.execute("UPDATE Taxon_Determination SET Preferred = 0 WHERE Taxon_Occurrence_Key = ?",
                       {occurrenceKey("nodet")});
    add({.id = "notrep", .spatialRef = "3920"}, false);
    CreateInterimTable(run());
    EXPECT_EQ(interim("SPATREF"), std::vector<std::string>{"kept|3920"});
}

TEST_F(InterimTableTest, ALeftoverInterimTableIsReplaced) {
    // The leftover has a different column, so the build can succeed only if it drops the old table
    // instead of filling it.
    connection.execute("CREATE TEMP TABLE [#interim] (leftover INTEGER)");
    add({.id = "a", .spatialRef = "3920"});
    CreateInterimTable(run());
    EXPECT_EQ(interim("SPATREF"), std::vector<std::string>{"a|3920"});
}

TEST_F(InterimTableTest, TheMeasurementTablesGoWithTheFillWhetherItCompletesOrFails) {
    const std::vector<std::string> tables{"#occurrence_data", "#sample_data"};
    add({.id = "a", .spatialRef = "3920"});
    addOccurrenceData("a", db::kStatusMeasurement, "+");
    addSampleData("a", db::kRastUnMeasurement, "N");
    // What a run that ended half-way left behind is replaced.
    for (const auto& table : tables) connection.execute("CREATE TEMP TABLE [" + table + "] (leftover INTEGER)");
    CreateInterimTable(run());
    EXPECT_EQ(interim("STATUS, RAST_UN"), std::vector<std::string>{"a|+|N"});
    for (const auto& table : tables) EXPECT_FALSE(connection.tableExists(table)) << table;

    // Without the report the fill fails. The two helper tables have to be removed on that path
    // too, as they would otherwise stay on the connection.
    connection.execute("DROP TABLE [#Report_Output]");
    EXPECT_THROW(CreateInterimTable(run()), db::DatabaseError);
    for (const auto& table : tables) EXPECT_FALSE(connection.tableExists(table)) << table;
}

TEST_F(InterimTableTest, StatusTakesOnlyTheElevenAcceptedCodes) {
    // The whole value has to match a code: "++" begins with an accepted one and still gives the
    // asterisk, as do an unknown letter and an empty text.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"+", "+"}, {"0", "0"}, {"I", "I"}, {"X", "X"}, {"W", "W"}, {"Z", "Z"}, {"A", "A"},
        {"E", "E"}, {"S", "S"}, {"U", "U"}, {"K", "K"}, {"Q", "*"}, {"++", "*"}, {"", "*"}};
    int n = 0;
    for (const auto& [data, expected] : cases) {
        const std::string id = "s" + std::to_string(++n);
        add({.id = id, .spatialRef = "3920"});
        addOccurrenceData(id, db::kStatusMeasurement, data);
    }
    add({.id = "none", .spatialRef = "3920"});
    add({.id = "other", .spatialRef = "3920"});
    // A measurement of another kind must not be taken for the status, even though its value, "+",
    // would be accepted.
    addOccurrenceData("other", db::kAbundanceMeasurement, "+");
    CreateInterimTable(run());
    // Counting from zero again rebuilds the ids under which the cases were added.
    n = 0;
    for (const auto& [data, expected] : cases) {
        const std::string id = "s" + std::to_string(++n);
        EXPECT_EQ(rows("SELECT STATUS FROM [#interim] WHERE Taxon_Occurrence_Key = '" + occurrenceKey(id) + "'"),
                  std::vector<std::string>{expected})
            << "status value '" << data << "'";
    }
    for (const char* id : {"none", "other"})
        EXPECT_EQ(rows("SELECT STATUS FROM [#interim] WHERE Taxon_Occurrence_Key = '" + occurrenceKey(id) + "'"),
                  std::vector<std::string>{"*"})
            << id;
    EXPECT_EQ(feedback.captions(), std::vector<std::string>{"Reading the report"});
}

TEST_F(InterimTableTest, RastUnKeepsTheNormalisedFirstLetterOfGermanRowsOnly) {
    struct Case {
        const char* system;
        const char* data;  // null: no measurement
        const char* expected;
    };
    // The first letter decides, and E is written as O, so East and Ost both end as O. X is not
    // among the accepted letters and leaves the column empty. For LTLN and UTM it stays empty even
    // with a valid N or E.
    const std::vector<Case> cases = {
        {"QQQ", "North", "N"}, {"QYX", "Ost", "O"},  {"QQQ", "E", "O"},     {"QQQ", "East", "O"},
        {"QQQ", "S", "S"},     {"QQQ", "W", "W"},    {"QQQ", "U", "U"},     {"QQQ", "X", ""},
        {"QQQ", "", ""},       {"QQQ", nullptr, ""}, {"LTLN", "N", ""},     {"UTM", "E", ""}};
    int n = 0;
    for (const auto& c : cases) {
        const std::string id = "r" + std::to_string(++n);
        add({.id = id, .spatialRef = "3920", .system = c.system});
        // The value belongs to the sample, not to the occurrence, which is why the result is
        // looked up by sample key. A null skips the record entirely, unlike the empty text of the
        // case before it.
        if (c.data) addSampleData(id, db::kRastUnMeasurement, c.data);
    }
    CreateInterimTable(run());
    n = 0;
    for (const auto& c : cases) {
        const std::string id = "r" + std::to_string(++n);
        EXPECT_EQ(rows("SELECT RAST_UN FROM [#interim] WHERE Sample_Key = '" + sampleKey(id) + "'"),
                  std::vector<std::string>{c.expected})
            << c.system << " " << (c.data ? c.data : "(none)");
    }
}

TEST_F(InterimTableTest, FinestModeFillsTheFieldColumnsAndCutsOnlyConvertedReferences) {
    setGrid("MTBQ");
    options.mode = OutputMode::Finest;
    add({.id = "g", .spatialRef = "3920/123", .lat = 52.03, .lon = 9.07});
    add({.id = "n", .spatialRef = "52.03N 9.07E", .system = "LTLN", .lat = 52.03, .lon = 9.07});
    addOccurrenceData("g", db::kFeUMeasurement, "1");
    addOccurrenceData("g", db::kFeHMeasurement, "2");
    addOccurrenceData("g", db::kUsrMeasurement, "ab");
    // The converter answers 3920324 for the LTLN point, and MTBQ allows five characters, so that
    // row ends as 39203. The German row keeps all seven digits in finest mode. In both rows
    // SPATREF remains the reference itself, apart from the slash.
    BuildInterimTable(run(), converter({{"52.03|9.07", "3920324"}}));
    EXPECT_EQ(interim("MTBQ, OUTPUTSYS, SPATREF, FE_U, FE_H, USR"),
              (std::vector<std::string>{"g|3920123|QQQ|3920123|1|2|ab", "n|39203|QQQ|52.03N 9.07E|||"}));
}

TEST_F(InterimTableTest, AggregatedModeLeavesTheFieldColumnsEmpty) {
    setGrid("MTBQ");
    options.mode = OutputMode::Aggregated;
    add({.id = "g", .spatialRef = "3920123"});
    // These are the same measurements that fill the columns in finest mode, so empty columns here
    // come from the mode and not from missing data.
    addOccurrenceData("g", db::kFeUMeasurement, "1");
    addOccurrenceData("g", db::kFeHMeasurement, "2");
    addOccurrenceData("g", db::kUsrMeasurement, "ab");
    BuildInterimTable(run(), converter({}));
    EXPECT_EQ(interim("FE_U, FE_H, USR"), std::vector<std::string>{"g|||"});
    // The presence of #output shows that the run went on to the aggregation.
    EXPECT_TRUE(connection.tableExists("#output"));
}

TEST_F(InterimTableTest, StepsShowTheirCaptionsInRunOrder) {
    options.mode = OutputMode::Aggregated;
    // Discarding does not skip the conversion step: its caption still appears, after that of the
    // discard.
    options.nonGermanGrids = GridHandling::Discard;
    add({.id = "g", .spatialRef = "3920123"});
    BuildInterimTable(run(), converter({}));
    EXPECT_EQ(feedback.captions(),
              (std::vector<std::string>{"Reading the report", "Discarding non-German grid data",
                                        "Converting non-German grid data", "Processing German grid data",
                                        "Removing out of range data", "Aggregating data"}));

    // A feedback of its own keeps the captions of the two runs apart. The options still say
    // Discard, but finest mode shows no discard caption, and the German processing and the
    // aggregation are missing as well.
    platform::RecordingFeedback finestFeedback;
    options.mode = OutputMode::Finest;
    RunContext finest({connection, reportKind, addin.path(), registry}, options, finestFeedback);
    BuildInterimTable(finest, converter({}));
    EXPECT_EQ(finestFeedback.captions(),
              (std::vector<std::string>{"Reading the report", "Converting non-German grid data",
                                        "Removing out of range data"}));
}

}  // namespace
}  // namespace brindle::preparation::testing
