// The command-line tool as its own host: records database, report table, registry defaults.
#include "db/Connection.h"
#include "db/RecordsReport.h"
#include "db/TableChecksum.h"
#include "platform/AddinFolder.h"
#include "platform/Registry.h"
#include "platform/RecordingFeedback.h"
#include "sample/SampleDatabase.h"
#include "spatial/GeoDll32.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace brindle::cli {
namespace {

using platform::kHostMachineKey;
using platform::kHostUserSettingsKey;

// The sample database is costly enough to be written once for the suite, with 1500 occurrences,
// and shared by its tests. Each test opens a connection of its own in SetUp, fills the report
// table through it and reads the table back over the same connection. The fixture object, and the
// connection with it, is gone before TearDownTestSuite removes the folder.
class HostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<brindle_test::ScratchFolder>();
        platform::RecordingFeedback ui;
        spatial::GeodeticBinding library(BRINDLE_ADDIN_DIR, ui);
        sample::writeSampleDatabase(*folder / "records.db", {1500, 11}, library);
    }
    static void TearDownTestSuite() { folder.reset(); }
    void SetUp() override { connection = db::openRecordsDatabase(*folder / "records.db"); }

    // Takes the first field of the first row, so the statement has to give one row that begins
    // with a number, as SELECT COUNT(*) does.
    long count(const std::string& sql) { return static_cast<long>(connection->query(sql).field(0).asInteger()); }

    static std::unique_ptr<brindle_test::ScratchFolder> folder;
    std::unique_ptr<db::Connection> connection;
};
std::unique_ptr<brindle_test::ScratchFolder> HostTest::folder;

// The plain count shows that no occurrence is missing. The join shows that the keys are real ones,
// since a row whose key matched nothing would drop out and leave fewer than 1500.
TEST_F(HostTest, ReportAllHoldsEveryTaxonOccurrenceByItsKey) {
    db::fillReportOutputAll(*connection);
    ASSERT_TRUE(connection->tableExists("#Report_Output"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM [#Report_Output]"), 1500);
    EXPECT_EQ(count("SELECT COUNT(*) FROM [#Report_Output] r JOIN Taxon_Occurrence o "
                    "ON o.Taxon_Occurrence_Key = r.Taxon_Occurrence_Key"),
              1500);
    // The wizard's probe for report kind 1 succeeds; the one for kind 0 fails.
    EXPECT_NO_THROW(connection->query("SELECT Taxon_Occurrence_Key FROM [#Report_Output] LIMIT 1"));
    EXPECT_THROW(connection->query("SELECT Occurrence_Key, Type FROM [#Report_Output] LIMIT 1"), db::DatabaseError);
}

TEST_F(HostTest, AReportQueryOfEitherKindLeavesItsRowsAndColumns) {
    // One statement may span lines and end in a semicolon. Only a second statement after the
    // semicolon is refused, as the test of writing queries shows.
    db::fillReportOutputFromQuery(*connection,
                              "SELECT Taxon_Occurrence_Key AS Occurrence_Key, 'T' AS Type FROM Taxon_Occurrence "
                              "WHERE Sample_Key < 'BRNDLSA000000064'\n"
                              "UNION ALL SELECT Sample_Key, 'S' FROM Sample WHERE Sample_Key < 'BRNDLSA00000000A';");
    {
        // The block ends the row set before the report is replaced further down. SQLite does not
        // drop a table that a running statement still reads.
        db::RowSet rows = connection->query("SELECT * FROM [#Report_Output]");
        ASSERT_EQ(rows.fieldCount(), 2);
        EXPECT_EQ(rows.fieldName(0), "Occurrence_Key");
        EXPECT_EQ(rows.fieldName(1), "Type");
    }
    // Keys compare as text and letters sort after digits, so a bound ending in A admits the sample
    // keys whose last place is still a digit, nine of them here.
    EXPECT_EQ(count("SELECT COUNT(*) FROM [#Report_Output] WHERE Type = 'S'"), 9);
    EXPECT_EQ(count("SELECT COUNT(*) FROM [#Report_Output] WHERE Type = 'T'"),
              count("SELECT COUNT(*) FROM Taxon_Occurrence WHERE Sample_Key < 'BRNDLSA000000064'"));

    // A second report replaces the first.
    db::fillReportOutputFromQuery(*connection, "SELECT Taxon_Occurrence_Key FROM Taxon_Occurrence LIMIT 7");
    EXPECT_EQ(count("SELECT COUNT(*) FROM [#Report_Output]"), 7);
    // The second query has one column, so Type must be gone: the columns are replaced along with
    // the rows.
    EXPECT_THROW(connection->query("SELECT Type FROM [#Report_Output]"), db::DatabaseError);
}

TEST_F(HostTest, AReportQueryThatWouldWriteIsRefusedAndNothingChanges) {
    // An earlier report has to be there first, or the count at the end could not show that a
    // refused query leaves it alone.
    db::fillReportOutputAll(*connection);
    const auto before = db::hostTableChecksums(*connection);
    // Four ways to write: a plain one, one behind a harmless SELECT, one against the report table
    // itself, and an UPDATE that returns rows as a SELECT does, so that giving rows is not enough
    // to pass.
    for (const char* sql :
         {"DELETE FROM Sample", "SELECT Taxon_Occurrence_Key FROM Taxon_Occurrence; DELETE FROM Sample",
          "DROP TABLE [#Report_Output]", "UPDATE Sample SET Lat = 0 RETURNING Sample_Key"}) {
        EXPECT_THROW(db::fillReportOutputFromQuery(*connection, sql), db::DatabaseError) << sql;
    }
    EXPECT_EQ(db::hostTableChecksums(*connection), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM [#Report_Output]"), 1500);  // the earlier report stays
}

TEST_F(HostTest, TheRecordsDatabaseIsNeverWritten) {
    EXPECT_THROW(connection->execute("DELETE FROM Sample"), db::DatabaseError);
    // A plain SQLite open creates a file that is not there, so the test also looks at the disk
    // after the exception.
    EXPECT_THROW(db::openRecordsDatabase(*folder / "missing.db"), db::DatabaseError);
    EXPECT_FALSE(std::filesystem::exists(*folder / "missing.db"));
}

class HostRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time from sharing a registry
        // file.
        file = std::filesystem::path(BRINDLE_BINARY_DIR) / "test-output" /
               ("db-host-registry-" + std::to_string(getpid()) + ".reg");
        // Every test starts without the file, even after an earlier test that saved one under the
        // same name; removing an absent file is no error.
        std::filesystem::remove(file);
    }
    std::filesystem::path file;
};

TEST_F(HostRegistryTest, AFreshMachineGetsTheBuiltAddinFolderAndPreferredNames) {
    const platform::Registry registry = platform::hostRegistry(platform::Registry(file));
    const std::string built = platform::builtAddinFolder().string() + "/";
    EXPECT_EQ(registry.readString(kHostMachineKey, "Addin Path"), built);
    EXPECT_EQ(registry.readString(kHostUserSettingsKey, "Addin Path"), built);
    EXPECT_EQ(registry.readDword(kHostUserSettingsKey, "Use Recommended Taxon Names"), 0u);
    EXPECT_FALSE(std::filesystem::exists(file));  // defaults stay in memory
}

TEST_F(HostRegistryTest, ValuesOfTheRegistryFileWin) {
    platform::Registry stored(file);
    stored.writeString(kHostMachineKey, "Addin Path", "/opt/recorder/addins/");
    stored.writeString(kHostUserSettingsKey, "Addin Path", "");
    stored.writeDword(kHostUserSettingsKey, "Use Recommended Taxon Names", 1);
    // The registry below is read anew from the file, so without this save it would see none of the
    // three values.
    stored.save();
    const platform::Registry registry = platform::hostRegistry(platform::Registry(file));
    EXPECT_EQ(registry.readString(kHostMachineKey, "Addin Path"), "/opt/recorder/addins/");
    // An empty value is no folder: the default takes its place.
    EXPECT_EQ(registry.readString(kHostUserSettingsKey, "Addin Path"), platform::builtAddinFolder().string() + "/");
    EXPECT_EQ(registry.readDword(kHostUserSettingsKey, "Use Recommended Taxon Names"), 1u);
}

TEST_F(HostRegistryTest, TheAddinPathFlagNamesBothFolders) {
    platform::Registry stored(file);
    stored.writeString(kHostMachineKey, "Addin Path", "/opt/recorder/addins/");
    // The registry is handed over directly, so nothing needs saving. The flag beats the stored
    // machine folder, fills the user folder that was never stored, and gains the closing slash
    // that it was given without.
    const platform::Registry registry = platform::hostRegistry(stored, "/srv/brindle/addin");
    EXPECT_EQ(registry.readString(kHostMachineKey, "Addin Path"), "/srv/brindle/addin/");
    EXPECT_EQ(registry.readString(kHostUserSettingsKey, "Addin Path"), "/srv/brindle/addin/");
}

}  // namespace
}  // namespace brindle::cli
