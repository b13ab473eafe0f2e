// Nothing lost: whatever a run does, in every mode, when a script fails and
// when it is cancelled, the host's tables stay exactly as they were.
#include "PreparationFixture.h"

#include "db/SampleDatabase.h"
#include "db/TableChecksum.h"
#include "preparation/InterimTable.h"

namespace brindle::preparation::testing {
namespace {

class HostTablesUnchangedTest : public PreparationTest {
protected:
    HostTablesUnchangedTest() {
        // The sample database creates the schema itself.
        for (const char* table : {"Taxon", "Taxon_Version", "Taxon_List_Item", "Index_Taxon_Name", "Sample",
                                  "Taxon_Occurrence", "Taxon_Determination", "Taxon_Occurrence_Data",
                                  "Sample_Data"})
            connection.execute(std::string("DROP TABLE ") + table);
        db::fillSampleDatabase(connection, {.occurrences = 3000, .seed = 7});
        connection.execute("INSERT INTO [#Report_Output] SELECT Taxon_Occurrence_Key FROM Taxon_Occurrence");
        before = db::hostTableChecksums(connection);
    }

    // One run; what it raises is part of what is tested.
    void run(const std::string& target, int mode, int nonGerman, int german, int conflicts, int synonyms) {
        SimpleRunContext one(connection, ui, addin.path().string() + "/", context.registry());
        one.setTargetGridSystem(target);
        auto& options = one.mutableOptions();
        options.outputMode = mode;
        options.nonGermanGridConversion = nonGerman;
        options.germanGridConversions = german;
        options.discardQYX = options.discardQQQ = german == 1;
        options.resolveConflicts = conflicts;
        options.synonymHandling = synonyms;
        BuildInterimTable(one, [](RunContext&) { return std::make_unique<GraticuleConverter>(); });
    }

    std::map<std::string, std::uint64_t> before;
};

TEST_F(HostTablesUnchangedTest, RunsInEveryModeLeaveTheHostTablesAsTheyWere) {
    int n = 0;
    for (const char* target : {"MTB", "MTBQ", "MTBQQ", "MTBQQQ", "MTBQYX"}) {
        ++n;
        setUseRecommendedNames(n % 2 == 0);
        run(target, 0, 0, 0, 0, n % 2);
        EXPECT_GT(rows("SELECT COUNT(*) FROM [#interim]").front(), "0");
        for (int nonGerman : {0, 1})
            for (int german : {0, 1}) {
                run(target, 1, nonGerman, german, (nonGerman + german) % 2, german);
                EXPECT_NE(rows("SELECT COUNT(*) FROM [#output]").front(), "0") << target;
            }
        EXPECT_EQ(db::hostTableChecksums(connection), before) << target;
    }
}

TEST_F(HostTablesUnchangedTest, AFailedAndACancelledRunLeaveTheHostTablesAsTheyWere) {
    writeFile(addin.path() / "Brindle" / "processing4.sql", "DELETE FROM [#cells];\nSELECT * FROM nowhere;\n");
    EXPECT_THROW(run("MTBQQ", 1, 0, 0, 0, 0), db::DatabaseError);
    EXPECT_EQ(db::hostTableChecksums(connection), before);

    SimpleRunContext cancelled(connection, ui, addin.path().string() + "/", context.registry());
    cancelled.setTargetGridSystem("MTBQQQ");
    ui.onPump = [&cancelled](int) { cancelled.requestCancel(); };
    BuildInterimTable(cancelled, [](RunContext&) { return std::make_unique<GraticuleConverter>(); });
    EXPECT_TRUE(cancelled.cancelRequested());
    EXPECT_EQ(db::hostTableChecksums(connection), before);
}

}  // namespace
}  // namespace brindle::preparation::testing
