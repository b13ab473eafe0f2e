// RunProcessingScripts: placeholders, order, progress and a failing script; and
// what the shipped scripts make of #interim in #output.
#include "PreparationFixture.h"

#include "db/RecordsWriter.h"
#include "preparation/InterimTable.h"
#include "preparation/ProcessingScripts.h"

namespace brindle::preparation::testing {
namespace {

class ProcessingScriptsTest : public PreparationTest {
protected:
    void writeScript(int n, const std::string& text) {
        writeFile(addin.path() / "Brindle" / ("processing" + std::to_string(n) + ".sql"), text);
    }
    // An aggregated run of the whole preparation on the fixture's records.
    void aggregate(const std::string& target, int resolveConflicts) {
        setGrid(target);
        options.mode = OutputMode::Aggregated;
        options.nonGermanGrids = GridHandling::Convert;
        options.conflicts = resolveConflicts == 1 ? ConflictResolution::DiscardLarger : ConflictResolution::KeepLarger;
        BuildInterimTable(run(), converter({}));
    }
    std::vector<std::string> output() {
        return rows("SELECT tlikey, grid, outputsys, status, rast_un FROM [#output] ORDER BY tlikey, grid");
    }
    static int day(int year) { return db::dayNumber(year, 6, 1); }
};

TEST_F(ProcessingScriptsTest, PlaceholdersAreReplacedOnlyAsWritten) {
    struct Case {
        const char* text;
        int precision;
        bool discard;
        const char* target;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"SELECT 1;", 3, true, "QQQ", "SELECT 1;"},
        {"#outputprecision#,#outputprecision#", 2, false, "QQQ", "2,2"},
        {"#discardconflicts#|#discardconflicts#", 0, true, "QQQ", "1|1"},
        {"#discardconflicts#", 0, false, "QQQ", "0"},
        {"#OutputPrecision# #DISCARDCONFLICTS#", 1, true, "QQQ", "#OutputPrecision# #DISCARDCONFLICTS#"},
        {"'#targetrefsystem#' #outputprecision#", 3, false, "QYX", "'QYX' 3"}};
    for (const auto& c : cases)
        EXPECT_EQ(prepareProcessingScript(c.text, c.precision, c.discard, c.target), c.expected) << c.text;
}

TEST_F(ProcessingScriptsTest, TargetMtbqyxGivesPrecisionThreeLikeMtbqqq) {
    for (int n = 1; n <= 6; ++n) writeScript(n, "SELECT 1");
    writeScript(1, "CREATE TEMP TABLE [#seen] AS SELECT #outputprecision# AS p,\n#discardconflicts# AS d");
    setGrid("MTBQYX");
    options.conflicts = ConflictResolution::DiscardLarger;
    CreateInterimTable(run());
    feedback.clear();
    RunProcessingScripts(run());
    EXPECT_EQ(rows("SELECT p, d FROM [#seen]"), std::vector<std::string>{"3|1"});
    EXPECT_EQ(feedback.progress(), (std::vector<int>{0, 16, 33, 50, 66, 83, 100}));
}

TEST_F(ProcessingScriptsTest, AFailingScriptShowsItsNumberThenTheDatabaseErrorAndStopsTheRun) {
    writeScript(1, "CREATE TEMP TABLE [#trace] (script INTEGER)");
    for (int n = 2; n <= 6; ++n) writeScript(n, "INSERT INTO [#trace] VALUES (" + std::to_string(n) + ")");
    writeScript(4, "INSERT INTO [#trace] VALUES (4);\r\nINSERT INTO [#no_such_table] VALUES (4);\r\n"
                   "INSERT INTO [#trace] VALUES (40);");
    CreateInterimTable(run());
    feedback.clear();
    EXPECT_THROW(RunProcessingScripts(run()), db::DatabaseError);
    ASSERT_EQ(feedback.texts().size(), 2u);
    EXPECT_EQ(feedback.texts()[0], "Error during processing of script 4");
    EXPECT_NE(feedback.texts()[1].find("no such table"), std::string::npos) << feedback.texts()[1];
    EXPECT_EQ(rows("SELECT script FROM [#trace] ORDER BY script"), (std::vector<std::string>{"2", "3", "4"}));
    EXPECT_EQ(feedback.progress(), (std::vector<int>{0, 16, 33, 50}));
}

TEST_F(ProcessingScriptsTest, AMissingScriptEndsTheRunWithoutTheScriptMessages) {
    std::filesystem::remove(addin.path() / "Brindle" / "processing3.sql");
    CreateInterimTable(run());
    EXPECT_THROW(RunProcessingScripts(run()), std::runtime_error);
    EXPECT_TRUE(feedback.texts().empty());
}

TEST_F(ProcessingScriptsTest, ShippedScriptsAggregateToTheOutputPrecision) {
    add({.id = "a", .taxon = "T1", .spatialRef = "3920/123", .dateStart = day(2001), .dateEnd = day(2001)});
    add({.id = "b", .taxon = "T1", .spatialRef = "39201", .dateStart = day(2002), .dateEnd = day(2002)});
    add({.id = "c", .taxon = "T1", .spatialRef = "3920414", .dateStart = day(2003), .dateEnd = day(2003)});
    add({.id = "d", .taxon = "T2", .spatialRef = "3921", .dateStart = day(2010), .dateEnd = day(2010)});
    add({.id = "e", .taxon = "T2", .spatialRef = "3922315", .system = "QYX", .dateStart = day(2010),
         .dateEnd = day(2010)});
    aggregate("MTBQ", 0);
    EXPECT_EQ(output(), (std::vector<std::string>{"T1|39201|QQQ|*|", "T1|39204|QQQ|*|", "T2|3921|QQQ|*|",
                                                  "T2|39223|QQQ|*|"}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM sqlite_temp_master WHERE name IN ('#records', '#cells')"),
              std::vector<std::string>{"0"});
}

TEST_F(ProcessingScriptsTest, ALargerSquareStaysOnlyWhenMoreRecentUnlessConflictsAreDiscarded) {
    // T1: the sheet is more recent than its quadrants; T2: it is not; T3: equally recent.
    add({.id = "a1", .taxon = "T1", .spatialRef = "3920", .dateStart = day(2010), .dateEnd = day(2010)});
    add({.id = "a2", .taxon = "T1", .spatialRef = "39201", .dateStart = day(2000), .dateEnd = day(2000)});
    add({.id = "a3", .taxon = "T1", .spatialRef = "3920312", .dateStart = day(2005), .dateEnd = day(2005)});
    add({.id = "b1", .taxon = "T2", .spatialRef = "3921", .dateStart = day(2000), .dateEnd = day(2000)});
    add({.id = "b2", .taxon = "T2", .spatialRef = "392112", .dateStart = day(1990), .dateEnd = day(2001)});
    add({.id = "c1", .taxon = "T3", .spatialRef = "3922", .dateStart = day(2000), .dateEnd = day(2000)});
    add({.id = "c2", .taxon = "T3", .spatialRef = "39224", .dateStart = day(2000), .dateEnd = day(2000)});
    add({.id = "d1", .taxon = "T4", .spatialRef = "3923", .dateStart = day(1990), .dateEnd = day(1990)});
    add({.id = "d2", .taxon = "T1", .spatialRef = "39231", .dateStart = day(2020), .dateEnd = day(2020)});
    aggregate("MTBQ", 0);
    EXPECT_EQ(output(),
              (std::vector<std::string>{"T1|3920|QQQ|*|", "T1|39201|QQQ|*|", "T1|39203|QQQ|*|", "T1|39231|QQQ|*|",
                                        "T2|39211|QQQ|*|", "T3|39224|QQQ|*|", "T4|3923|QQQ|*|"}));
    aggregate("MTBQ", 1);
    EXPECT_EQ(output(), (std::vector<std::string>{"T1|39201|QQQ|*|", "T1|39203|QQQ|*|", "T1|39231|QQQ|*|",
                                                  "T2|39211|QQQ|*|", "T3|39224|QQQ|*|", "T4|3923|QQQ|*|"}));
}

TEST_F(ProcessingScriptsTest, ACellTakesItsMostRecentStatusAndRastUnOnlyWhenEveryRecordHasOne) {
    struct Rec {
        const char* id;
        const char* taxon;
        int year;
        const char* status;  // null: none
        const char* rastUn;  // null: none
    };
    const std::vector<Rec> records = {
        {"a1", "T1", 2000, "X", "N"}, {"a2", "T1", 2010, "+", "S"},    {"a3", "T1", 2005, "0", "W"},
        {"b1", "T2", 2000, "X", "N"}, {"b2", "T2", 2010, "+", nullptr}, {"c1", "T3", 2010, nullptr, "N"},
        {"c2", "T3", 2010, "K", "N"}, {"c3", "T3", 1990, "Z", "E"}};
    for (const auto& r : records) {
        add({.id = r.id, .taxon = r.taxon, .spatialRef = "3920123", .dateStart = day(r.year), .dateEnd = day(r.year)});
        if (r.status) addOccurrenceData(r.id, db::kStatusMeasurement, r.status);
        if (r.rastUn) addSampleData(r.id, db::kRastUnMeasurement, r.rastUn);
    }
    aggregate("MTBQQ", 0);
    EXPECT_EQ(output(), (std::vector<std::string>{"T1|392012|QQQ|+|S", "T2|392012|QQQ|+|", "T3|392012|QQQ|K|N"}));
}

TEST_F(ProcessingScriptsTest, EquallyRecentRecordsGoToTheFirstInTheReportAndOldDatesStillOrder) {
    struct Rec {
        const char* id;
        const char* taxon;
        int dayNumber;  // before 1900 the host's day numbers are negative
        const char* status;
        const char* rastUn;
    };
    // Statuses that differ only in letter case tie, so the first record is kept,
    // whichever it is; then rast_un decides as the server compares it.
    const std::vector<Rec> records = {
        {"a1", "T1", 40000, "x", "N"},  {"a2", "T1", 40000, "X", "N"},  {"b1", "T2", 40000, "X", "n"},
        {"b2", "T2", 40000, "x", "N"},  {"c1", "T3", -20000, "K", "N"}, {"c2", "T3", -30000, "Z", "N"},
        {"d1", "T4", -30000, "Z", "S"}, {"d2", "T4", 40000, "A", "S"},  {"e1", "T5", 40000, "A", "W"},
        {"e2", "T5", 40000, "a", "N"}};
    for (const auto& r : records) {
        add({.id = r.id, .taxon = r.taxon, .spatialRef = "3920123", .dateStart = r.dayNumber, .dateEnd = r.dayNumber});
        addOccurrenceData(r.id, db::kStatusMeasurement, r.status);
        addSampleData(r.id, db::kRastUnMeasurement, r.rastUn);
    }
    aggregate("MTBQQ", 0);
    EXPECT_EQ(output(), (std::vector<std::string>{"T1|392012|QQQ|x|N", "T2|392012|QQQ|X|n", "T3|392012|QQQ|K|N",
                                                  "T4|392012|QQQ|A|S", "T5|392012|QQQ|a|N"}));
}

TEST_F(ProcessingScriptsTest, EveryGridHasOneSystemAndShortSquaresTakeTheTargets) {
    add({.id = "q5", .taxon = "T1", .spatialRef = "39201"});
    add({.id = "y5", .taxon = "T2", .spatialRef = "39201", .system = "QYX"});
    add({.id = "y7", .taxon = "T1", .spatialRef = "3920335", .system = "QYX"});
    add({.id = "q7", .taxon = "T2", .spatialRef = "3920444"});
    add({.id = "q4", .taxon = "T3", .spatialRef = "3921"});
    aggregate("MTBQYX", 0);
    EXPECT_EQ(output(), (std::vector<std::string>{"T1|39201|QYX|*|", "T1|39203C5|QYX|*|", "T2|39201|QYX|*|",
                                                  "T2|39204C5|QYX|*|", "T3|3921|QYX|*|"}));
    // Each square once, with its system, for the centres.
    EXPECT_EQ(rows("SELECT grid, outputsys FROM [#gridsystems] ORDER BY rowid"),
              (std::vector<std::string>{"39201|QYX", "39203C5|QYX", "39204C5|QYX", "3921|QYX"}));
}

TEST_F(ProcessingScriptsTest, AnOutputTableOfAnEarlierRunIsReplaced) {
    add({.id = "a", .taxon = "T1", .spatialRef = "3920123"});
    aggregate("MTBQQQ", 0);
    const auto first = output();
    aggregate("MTBQQQ", 0);
    EXPECT_EQ(output(), first);
    EXPECT_EQ(first, std::vector<std::string>{"T1|3920123|QQQ|*|"});
}

TEST_F(ProcessingScriptsTest, AGridWithoutOneGermanSystemFailsInScriptFive) {
    // The systems of the two records of one square; an empty one has no second record.
    struct Case {
        const char* first;
        const char* second;
        bool fails;
    };
    const std::vector<Case> cases = {{"QQQ", "OSGB", true},  {"OSGB", "OSGB", true}, {"OSGB", "", true},
                                     {"QQQ", "QYX", true},   {"qqq", "QQQ", false},  {"QQQ", "QQQ", false},
                                     {"QQQ", "", false}};
    add({.id = "a", .taxon = "T1", .spatialRef = "3920123"});
    add({.id = "b", .taxon = "T2", .spatialRef = "3920123"});
    setGrid("MTBQQQ");
    options.mode = OutputMode::Aggregated;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.second);
        CreateInterimTable(run());
        connection.execute("UPDATE [#interim] SET OUTPUTSYS = ? WHERE Taxon_List_Item_Key = 'T1'", {c.first});
        if (*c.second == '\0')
            connection.execute("DELETE FROM [#interim] WHERE Taxon_List_Item_Key = 'T2'");
        else
            connection.execute("UPDATE [#interim] SET OUTPUTSYS = ? WHERE Taxon_List_Item_Key = 'T2'", {c.second});
        feedback.clear();
        if (!c.fails) {
            EXPECT_NO_THROW(RunProcessingScripts(run()));
            continue;
        }
        EXPECT_THROW(RunProcessingScripts(run()), db::DatabaseError);
        ASSERT_EQ(feedback.texts().size(), 2u);
        EXPECT_EQ(feedback.texts()[0], "Error during processing of script 5");
        EXPECT_NE(feedback.texts()[1].find("every grid square of #output needs exactly one outputsys"),
                  std::string::npos)
            << feedback.texts()[1];
    }
}

}  // namespace
}  // namespace brindle::preparation::testing
