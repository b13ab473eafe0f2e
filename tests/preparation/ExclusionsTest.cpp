// What a run leaves out: a fixture with one occurrence for each cause, run
// through the whole preparation, and the report read back from #excluded.
#include "PreparationFixture.h"

#include "preparation/Exclusions.h"
#include "preparation/InterimTable.h"
#include "preparation/ProcessingScripts.h"

#include <limits>

namespace brindle::preparation::testing {
namespace {

// Builds small sets of records, runs the preparation steps on them and compares the occurrences
// left out, each with its cause, with a written list. A test adds records and sets options first,
// then calls run(), then a step that fills the interim table, and only then reads the log. Ids
// beginning with k are meant to be kept, while those with e or b are meant to be left out. Reading
// goes through readLog, which also checks that the counts and the list agree; the last test needs
// no database and checks the summary text alone.
constexpr const char* kNamedTaxon = "TLI0000000000001";

// Adds to the shared fixture one named taxon and the helpers that read the log. The database and
// the options belong to the base class, so a test that runs twice keeps its records and changes
// only the options in between.
class ExclusionsTest : public PreparationTest {
protected:
    // The name is its own preferred and recommended name, so a record that uses it finds a name
    // whichever way synonyms are handled.
    ExclusionsTest() {
        db::TaxonNameRow name;
        name.taxonKey = "TAX0000000000001";
        name.taxonVersionKey = "TVK0000000000001";
        name.taxonListItemKey = kNamedTaxon;
        name.name = "Bellis perennis";
        name.language = "la";
        name.preferredKey = kNamedTaxon;
        name.recommendedKey = kNamedTaxon;
        writer.addTaxonName(name);
    }

    // The record of the run read back: its counts, and every occurrence in its order.
    static ExclusionReport readLog(RunContext& context, std::vector<ExcludedOccurrence>& excluded) {
        // Entries are appended in the order in which the log hands them over, so pass an empty
        // vector for each run. Reading also uses the log up: afterwards the table #excluded is
        // gone, so a run can be read only once.
        ExclusionReport report = ReadExclusionLog(context, [&excluded](const std::string& key, ExclusionCause cause) {
            excluded.push_back({key, cause});
        });
        // Every reported occurrence is either written or listed, so the difference of the two
        // counts must equal the length of the list.
        EXPECT_EQ(report.reported() - report.written(), static_cast<long>(excluded.size()));
        return report;
    }
    // For tests that care only about the causes; the counts are still checked inside readLog. The
    // map sorts by id, so the order of the log is lost here.
    static std::map<std::string, ExclusionCause> leftOutOf(RunContext& context) {
        std::vector<ExcludedOccurrence> excluded;
        readLog(context, excluded);
        return byId(excluded);
    }
    // "id cause" of every occurrence left out, by id.
    static std::map<std::string, ExclusionCause> byId(const std::vector<ExcludedOccurrence>& excluded) {
        std::map<std::string, ExclusionCause> result;
        // Cuts the leading letters O and C and the zeros off the key, so that only the test's
        // short id remains. An id must therefore not begin with one of these characters; a zero
        // further back, as in r10, stays. If an id came twice, emplace would keep the first cause.
        for (const auto& occurrence : excluded)
            result.emplace(occurrence.occurrenceKey.substr(occurrence.occurrenceKey.find_first_not_of("OC0")),
                           occurrence.cause);
        return result;
    }
    // The first of June stands for the whole year, as the tests only need one date to be later
    // than another.
    static int day(int year) { return db::dayNumber(year, 6, 1); }
};

TEST_F(ExclusionsTest, AnAggregatedRunRecordsEachOccurrenceItLeavesOutWithItsCause) {
    add({.id = "k1", .spatialRef = "3920"});
    report(occurrenceKey("e1"));  // in the report, not in the records
    // Written by hand because this occurrence needs a determination that is not the preferred one,
    // which is the false in addDetermination. Everything else about it is good, so this alone can
    // be the cause.
    db::SampleRow sample;
    sample.key = sampleKey("e2");
    sample.spatialRef = "3920";
    sample.spatialRefSystem = "QQQ";
    sample.lat = 52.0;
    sample.lon = 9.0;
    writer.addSample(sample);
    writer.addOccurrence(occurrenceKey("e2"), sampleKey("e2"));
    writer.addDetermination(key("DET", "e2"), occurrenceKey("e2"), kNamedTaxon, false);
    report(occurrenceKey("e2"));
    add({.id = "e3", .spatialRef = "3920", .lat = std::nullopt});
    add({.id = "e4", .spatialRef = "SU1234", .system = "OSGB"});
    // Finer than the chosen grid and in the QYX system, so discardQyx applies; the next record is
    // the same case for discardQqq. Each option has its own cause.
    add({.id = "e5", .spatialRef = "39203B5", .system = "QYX"});
    add({.id = "e6", .spatialRef = "3920312"});
    // A well-formed sheet that is simply not among the two sheets of the region set below.
    add({.id = "e7", .spatialRef = "4711"});
    // The sheet gives way to the more recent quadrant of its taxon inside it.
    add({.id = "e8", .spatialRef = "3921", .dateStart = day(2000), .dateEnd = day(2000)});
    // Quadrant 1 of sheet 3921, ten years later than e8 and of the same taxon. It stays, and the
    // sheet around it gives way.
    add({.id = "k2", .spatialRef = "39211", .dateStart = day(2010), .dateEnd = day(2010)});
    add({.id = "e9", .taxon = "TLI0000000000009", .spatialRef = "3920"});  // no name in the index
    setGrid("MTBQ");
    options.format = OutputFormat::Csv;  // DATA.DBF would hold e9's square
    // Squares give way to smaller ones only when records are aggregated, so e8 depends on this
    // mode.
    options.mode = OutputMode::Aggregated;
    options.nonGermanGrids = GridHandling::Discard;
    options.discardQyx = true;
    options.discardQqq = true;
    setRegion({"3920;3921"});

    RunContext& context = run();
    BuildInterimTable(context, converter({}));
    std::vector<ExcludedOccurrence> excluded;
    const ExclusionReport report = readLog(context, excluded);

    // Nine occurrences left out and two kept, k1 and k2, make eleven. e1 counts as well, although
    // it stands only in the report and has no record behind it.
    EXPECT_EQ(report.reported(), 11);
    EXPECT_EQ(report.written(), 2);
    EXPECT_EQ(byId(excluded), (std::map<std::string, ExclusionCause>{
                                {"e1", ExclusionCause::NotInRecords},
                                {"e2", ExclusionCause::NoPreferredDetermination},
                                {"e3", ExclusionCause::NoCoordinates},
                                {"e4", ExclusionCause::NonGermanDiscarded},
                                {"e5", ExclusionCause::FinerQyxDiscarded},
                                {"e6", ExclusionCause::FinerQqqDiscarded},
                                {"e7", ExclusionCause::OutsideRegion},
                                {"e8", ExclusionCause::LargerSquareGaveWay},
                                {"e9", ExclusionCause::TaxonWithoutName},
                            }));
    // Reading the log has dropped its table, so nothing of it stays behind in the connection.
    EXPECT_FALSE(connection.tableExists("#excluded"));
}

TEST_F(ExclusionsTest, AFinestRunRecordsPointsOutsideTheConvertibleRangeAndSheetsOffTheGrid) {
    add({.id = "k1", .spatialRef = "3920324"});
    add({.id = "k2", .spatialRef = "52N 9E", .system = "LTLN", .lat = 52.0, .lon = 9.0});
    // Has both coordinates, so it is not left out for lacking them; the point lies too far away to
    // be converted.
    add({.id = "e1", .spatialRef = "10N 10E", .system = "LTLN", .lat = 10.0, .lon = 10.0});
    // Four digits are a valid form, so the reference check lets this pass. It fails later because
    // there is no such sheet on the grid, which is a cause of its own.
    add({.id = "e2", .spatialRef = "9920"});
    options.mode = OutputMode::Finest;

    RunContext& context = run();
    // The converter knows one point only, the one of k2, and answers with the square that k1 names
    // directly.
    BuildInterimTable(context, converter({{"52|9", "3920324"}}));
    std::vector<ExcludedOccurrence> excluded;
    const ExclusionReport report = readLog(context, excluded);

    EXPECT_EQ(report.reported(), 4);
    EXPECT_EQ(report.written(), 2);
    EXPECT_EQ(byId(excluded), (std::map<std::string, ExclusionCause>{{"e1", ExclusionCause::OutsideConvertibleRange},
                                                                    {"e2", ExclusionCause::OutsideGrid}}));
    // Both kept records end in the same square but stay separate rows, since this mode does not
    // merge them.
    EXPECT_EQ(interim("MTBQ"), (std::vector<std::string>{"k1|3920324", "k2|3920324"}));
}

// Records a host should not hold, each left out alone with its reason while
// the good ones go on through every step of both modes.
TEST_F(ExclusionsTest, BadRecordsAreLeftOutAloneAndTheRunGoesOn) {
    // An infinite coordinate is not null, yet it must be treated like a missing one; b2 and b3 try
    // it in the latitude and, negative, in the longitude.
    const double infinity = std::numeric_limits<double>::infinity();
    add({.id = "k1", .spatialRef = "3920324"});
    // The slash is dropped and the digit for the minute row becomes a letter, so 3920/325 is
    // stored as 39203B5, the same as k3. The lower-case system of k3 must make no difference.
    add({.id = "k2", .spatialRef = "3920/325", .system = "QYX"});
    add({.id = "k3", .spatialRef = "39203B5", .system = "qyx"});
    add({.id = "b1", .spatialRef = "3920324", .lon = std::nullopt});
    add({.id = "b2", .spatialRef = "52N 9E", .system = "LTLN", .lat = infinity, .lon = 9.0});
    add({.id = "b3", .spatialRef = "52N 9E", .system = "LTLN", .lat = 52.0, .lon = -infinity});
    add({.id = "b4", .spatialRef = "3920524"});                   // quadrant 5
    add({.id = "b5", .spatialRef = "3920354"});                   // sixteenth 5
    add({.id = "b6", .spatialRef = "39203Z9", .system = "QYX"});  // minute row Z
    add({.id = "b7", .spatialRef = "3920346", .system = "QYX"});  // minute column 6
    // A letter inside the sheet number; b9 after it has eight characters, one more than the
    // longest valid form.
    add({.id = "b8", .spatialRef = "39X0"});
    add({.id = "b9", .spatialRef = "39203241"});
    // One list serves both runs below, because the mode must not change which records are bad or
    // why.
    const std::map<std::string, ExclusionCause> bad{
        {"b1", ExclusionCause::NoCoordinates},    {"b2", ExclusionCause::NoCoordinates},
        {"b3", ExclusionCause::NoCoordinates},    {"b4", ExclusionCause::InvalidReference},
        {"b5", ExclusionCause::InvalidReference}, {"b6", ExclusionCause::InvalidReference},
        {"b7", ExclusionCause::InvalidReference}, {"b8", ExclusionCause::InvalidReference},
        {"b9", ExclusionCause::InvalidReference}};

    options.mode = OutputMode::Finest;
    setGrid("MTBQYX");
    RunContext& finest = run();
    BuildInterimTable(finest, converter({}));
    // Read before the second run starts, as each run has a log of its own.
    EXPECT_EQ(leftOutOf(finest), bad);
    EXPECT_EQ(interim("MTBQ"), (std::vector<std::string>{"k1|3920324", "k2|39203B5", "k3|39203B5"}));

    options.mode = OutputMode::Aggregated;
    setGrid("MTBQQQ");
    RunContext& aggregated = run();
    BuildInterimTable(aggregated, converter({}));
    // Needed here because these scripts fill #output, which is checked below. The log is read
    // after them, so it also shows that they add no further exclusions.
    RunProcessingScripts(aggregated);
    EXPECT_EQ(leftOutOf(aggregated), bad);
    // Three kept records give two squares: k2 and k3 share 39203B5, which becomes 3920342 on this
    // grid, and k1 keeps its own.
    EXPECT_EQ(rows("SELECT grid FROM [#output] ORDER BY grid"), (std::vector<std::string>{"3920324", "3920342"}));
}

// The reference check as the fill of #interim makes it: one pattern per length,
// letter case and trailing blanks as the host's comparison takes them.
TEST_F(ExclusionsTest, AGermanReferenceThatNamesNoSquareIsLeftOutWhileReadingTheReport) {
    struct Case {
        const char* reference;
        const char* system;
        bool names;
    };
    // After the four digits of the sheet, QQQ takes up to three digits from 1 to 4. QYX takes a
    // quadrant, a row from A to C or 1 to 3, and a column from 1 to 5. So 392013 names a square
    // under QYX and 392014 does not, while 392034 is fine under QQQ. A slash after the sheet and
    // blanks at the end are accepted, but a blank in the middle is not.
    const std::vector<Case> cases = {
        {"3920", "QQQ", true},     {"3920/3", "qqq", true},   {"392034", "QQQ", true},  {"3920344", "QQQ", true},
        {"3920324  ", "QQQ", true}, {"39201c", "QYX", true},  {"39201C5", "qyx", true}, {"392013", "QYX", true},
        {"", "QQQ", false},         {"392", "QQQ", false},    {"39205", "QYX", false},  {"39201C", "QQQ", false},
        {"392014", "QYX", false},   {"3920345", "QQQ", false}, {"39201D1", "QYX", false}, {"39201C6", "QYX", false},
        {"39203441", "QQQ", false}, {"3920 3", "QQQ", false}};
    int n = 0;
    // The ids are numbered from r1 in the order of the table, and the second loop counts again
    // from zero to find the same ones.
    for (const auto& c : cases) add({.id = "r" + std::to_string(++n), .spatialRef = c.reference, .system = c.system});
    add({.id = "x", .spatialRef = "392014", .system = "LTLN"});  // not German: no pattern to match
    RunContext& context = run();
    // Only the first step is run, so whatever is left out here was left out while the report was
    // being read.
    CreateInterimTable(context);
    const auto left = leftOutOf(context);
    n = 0;
    for (const auto& c : cases) {
        const std::string id = "r" + std::to_string(++n);
        // Checked for the valid references too, so a pattern that is too strict fails the test
        // just as one that is too loose does.
        EXPECT_EQ(left.count(id) == 0, c.names) << "'" << c.reference << "' " << c.system;
        if (!c.names) {
            EXPECT_EQ(left.at(id), ExclusionCause::InvalidReference) << c.reference;
        }
    }
    // The same text fails as r13 under QYX, so it is the system that makes the difference.
    EXPECT_EQ(left.count("x"), 0u);
}

// A common name whose recommended name the index lacks leads to no taxon:
// its records have no file row and no square of their own, but for the
// finest DATA.DBF, which holds every record, these without a taxon key.
TEST_F(ExclusionsTest, ARecordWhoseNameLeadsToNoTaxonIsLeftOutAsUnnamedInBothModes) {
    // No recommended key is set, although the preferred key leads to a name that exists. With
    // recommended names switched on below, that is what leaves the records without a taxon.
    db::TaxonNameRow name;
    name.taxonKey = "TAX0000000000002";
    name.taxonVersionKey = "TVK0000000000002";
    name.taxonListItemKey = "TLI0000000000002";
    name.name = "Gaensebluemchen";
    name.language = "de";
    name.preferredKey = kNamedTaxon;
    writer.addTaxonName(name);
    add({.id = "k1", .spatialRef = "39201"});
    // One unnamed record on the whole sheet and one in the very quadrant of k1, so neither the
    // size of the square nor a named neighbour saves them.
    add({.id = "e1", .taxon = "TLI0000000000002", .spatialRef = "3920"});
    add({.id = "e2", .taxon = "TLI0000000000002", .spatialRef = "39201"});
    options.synonyms = SynonymHandling::DistinctNames;
    setUseRecommendedNames(true);
    setGrid("MTBQ");
    for (const OutputFormat format : {OutputFormat::Csv, OutputFormat::Dbf}) {
        for (const OutputMode mode : {OutputMode::Finest, OutputMode::Aggregated}) {
            // Makes a failure tell which of the four combinations it came from: the tens are the
            // format and the units the mode.
            SCOPED_TRACE(static_cast<int>(format) * 10 + static_cast<int>(mode));
            options.format = format;
            options.mode = mode;
            RunContext& context = run();
            BuildInterimTable(context, converter({}));
            // Declared inside the loop because readLog appends; entries of an earlier combination
            // would otherwise be counted again.
            std::vector<ExcludedOccurrence> excluded;
            const ExclusionReport report = readLog(context, excluded);
            // The one combination that writes every record, so all three are written and the log
            // is empty. The other three write k1 alone.
            if (format == OutputFormat::Dbf && mode == OutputMode::Finest) {
                EXPECT_EQ(report.written(), 3);
                EXPECT_TRUE(excluded.empty());
                continue;
            }
            EXPECT_EQ(report.written(), 1);
            EXPECT_EQ(byId(excluded), (std::map<std::string, ExclusionCause>{{"e1", ExclusionCause::TaxonWithoutName},
                                                                            {"e2", ExclusionCause::TaxonWithoutName}}));
        }
    }
}

// The record lists the occurrences step by step: an invalid reference early in
// the report comes after the report's other left-out occurrences.
TEST_F(ExclusionsTest, TheRecordFollowsTheOrderOfTheSteps) {
    // Bad references and missing coordinates alternate in the report, so its own order, a1 to a4,
    // differs from the one expected.
    add({.id = "a1", .spatialRef = "3920524"});
    add({.id = "a2", .spatialRef = "3920", .lat = std::nullopt});
    add({.id = "a3", .spatialRef = "39X0"});
    add({.id = "a4", .spatialRef = "3920", .lon = std::nullopt});
    RunContext& context = run();
    CreateInterimTable(context);
    std::vector<ExcludedOccurrence> excluded;
    const ExclusionReport report = readLog(context, excluded);
    std::vector<std::string> order;
    for (const auto& occurrence : excluded)
        order.push_back(occurrence.occurrenceKey.substr(occurrence.occurrenceKey.find_first_not_of("OC0")));
    // Missing coordinates are recorded first, then invalid references, and inside each step the
    // order of the report holds. The keys are shortened here by hand because byId would sort them.
    EXPECT_EQ(order, (std::vector<std::string>{"a2", "a4", "a1", "a3"}));
}

TEST_F(ExclusionsTest, AReportOfOccurrenceKeysAndTypesCountsOnlyItsTaxonOccurrences) {
    // This kind of report has other columns, so the fixture's table is replaced before any row
    // goes in, and reportKind must be set to match.
    connection.execute("DROP TABLE temp.[#Report_Output]");
    connection.execute("CREATE TEMP TABLE [#Report_Output] (Occurrence_Key CHAR(16), Type CHAR(1))");
    reportKind = ReportKind::OccurrenceKeyAndType;
    add({.id = "k1", .spatialRef = "3920"}, false);
    add({.id = "e1", .spatialRef = "3920", .lat = std::nullopt}, false);
    // Two rows of type T and one of type B. The records above are added with false, and their
    // report rows are written here in the new layout.
    connection.execute("INSERT INTO [#Report_Output] VALUES (?, 'T'), (?, 'T'), ('BIOTOPE000000001', 'B')",
                       {occurrenceKey("k1"), occurrenceKey("e1")});

    RunContext& context = run();
    BuildInterimTable(context, converter({}));
    std::vector<ExcludedOccurrence> excluded;
    const ExclusionReport report = readLog(context, excluded);

    // The row of type B is neither counted as reported nor listed as left out, so two remain, one
    // of them without a latitude.
    EXPECT_EQ(report.reported(), 2);
    EXPECT_EQ(byId(excluded), (std::map<std::string, ExclusionCause>{{"e1", ExclusionCause::NoCoordinates}}));
}

TEST(ExclusionReport, SummarySaysWhatTheReportHadWhatWasWrittenAndWhyTheRestWasLeftOut) {
    // The written count is derived, not passed in: 10 reported less 3 listed gives 7. The causes
    // appear in the order of the steps, not of the list or by frequency, so the single missing
    // coordinate comes before the two outside the region.
    const ExclusionReport report(10, {{"A", ExclusionCause::OutsideRegion},
                                      {"B", ExclusionCause::NoCoordinates},
                                      {"C", ExclusionCause::OutsideRegion}});
    EXPECT_EQ(report.summaryText(),
              "10 occurrences in the report, 7 written to the files, 3 left out\n"
              "  1  its sample has no latitude and longitude (Reading the report)\n"
              "  2  outside the chosen region (Removing out of range data)");
    // With nothing left out the text is a single line, without a list of causes or a newline at
    // the end.
    EXPECT_EQ(ExclusionReport(4, {}).summaryText(), "4 occurrences in the report, 4 written to the files, 0 left out");
    // Given a number of squares, the summary states it next to the occurrences, as several of them
    // can share a square: here 4 went into 3.
    EXPECT_EQ(ExclusionReport(4, {}).summaryText(3), "4 occurrences in the report, 4 written as 3 squares, 0 left out");
}

}  // namespace
}  // namespace brindle::preparation::testing
