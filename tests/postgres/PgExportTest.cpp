// Whole exports from a PostgreSQL server against the same from SQLite: the
// same sample (same seed) gives the same files, byte for byte, for every
// format, mode and grid; runs at once against one database do not meet; the
// host tables are only read, by a role that may do no more.
#include "db/PgConnection.h"
#include "db/SqliteConnection.h"
#include "db/TableChecksum.h"
#include "postgres/PgServer.h"
#include "support/RunCommand.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <future>
#include <map>
#include <regex>
#include <vector>

namespace brindle_test {
namespace {

namespace fs = std::filesystem;
using brindle::db::PgConnection;

// The exports run as processes of their own through the shell, so the tests judge them by exit
// status, printed output and written files alone.
const std::string kBrindle = std::string(BRINDLE_BINARY_DIR) + "/bin/brindle";
// Enough for four parts of a run.
constexpr int kOccurrences = 4000;
// Both databases are generated from this seed and the same number of occurrences; a difference in
// either would make every comparison between them meaningless.
constexpr int kSeed = 7;

// Every file of a folder by its name below it; dBase files without their date
// of writing, a GeoPackage as GDAL reads it.
std::map<std::string, std::string> filesOf(const fs::path& folder) {
    // Keys are paths relative to the folder, such as "out/atlas.csv", so results from different
    // folders can still be compared by name.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = fs::relative(entry.path(), folder).string();
        std::string bytes = readBytes(entry.path());
        const std::string extension = entry.path().extension().string();
        // Bytes 1 to 3 of a dBase header hold the date of the last update, so two runs on either
        // side of midnight would differ there. The size check keeps the replacement inside the
        // string for a truncated file.
        if ((extension == ".dbf" || extension == ".DBF") && bytes.size() > 4) bytes.replace(1, 3, 3, '\0');
        if (extension == ".gpkg") {
            // A GeoPackage is an SQLite database whose raw bytes can differ while its content is
            // the same, so the listing of all layers and features stands in for them.
            const CommandResult read = runCommand(std::string(BRINDLE_OGRINFO) + " -ro -al " + shellQuote(entry.path().string()));
            bytes = read.output;
            // The listing names the file by its path, which is cut out so that the folder does not
            // count as a difference. Searching from the start each time still ends, since "FILE"
            // never brings the path back.
            for (auto at = bytes.find(entry.path().string()); at != std::string::npos; at = bytes.find(entry.path().string()))
                bytes.replace(at, entry.path().string().size(), "FILE");
        }
        if (extension == ".zip") {
            // A Darwin Core Archive by its entries, eml.xml without the time the run was made.
            const std::string archive = shellQuote(entry.path().string());
            // The bare list of names comes first, so an entry that is added, lost or moved shows
            // up even though only the three entries below are compared by content.
            bytes = runCommand("unzip -Z1 " + archive).output;
            for (const char* inside : {"meta.xml", "eml.xml", "occurrence.txt"}) {
                const std::string text = runCommand("unzip -p " + archive + " " + inside).output;
                // A date such as 2024-05-01, with or without T12:30:00Z after it, becomes "time".
                // Any other run of ten digits and hyphens in eml.xml is replaced as well, and so
                // is not compared.
                bytes += std::string(inside) == "eml.xml"
                             ? std::regex_replace(text, std::regex("[0-9-]{10}(T[0-9:]{8}Z)?"), "time")
                             : text;
            }
        }
        files[name] = std::move(bytes);
    }
    return files;
}

// Holds one sample for the whole suite, once as an SQLite file and once on the server, and the
// helpers that export from both and compare. A test names a format and arguments; expectSameFiles
// runs exportFiles for each database, which starts the program through run and reads the results
// back with filesOf. Tests that need other rows take their own pair of databases from
// changedSample, so the shared sample stays as it was made.
class PgExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // With no server nothing is prepared and scratch_ stays null. The helpers dereference it,
        // so tests depend on the check in SetUp coming before them.
        if (!PgServer::instance()->missing().empty()) return;
        // The folder has to exist before the first call of run, which takes the home directory
        // from it.
        scratch_ = std::make_unique<ScratchFolder>();
        sqlite_ = (scratch_->path() / "records.db").string();
        PgServer& server = *PgServer::instance();
        server.createDatabase("records");
        // One string serves both commands, so the two samples cannot drift apart in size or seed.
        const std::string size = " --occurrences " + std::to_string(kOccurrences) + " --seed " + std::to_string(kSeed);
        const CommandResult file = run(kBrindle + " sample-db --out " + shellQuote(sqlite_) + size);
        ASSERT_EQ(file.status, 0) << file.output;
        const CommandResult onServer = run(kBrindle + " sample-db --out " + shellQuote(server.uri("records")) + size);
        ASSERT_EQ(onServer.status, 0) << onServer.output;
        // Comes after the sample is written: in PostgreSQL a grant on tables reaches only those
        // that exist at that moment.
        server.grantReading("records");
        // Exports read as a role that may only read the host tables and make temporary ones.
        reader_ = server.uri("records", "reader");
    }
    // Releases the folder at the end of the suite instead of at program exit; resetting is
    // harmless when the setup returned early and the pointer is null.
    static void TearDownTestSuite() { scratch_.reset(); }
    void SetUp() override { REQUIRE_PG_SERVER(); }

    // A shell command with its own home, so no user's settings or registry take part.
    static CommandResult run(const std::string& command) {
        const std::string home = scratch_->path().string();
        // LC_ALL overrides the other locale settings and LANGUAGE is emptied, so messages that
        // tests search for do not change with the user's language. Assignments put in front like
        // this hold for one simple command only, so the argument should not be a pipeline or a
        // list.
        return runCommand("HOME=" + shellQuote(home) + " XDG_DATA_HOME=" + shellQuote(home + "/data") +
                          " XDG_CONFIG_HOME=" + shellQuote(home + "/config") + " LANGUAGE= LC_ALL=C.UTF-8 " + command);
    }

    // The files one export writes into folder (which it creates), with the excluded occurrences.
    static std::map<std::string, std::string> exportFiles(const std::string& database, const fs::path& folder,
                                                          const std::string& format, const std::string& arguments) {
        // Comparisons use the same folder for one export after the other. Clearing it keeps files
        // of the first run from being taken for output of the second.
        fs::remove_all(folder);
        fs::create_directories(folder / "out");
        // These formats are given a folder as their target, the others a single file: "csv" writes
        // to out/atlas.csv, "dwca" to out/atlas.zip, and "dbf" to out itself.
        const bool intoFolder = format == "dbf" || format == "svg" || format == "png";
        const std::string extension = format == "dwca" ? "zip" : format;
        const fs::path out = intoFolder ? folder / "out" : folder / "out" / ("atlas." + extension);
        const CommandResult result =
            run(kBrindle + " export --database " + shellQuote(database) + " --format " + format + " --out " +
                shellQuote(out.string()) + " --excluded " + shellQuote((folder / "excluded.csv").string()) + " " +
                arguments);
        // An ASSERT cannot be used in a function that returns a value, so after a failed export
        // the files found so far are still returned and the caller must cope with gaps.
        EXPECT_EQ(result.status, 0) << arguments << "\n" << result.output;
        // Reads the outer folder, not just out, so that excluded.csv is part of the comparison.
        return filesOf(folder);
    }

    // Exports the same into the same place from SQLite and from the server.
    static void expectSameFiles(const std::string& format, const std::string& arguments) {
        // The braces build the two pairs, which selects the overload below.
        expectSameFiles(format, {sqlite_, arguments}, {reader_, arguments});
    }
    // The same from two databases, each with arguments of its own.
    static void expectSameFiles(const std::string& format, const std::pair<std::string, std::string>& first,
                                const std::pair<std::string, std::string>& second) {
        const std::string arguments = first.second + " | " + second.second;
        // Both exports write to the same path in turn, so a path recorded in an output file is
        // equal on both sides. The first result is already in memory when the second run clears
        // the folder.
        const fs::path folder = scratch_->path() / "export";
        const auto fromFile = exportFiles(first.first, folder, format, first.second);
        const auto fromServer = exportFiles(second.first, folder, format, second.second);
        // Two empty results would otherwise agree and let the test pass without having compared
        // anything.
        ASSERT_FALSE(fromFile.empty());
        // Equal counts, together with finding each name in the loop below, mean that neither side
        // has a file the other lacks.
        EXPECT_EQ(fromServer.size(), fromFile.size()) << format << " " << arguments;
        for (const auto& [name, bytes] : fromFile) {
            const auto found = fromServer.find(name);
            ASSERT_NE(found, fromServer.end()) << name << " missing: " << format << " " << arguments;
            // Compared inside EXPECT_TRUE because EXPECT_EQ would print both contents in full on a
            // difference.
            EXPECT_TRUE(found->second == bytes) << name << " differs: " << format << " " << arguments;
        }
    }

    // The sample as a file and on the server (a database of that name), both
    // changed by the same statements; the server's as the reading role's URI.
    static std::pair<std::string, std::string> changedSample(const std::string& name,
                                                             const std::vector<std::string>& changes) {
        const std::string file = (scratch_->path() / (name + ".db")).string();
        // Works on a copy, since other tests still compare against the shared file.
        fs::copy_file(sqlite_, file, fs::copy_options::overwrite_existing);
        {
            // The inner block closes the connection before any export opens the file.
            const auto connection = brindle::db::SqliteConnection::open(file, brindle::db::OpenMode::ReadWrite);
            for (const auto& change : changes) connection->execute(change);
        }
        PgServer& server = *PgServer::instance();
        server.createDatabase(name);
        // The server's sample is generated again, not copied, so count and seed must match those
        // of SetUpTestSuite or the pair would differ before any change.
        const CommandResult onServer = run(kBrindle + " sample-db --out " + shellQuote(server.uri(name)) +
                                           " --occurrences " + std::to_string(kOccurrences) + " --seed " +
                                           std::to_string(kSeed));
        EXPECT_EQ(onServer.status, 0) << onServer.output;
        {
            // Uses the URI without a role, because the reading role may not change the host
            // tables.
            const auto connection = PgConnection::open(server.uri(name));
            for (const auto& change : changes) connection->execute(change);
        }
        server.grantReading(name);
        return {file, server.uri(name, "reader")};
    }

    // These are static because GoogleTest creates a new fixture object for each test, while the
    // sample is built once and the static helpers need it too.
    static std::unique_ptr<ScratchFolder> scratch_;
    static std::string sqlite_;
    static std::string reader_;
};
std::unique_ptr<ScratchFolder> PgExportTest::scratch_;
std::string PgExportTest::sqlite_;
std::string PgExportTest::reader_;

TEST_F(PgExportTest, TheSampleOnTheServerHoldsTheRowsOfTheSampleFile) {
    const auto file = brindle::db::SqliteConnection::open(sqlite_, brindle::db::OpenMode::ReadOnly);
    const auto server = PgConnection::open(PgServer::instance()->uri("records"));
    // The sums are compared across engines, so a host table whose content differs between the file
    // and the server fails here, before any export is looked at.
    const auto sums = brindle::db::hostTableChecksums(*file);
    EXPECT_EQ(brindle::db::hostTableChecksums(*server), sums);
    // Matching checksums alone would also hold for two equally empty databases; the count rules
    // that out.
    EXPECT_EQ(server->query("SELECT COUNT(*) FROM Taxon_Occurrence").field(0).asInteger(), kOccurrences);
    // A second sample would mix with the first.
    const CommandResult again = run(kBrindle + " sample-db --out " + shellQuote(PgServer::instance()->uri("records")));
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.output.find("already holds the table Taxon"), std::string::npos) << again.output;
}

TEST_F(PgExportTest, EveryFormatModeAndGridGivesTheFilesOfSqlite) {
    // Six formats, two modes and five grids make 60 combinations, each exported twice.
    for (const char* format : {"dbf", "csv", "shp", "gpkg", "geojson", "dwca"})
        for (const char* mode : {"finest", "aggregated"})
            for (const char* grid : {"MTB", "MTBQ", "MTBQQ", "MTBQQQ", "MTBQYX"})
                expectSameFiles(format, std::string("--mode ") + mode + " --grid " + grid);
}

// The server's sessions prepare the parts of a run side by side.
TEST_F(PgExportTest, EveryFormatModeAndGridIsTheSameWithOneJobAndWithFour) {
    for (const char* format : {"dbf", "csv", "shp", "gpkg", "geojson", "dwca"})
        for (const char* mode : {"finest", "aggregated"})
            for (const char* grid : {"MTB", "MTBQ", "MTBQQ", "MTBQQQ", "MTBQYX"}) {
                const std::string arguments = std::string("--mode ") + mode + " --grid " + grid;
                // Both sides read from the server, so only the number of jobs differs; agreement
                // with SQLite is the matter of the test before.
                expectSameFiles(format, {reader_, arguments + " --jobs 1"}, {reader_, arguments + " --jobs 4"});
            }
}

// The maps read the squares through statements of their own.
TEST_F(PgExportTest, TheMapsOfEachModeAreTheMapsOfSqlite) {
    for (const char* mode : {"finest", "aggregated"}) expectSameFiles("svg", std::string("--mode ") + mode + " --grid MTBQ");
}

TEST_F(PgExportTest, EveryChoiceOfThePreparationGivesTheFilesOfSqlite) {
    // Each string goes to the shell as it stands. The regions are quoted because a bare semicolon
    // would end the command, and the SQL is in double quotes because it contains single ones.
    for (const char* choices : {
             "--mode aggregated --grid MTBQQQ --synonyms preferred --non-german discard --german discard "
             "--conflicts keep",
             "--mode aggregated --grid MTBQYX --discard-qqq --region '3920;4021;5007'",
             "--mode aggregated --grid MTBQQ --discard-qyx --synonyms distinct --conflicts discard",
             "--mode finest --grid MTBQQQ --synonyms preferred --region '3920;3921'",
             "--mode finest --grid MTBQYX --non-german convert --discard-qqq",
             "--mode aggregated --grid MTBQ --report-sql \"SELECT Taxon_Occurrence_Key FROM Taxon_Occurrence "
             "WHERE Taxon_Occurrence_Key LIKE '%3'\"",
         })
        expectSameFiles("csv", choices);
}

TEST_F(PgExportTest, FourExportsAtOnceGetTheSameFilesAndLeaveTheHostTablesAsTheyWere) {
    const auto server = PgConnection::open(PgServer::instance()->uri("records"));
    // Taken before the runs start and compared after the last one has ended, so a change made by
    // any of them would show.
    const auto before = brindle::db::hostTableChecksums(*server);
    const std::string arguments = "--mode aggregated --grid MTBQQQ";
    const fs::path root = scratch_->path() / "together";
    std::vector<std::future<std::map<std::string, std::string>>> runs;
    for (int i = 0; i < 4; ++i)
        runs.push_back(std::async(std::launch::async, [&, i] {
            // Each run needs a folder of its own, since exportFiles deletes its folder first. The
            // launch policy async forces separate threads; the default could defer the runs to
            // get() and carry them out one by one. The index is captured by value because the loop
            // goes on changing it.
            return exportFiles(reader_, root / std::to_string(i), "csv", arguments);
        }));
    std::vector<std::map<std::string, std::string>> files;
    // Waits for every run, so nothing is still exporting when the single run and the final
    // checksums follow.
    for (auto& run : runs) files.push_back(run.get());
    const auto alone = exportFiles(sqlite_, scratch_->path() / "alone", "csv", arguments);
    for (auto& each : files) {
        // The settings copy names the run's own folder.
        each.erase("out/atlas.csv.settings.ini");
        // Checked first because at() throws on a missing name.
        ASSERT_EQ(each.count("out/atlas.csv"), 1u);
        EXPECT_TRUE(each.at("out/atlas.csv") == alone.at("out/atlas.csv"));
        EXPECT_TRUE(each.at("excluded.csv") == alone.at("excluded.csv"));
    }
    EXPECT_EQ(brindle::db::hostTableChecksums(*server), before);
}

TEST_F(PgExportTest, AReaderWithoutTheTemporaryRightIsToldWhatItLacks) {
    // Calls run directly, as exportFiles would report the expected exit status of 1 as a failure.
    const CommandResult refused = run(kBrindle + " export --database " +
                                      shellQuote(PgServer::instance()->uri("records", "notemp")) +
                                      " --format csv --mode finest --grid MTB --out " +
                                      shellQuote((scratch_->path() / "refused.csv").string()));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("may not create temporary tables (it needs the TEMPORARY privilege"),
              std::string::npos)
        << refused.output;
}

// Two preferred determinations of one taxon are one record, two of different
// taxa leave their occurrence out; a report that names an occurrence twice
// names it once. The same on the server as in the file.
TEST_F(PgExportTest, RepeatedAndDifferingRowsGiveTheFilesOfSqlite) {
    // The first statement doubles preferred determinations whose key ends in 1, under a new key:
    // "ABC1" gives "SBC1" with the same taxon. The second gives those ending in 2 a rival with
    // another taxon, "ABC2" becoming "DBC2". The endings differ, so the second never picks up rows
    // of the first. Values are matched by position, so they must follow the column order of the
    // table.
    const auto [file, server] = changedSample(
        "repeated",
        {"INSERT INTO Taxon_Determination SELECT 'S' || substr(Taxon_Determination_Key, 2), Taxon_List_Item_Key, "
         "Taxon_Occurrence_Key, 1, Vague_Date_Start, Vague_Date_End, Vague_Date_Type FROM Taxon_Determination "
         "WHERE Preferred = 1 AND Taxon_Determination_Key LIKE '%1'",
         "INSERT INTO Taxon_Determination SELECT 'D' || substr(Taxon_Determination_Key, 2), 'NOSUCHTAXON00000', "
         "Taxon_Occurrence_Key, 1, Vague_Date_Start, Vague_Date_End, Vague_Date_Type FROM Taxon_Determination "
         "WHERE Preferred = 1 AND Taxon_Determination_Key LIKE '%2'"});
    // UNION ALL keeps duplicates, so every occurrence is listed once and those whose key ends in 3
    // twice; a plain UNION would remove the very case under test.
    const std::string report = "--report-sql " + shellQuote("SELECT Taxon_Occurrence_Key FROM Taxon_Occurrence UNION ALL "
                                                            "SELECT Taxon_Occurrence_Key FROM Taxon_Occurrence "
                                                            "WHERE Taxon_Occurrence_Key LIKE '%3'");
    for (const char* mode : {"--mode finest --grid MTBQQQ ", "--mode aggregated --grid MTBQ "}) {
        const fs::path folder = scratch_->path() / "repeated";
        const auto fromFile = exportFiles(file, folder, "csv", mode + report);
        const auto fromServer = exportFiles(server, folder, "csv", mode + report);
        ASSERT_EQ(fromFile.count("excluded.csv"), 1u);
        // Shows that the conflicting rows really took effect; otherwise both sides could agree
        // without the case ever arising.
        EXPECT_NE(fromFile.at("excluded.csv").find("differing rows of its key"), std::string::npos);
        for (const char* name : {"out/atlas.csv", "excluded.csv"})
            EXPECT_TRUE(fromServer.at(name) == fromFile.at(name)) << name << " differs: " << mode;
    }
}

// The host compares system codes without letter case and trailing blanks;
// one spelt otherwise once broke every aggregated MTBQQQ export.
TEST_F(PgExportTest, GermanSystemCodesInAnySpellingGiveTheFilesOfSqlite) {
    // The three updates touch keys with different endings, so none undoes another: 'qqq' differs
    // in case, 'QQQ ' in a trailing blank, 'qYx' in mixed case.
    const auto [file, server] = changedSample(
        "spellings", {"UPDATE Sample SET Spatial_Ref_System = 'qqq' WHERE Spatial_Ref_System = 'QQQ' AND "
                      "Sample_Key LIKE '%1'",
                      "UPDATE Sample SET Spatial_Ref_System = 'QQQ ' WHERE Spatial_Ref_System = 'QQQ' AND "
                      "Sample_Key LIKE '%2'",
                      "UPDATE Sample SET Spatial_Ref_System = 'qYx' WHERE Spatial_Ref_System = 'QYX' AND "
                      "Sample_Key LIKE '%3'"});
    const auto changed = brindle::db::SqliteConnection::open(file, brindle::db::OpenMode::ReadOnly);
    // More than 2 means that all three spellings are present, so the exports below do meet each of
    // them.
    ASSERT_GT(changed->query("SELECT COUNT(DISTINCT Spatial_Ref_System) FROM Sample WHERE Spatial_Ref_System IN "
                             "('qqq', 'QQQ ', 'qYx')")
                  .field(0)
                  .asInteger(),
              2);
    for (const char* mode : {"--mode finest --grid MTBQQQ", "--mode aggregated --grid MTBQQQ",
                             "--mode aggregated --grid MTBQYX"}) {
        const fs::path folder = scratch_->path() / "spellings";
        const auto fromFile = exportFiles(file, folder, "csv", mode);
        const auto fromServer = exportFiles(server, folder, "csv", mode);
        ASSERT_EQ(fromFile.count("out/atlas.csv"), 1u) << mode;
        const std::string& rows = fromFile.at("out/atlas.csv");
        // The quotes are part of the search, so a whole field is meant. Only the file's rows are
        // searched; the comparison below carries the result over to the server.
        for (const char* odd : {"\"qqq\"", "\"QQQ \"", "\"qYx\""}) EXPECT_EQ(rows.find(odd), std::string::npos) << mode;
        for (const char* name : {"out/atlas.csv", "excluded.csv"})
            EXPECT_TRUE(fromServer.at(name) == fromFile.at(name)) << name << " differs: " << mode;
    }
}

// The writers of numbers read each centre's text themselves: SQLite's own
// cast of "14.8897186113319" and "48.4865452851373", the centres of these two
// squares, misses the nearest double by a bit, and the server's does not.
TEST_F(PgExportTest, TheCentresOfEverySquareAreTheSameNumbersFromBothEngines) {
    // Every sample whose key ends in 1 or 2 is moved to one of the two squares, which ensures that
    // both occur in the data.
    const auto [file, server] =
        changedSample("centres", {"UPDATE Sample SET Spatial_Ref = '4755334', Spatial_Ref_System = 'QYX' "
                                  "WHERE Sample_Key LIKE '%1'",
                                  "UPDATE Sample SET Spatial_Ref = '7535221', Spatial_Ref_System = 'QQQ' "
                                  "WHERE Sample_Key LIKE '%2'"});
    // Each grid is paired with the centre coordinate that must turn up in its export.
    for (const auto& [grid, centre] : {std::pair{"MTBQYX", "14.8897186113319"}, {"MTBQQ", "48.4865452851373"}})
        for (const char* format : {"csv", "shp", "gpkg", "geojson"}) {
            const std::string arguments = std::string("--mode aggregated --grid ") + grid;
            const fs::path folder = scratch_->path() / "centres";
            const auto fromFile = exportFiles(file, folder, format, arguments);
            const auto fromServer = exportFiles(server, folder, format, arguments);
            if (std::string(format) == "csv") {
                // Without this the files could agree while the number in question was never
                // written.
                ASSERT_NE(fromFile.at("out/atlas.csv").find(centre), std::string::npos) << grid;
            }
            // Stops the test on unequal counts, before the loop looks up names with at(), which
            // throws if one is missing.
            ASSERT_EQ(fromServer.size(), fromFile.size()) << format << " " << grid;
            for (const auto& [name, bytes] : fromFile)
                EXPECT_TRUE(fromServer.at(name) == bytes) << name << " differs: " << format << " " << grid;
        }
}

}  // namespace
}  // namespace brindle_test
