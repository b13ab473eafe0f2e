// brindle import onto a PostgreSQL server: the same rows as into a file, in
// one transaction, so a failed import leaves the database without host tables.
#include "db/PgConnection.h"
#include "db/SqliteConnection.h"
#include "db/TableChecksum.h"
#include "postgres/PgServer.h"
#include "support/RunCommand.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace brindle_test {
namespace {

// Runs the real brindle binary as a child process and judges it by its exit status, its printed
// text and the database it leaves. One test imports the same download into an SQLite file and into
// a PostgreSQL database and compares the two by table checksums; the other feeds in a broken CSV
// and looks for leftover tables. Both skip when there is no server, and each creates a database
// under a fixed name, so a new test needs a name of its own.
const std::string kBrindle = std::string(BRINDLE_BINARY_DIR) + "/bin/brindle";

// A simple CSV of rows of every kind of place, date and status.
const std::string kDownload =
    "occurrenceID\tscientificName\tvernacularName\tdecimalLatitude\tdecimalLongitude\tgeodeticDatum\t"
    "verbatimCoordinates\tverbatimCoordinateSystem\teventDate\testablishmentMeans\toccurrenceStatus\n"
    "1\tBellis perennis L.\tGänseblümchen\t52.03\t9.07\t\t\t\t2001-05-03\tnative\tpresent\n"
    "2\tBellis perennis L.\t\t52.03\t9.07\tDHDN\t\t\t2001\t\t\n"
    "3\tQuercus robur L.\tStiel-Eiche\t\t\t\t3920/4B5\tMTB\t2001-05/2001-07\tintroduced\t\n"
    "4\tTaraxacum officinale agg.\t\t\t\t\t4021-2\tTK25\t\t\t\n"
    "5\tQuercus robur L.\t\t52\t9\t\t\t\t2001\t\tabsent\n"
    // Longer than the host's columns: the server takes them cut to their widths.
    "6\tHieracium pilosella subsp. trichophorum var. longissimum-angustifolium Nägeli & Peter et al. ex "
    "Zahn emend. Gottschlich\tKleines Habichtskraut mit einem sehr langen deutschen Namen, der länger ist als "
    "hundert Zeichen, wirklich\t52\t9\t\t\t\t2001\t\t\n";

// HOME and XDG_CONFIG_HOME point into the scratch folder, so no settings of the user running the
// tests reach the import, and the fixed locale keeps the messages comparable. Error output is
// merged into standard output, so the tests can look for failure messages in one string.
CommandResult importInto(const std::string& from, const std::string& out, const ScratchFolder& home) {
    const std::string folder = home.path().string();
    return runCommand("HOME=" + shellQuote(folder) + " XDG_CONFIG_HOME=" + shellQuote(folder + "/config") +
                      " LANGUAGE= LC_ALL=C.UTF-8 " + kBrindle + " import --from " + shellQuote(from) + " --out " +
                      shellQuote(out) + " 2>&1");
}

TEST(PgImportTest, TheServerGetsTheRowsAFileGets) {
    REQUIRE_PG_SERVER();
    const ScratchFolder scratch;
    writeBytes(scratch / "download.csv", kDownload);
    PgServer& server = *PgServer::instance();
    server.createDatabase("imported");
    const CommandResult file = importInto((scratch / "download.csv").string(), (scratch / "imported.db").string(), scratch);
    ASSERT_EQ(file.status, 0) << file.output;
    const CommandResult onServer = importInto((scratch / "download.csv").string(), server.uri("imported"), scratch);
    ASSERT_EQ(onServer.status, 0) << onServer.output;
    // Both runs must print the same text but for the last line, which names the target. Starting
    // at size - 2 skips the final newline: with two lines of one letter each (size 4) the search
    // starts at 2 and finds index 1, so the first line is kept and the URI replaces the second.
    EXPECT_EQ(onServer.output, file.output.substr(0, file.output.rfind('\n', file.output.size() - 2) + 1) +
                                   server.uri("imported") + "\n");
    const auto sqlite = brindle::db::SqliteConnection::open(scratch / "imported.db", brindle::db::OpenMode::ReadOnly);
    const auto pg = brindle::db::PgConnection::open(server.uri("imported"));
    EXPECT_EQ(brindle::db::hostTableChecksums(*pg), brindle::db::hostTableChecksums(*sqlite));
    EXPECT_EQ(pg->query("SELECT COUNT(*) FROM Taxon_Occurrence").field(0).asInteger(), 5);
    EXPECT_EQ(pg->query("SELECT MAX(LENGTH(Item_Name)) FROM Taxon").field(0).asInteger(), 60);
    // LENGTH counts characters, not bytes, so an umlaut counts once: the sixth row's vernacular
    // name has 105 characters and arrives with 100.
    EXPECT_EQ(pg->query("SELECT MAX(LENGTH(Common_Name)) FROM Index_Taxon_Name").field(0).asInteger(), 100);

    // A second import would mix with the first.
    const CommandResult again = importInto((scratch / "download.csv").string(), server.uri("imported"), scratch);
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.output.find("already holds the table Taxon"), std::string::npos) << again.output;
}

TEST(PgImportTest, AFailedImportLeavesTheServerWithoutHostTables) {
    REQUIRE_PG_SERVER();
    const ScratchFolder scratch;
    // A good row comes before the unclosed quote, so the import has a row it could have stored by
    // the time it fails.
    writeBytes(scratch / "broken.csv", "scientificName,decimalLatitude,decimalLongitude\nA a,52,9\n\"A a,52,9\n");
    PgServer& server = *PgServer::instance();
    server.createDatabase("broken");
    const CommandResult failed = importInto((scratch / "broken.csv").string(), server.uri("broken"), scratch);
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.output.find("line 3: a quoted field is not closed"), std::string::npos) << failed.output;
    // Opened after the command has ended, so it sees only what was committed.
    const auto pg = brindle::db::PgConnection::open(server.uri("broken"));
    for (const char* table : {"Taxon", "Sample", "Taxon_Occurrence", "Taxon_Determination"})
        EXPECT_FALSE(pg->tableExists(table)) << table;
}

}  // namespace
}  // namespace brindle_test
