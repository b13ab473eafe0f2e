// Nothing lost: whatever a run does, in every mode, when a script fails and
// when it is cancelled, the host's tables stay exactly as they were.
#include "PreparationFixture.h"

#include "sample/SampleDatabase.h"
#include "db/TableChecksum.h"
#include "preparation/InterimTable.h"
#include "spatial/GeoDll32.h"

namespace brindle::preparation::testing {
namespace {

// Runs the whole preparation on a generated sample database and compares checksums of the host's
// tables before and after. The constructor fills the database, puts all its occurrences into the
// report and takes the checksums once; after that, runWith sets the options and calls
// BuildInterimTable. The checks cover completed runs for each grid in both output modes, a run
// that fails inside a script and one that is cancelled.
class HostTablesUnchangedTest : public PreparationTest {
protected:
    // The order matters: the tables of the base fixture make room for those of the sample, the
    // report is filled from the new occurrences, and the checksums come last, so that they
    // describe the finished data.
    HostTablesUnchangedTest() {
        // The sample database creates the schema itself.
        for (const char* table : {"Taxon", "Taxon_Version", "Taxon_List_Item", "Index_Taxon_Name", "Sample",
                                  "Taxon_Occurrence", "Taxon_Determination", "Taxon_Occurrence_Data",
                                  "Sample_Data"})
            connection.execute(std::string("DROP TABLE ") + table);
        platform::RecordingFeedback libraryUi;
        spatial::GeodeticBinding library(BRINDLE_ADDIN_DIR, libraryUi);
        sample::fillSampleDatabase(connection, {.occurrences = 3000, .seed = 7}, library);
        connection.execute("INSERT INTO [#Report_Output] SELECT Taxon_Occurrence_Key FROM Taxon_Occurrence");
        before = db::hostTableChecksums(connection);
    }

    // One run; what it raises is part of what is tested.
    void runWith(const std::string& target, OutputMode mode, GridHandling nonGerman, GridHandling german,
                 ConflictResolution conflicts, SynonymHandling synonyms) {
        // All settings are assigned on each call because the options object is shared between
        // runs. A value left out here would carry over from the run before.
        setGrid(target);
        options.mode = mode;
        options.nonGermanGrids = nonGerman;
        options.otherGermanNotation = german;
        options.discardQyx = options.discardQqq = german == GridHandling::Discard;
        options.conflicts = conflicts;
        options.synonyms = synonyms;
        BuildInterimTable(run(), [](RunContext&) { return std::make_unique<GraticuleConverter>(); });
    }

    std::map<std::string, std::uint64_t> before;
};

TEST_F(HostTablesUnchangedTest, RunsInEveryModeLeaveTheHostTablesAsTheyWere) {
    using enum GridHandling;
    // The number of the grid alternates the recommended-names setting and the synonym handling, so
    // neighbouring grids run with opposite values.
    int n = 0;
    for (const GridSystem& target : gridSystems()) {
        const std::string name(target.name);
        ++n;
        setUseRecommendedNames(n % 2 == 0);
        const auto synonyms = n % 2 ? SynonymHandling::PreferredOnly : SynonymHandling::DistinctNames;
        runWith(name, OutputMode::Finest, Convert, Convert, ConflictResolution::KeepLarger, synonyms);
        EXPECT_GT(rows("SELECT COUNT(*) FROM [#interim]").front(), "0");
        for (GridHandling nonGerman : {Convert, Discard})
            for (GridHandling german : {Convert, Discard}) {
                // Equal handling of both kinds of grid gives KeepLarger, different handling
                // DiscardLarger, so the four combinations use each resolution twice.
                const auto conflicts = (nonGerman == german) ? ConflictResolution::KeepLarger
                                                             : ConflictResolution::DiscardLarger;
                runWith(name, OutputMode::Aggregated, nonGerman, german, conflicts,
                        german == Discard ? SynonymHandling::PreferredOnly : SynonymHandling::DistinctNames);
                EXPECT_NE(rows("SELECT COUNT(*) FROM [#output]").front(), "0") << name;
            }
        EXPECT_EQ(db::hostTableChecksums(connection), before) << name;
    }
}

TEST_F(HostTablesUnchangedTest, AFailedAndACancelledRunLeaveTheHostTablesAsTheyWere) {
    // The first statement succeeds and the second reads a table that does not exist, so the script
    // breaks off after it has already changed something.
    writeFile(addin.path() / "Brindle" / "processing4.sql", "DELETE FROM [#cells];\nSELECT * FROM nowhere;\n");
    EXPECT_THROW(runWith("MTBQQ", OutputMode::Aggregated, GridHandling::Convert, GridHandling::Convert,
                         ConflictResolution::KeepLarger, SynonymHandling::DistinctNames),
                 db::DatabaseError);
    EXPECT_EQ(db::hostTableChecksums(connection), before);

    setGrid("MTBQQQ");
    options.mode = OutputMode::Finest;
    // Cancel is requested at each pump, hence at the first chance the run offers.
    ui.onPump = [this](int) { feedback.requestCancel(); };
    // Cancel stops the statement running when it is seen, or the conversion loop.
    try {
        BuildInterimTable(run(), [](RunContext&) { return std::make_unique<GraticuleConverter>(); });
    } catch (const db::Interrupted&) {
    }
    // If the cancel had never arrived, the comparison after it would only repeat the test of a
    // completed run.
    EXPECT_TRUE(feedback.cancelRequested());
    EXPECT_EQ(db::hostTableChecksums(connection), before);
}

}  // namespace
}  // namespace brindle::preparation::testing
