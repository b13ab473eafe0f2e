// `brindle export` on records and folders that hold what a file cannot, and on
// a machine without the BeTA2007 grid: each run either writes whole files that
// read back as they were meant, or fails with a message and writes nothing.
#include "support/IndependentReaders.h"
#include "support/ProjWithoutGrid.h"
#include "ToolFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using brindle_test::ToolResult;
using brindle_test::shellQuote;

class ExportInputTest : public brindle_test::ToolTest<300> {
protected:
    static ToolResult exportFrom(const fs::path& records, const std::string& arguments,
                                 const std::string& environment = {}) {
        return ToolTest::exportFrom(records, "--addin-path " BRINDLE_ADDIN_DIR " " + arguments, environment);
    }
};

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) files.push_back(entry.path());
    return files;
}

// Neither table says its code page, so a GIS showed "G?nsebl?mchen"; a .CPG beside each tells it.
TEST_F(ExportInputTest, EachDbaseTableHasItsCodePageBesideItAndAGisDecodesItsUmlauts) {
    const fs::path out = freshFolder("code-pages");
    const ToolResult done = exportFrom(database(), "--format dbf --mode finest --grid MTBQ --out " + shellQuote(out.string()));
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(brindle_test::readBytes(out / "DATA.CPG"), "1252");
    EXPECT_EQ(brindle_test::readBytes(out / "TAXA.CPG"), "850");
    const brindle_test::CommandResult taxa =
        brindle_test::runCommand(std::string(BRINDLE_OGRINFO) + " -ro -al " + shellQuote((out / "TAXA.DBF").string()));
    ASSERT_EQ(taxa.status, 0) << taxa.output;
    EXPECT_NE(taxa.output.find("= Gänseblümchen"), std::string::npos) << taxa.output.substr(0, 2000);
}

// GDAL read the aggregated CSV's MTBQ as a number, so 09164 became 9164.
// Under German regional settings too: the separator becomes a semicolon, the
// numbers keep their decimal point and stay numbers.
TEST_F(ExportInputTest, ACsvHasTheTypesOfItsColumnsBesideItForAGis) {
    for (const std::string locale : {"C.UTF-8", "de_DE.UTF-8"})
        for (const std::string mode : {"finest", "aggregated"}) {
            SCOPED_TRACE(locale + " " + mode);
            const fs::path csv = scratch() / ("typed-" + locale + "-" + mode + ".csv");
            const ToolResult done = exportFrom(
                database(), "--format csv --mode " + mode + " --grid MTBQ --out " + shellQuote(csv.string()),
                "LC_ALL=" + locale + " ");
            ASSERT_EQ(done.status, 0) << done.err;
            EXPECT_NE(done.out.find(fs::path(csv).replace_extension(".csvt").string() + "\n"), std::string::npos)
                << done.out;
            const auto rows = brindle_test::readCsv(csv, locale == "C.UTF-8" ? ',' : ';');
            ASSERT_GT(rows.size(), 1u);
            EXPECT_EQ(rows[0].substr(0, 10), "[\"TLI_KEY\"");
            EXPECT_TRUE(std::regex_search(rows[1], std::regex(R"("-?[0-9]+\.[0-9]+")"))) << rows[1];
            const brindle_test::CommandResult read =
                brindle_test::runCommand(std::string(BRINDLE_OGRINFO) + " -ro -so -al " + shellQuote(csv.string()));
            ASSERT_EQ(read.status, 0) << read.output;
            EXPECT_NE(read.output.find("MTBQ: String"), std::string::npos) << read.output;
            for (const char* number : mode == "finest" ? std::vector{"LAT: Real", "LONG: Real"}
                                                       : std::vector{"CENTER_X: Real", "CENTER_Y: Real"})
                EXPECT_NE(read.output.find(number), std::string::npos) << read.output;
        }
}

// The summary once said "6448 written to the files" of files that held 5853 squares.
TEST_F(ExportInputTest, AnAggregatedSummaryNamesTheSquaresTheFilesHold) {
    const fs::path csv = scratch() / "squares.csv";
    const ToolResult done =
        exportFrom(database(), "--format csv --mode aggregated --grid MTBQ --out " + shellQuote(csv.string()));
    ASSERT_EQ(done.status, 0) << done.err;
    const std::size_t squares = brindle_test::readCsv(csv, ',').size() - 1;
    EXPECT_NE(done.err.find(" written as " + std::to_string(squares) + " squares, "), std::string::npos) << done.err;
}

// The default leaves out every record given as latitude and longitude, which
// a user with GPS records does not recognise in the summary's words: the run
// says once how to keep them, and says nothing when it kept them.
TEST_F(ExportInputTest, ARunThatLeavesOutRecordsInOtherGridsSaysHowToKeepThem) {
    const fs::path csv = scratch() / "hint.csv";
    const ToolResult dropped =
        exportFrom(database(), "--format csv --mode aggregated --grid MTBQ --overwrite --out " + shellQuote(csv.string()));
    ASSERT_EQ(dropped.status, 0) << dropped.err;
    const std::regex discarded(R"(\n +([0-9]+)  a reference in a non-German grid, which the settings discard)");
    std::smatch count;
    ASSERT_TRUE(std::regex_search(dropped.err, count, discarded)) << dropped.err;
    const std::string hint = "To keep the " + count[1].str() +
                             " records given as latitude and longitude or in another grid, export with --non-german "
                             "convert (in the dialog: \"Convert non German grid system data into the target system\").\n";
    EXPECT_TRUE(dropped.err.ends_with(hint)) << dropped.err;
    EXPECT_EQ(dropped.err.find(hint), dropped.err.rfind(hint));

    const ToolResult kept = exportFrom(database(), "--format csv --mode aggregated --grid MTBQ --non-german convert "
                                                   "--overwrite --out " + shellQuote(csv.string()));
    ASSERT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(kept.err.find("To keep"), std::string::npos) << kept.err;
}

// GDAL and Cairo are loaded only by the runs that write with them, from
// modules of the add-in folder: without its module such a run fails naming
// it, and the other formats still write.
TEST_F(ExportInputTest, AFormatWhoseWriterModuleIsMissingFailsNamingItAndTheOthersStillWrite) {
    const fs::path addin = freshFolder("addin-without-gis");
    fs::copy(BRINDLE_ADDIN_DIR, addin, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::remove(addin / "libbrindle_gis.so");
    const std::string withAddin = "--addin-path " + shellQuote(addin.string()) + " --mode aggregated --grid MTBQ ";
    const fs::path gpkg = scratch() / "no-module.gpkg";
    const ToolResult failed =
        ToolTest::exportFrom(database(), withAddin + "--format gpkg --out " + shellQuote(gpkg.string()));
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("The writer module " + (addin / "libbrindle_gis.so").string() + " cannot be loaded ("),
              std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("It belongs to the add-in folder; install Brindle again."), std::string::npos);
    EXPECT_FALSE(fs::exists(gpkg));
    const fs::path csv = scratch() / "no-module.csv";
    EXPECT_EQ(ToolTest::exportFrom(database(), withAddin + "--format csv --out " + shellQuote(csv.string())).status, 0);
}

// An add-in folder without the maps' borders: the run names the file and what to do.
TEST_F(ExportInputTest, AMapRunWithoutItsBackgroundFailsNamingTheFileAndWritesNothing) {
    const fs::path addin = freshFolder("addin-without-maps");
    fs::copy(BRINDLE_ADDIN_DIR, addin, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::remove_all(addin / "maps");
    const fs::path pdf = scratch() / "no-background.pdf";
    const ToolResult done = ToolTest::exportFrom(database(), "--addin-path " + shellQuote(addin.string()) +
                                                                 " --format pdf --mode aggregated --grid MTBQ --out " +
                                                                 shellQuote(pdf.string()));
    EXPECT_EQ(done.status, 1);
    EXPECT_NE(done.err.find("The map background " + (addin / "maps" / "countries.geojson").string() +
                            " cannot be read. It belongs to the add-in folder; install Brindle again."),
              std::string::npos)
        << done.err;
    EXPECT_FALSE(fs::exists(pdf));
    const std::vector<fs::path> left = filesIn(scratch());
    EXPECT_TRUE(std::none_of(left.begin(), left.end(),
                             [](const fs::path& f) { return f.filename().string().starts_with(".brindle-"); }));
}

// A lone lead byte before the closing quote once took the quote with it, and
// the rest of the file shifted by a field.
TEST_F(ExportInputTest, AnIllFormedNameKeepsEveryRowOfTheCsvWhole) {
    const fs::path records =
        changedDatabase("ill-formed.db", "UPDATE Index_Taxon_Name SET Actual_Name = Actual_Name || CAST(X'C3' AS TEXT)");
    const fs::path csv = scratch_->path() / "ill-formed.csv";
    const ToolResult done = exportFrom(records, "--format csv --mode finest --grid MTBQ --out " + shellQuote(csv.string()));
    ASSERT_EQ(done.status, 0) << done.err;

    const std::vector<std::string> rows = brindle_test::readCsv(csv, ',');
    ASSERT_GT(rows.size(), 1u);
    // read_back.py prints rows as JSON arrays of strings, where '", "' only ever separates two.
    const auto fields = [](const std::string& row) {
        std::size_t count = 1;
        for (std::size_t at = row.find("\", \""); at != std::string::npos; at = row.find("\", \"", at + 1)) ++count;
        return count;
    };
    for (const std::string& row : rows) EXPECT_EQ(fields(row), fields(rows.front())) << row;
    EXPECT_NE(rows[1].find("?\""), std::string::npos) << "the name ends in the replacement: " << rows[1];
}

// GeoJSON and GeoPackage are UTF-8 through and through: the host's bytes that
// are none (a lone lead byte, an encoded surrogate) once went in as they were.
TEST_F(ExportInputTest, IllFormedTextOfTheHostIsWellFormedInTheUtf8Formats) {
    const fs::path records = changedDatabase(
        "ill-formed-utf8.db", "UPDATE Index_Taxon_Name SET Actual_Name = Actual_Name || CAST(X'C3' AS TEXT), "
                              "Common_Name = CAST(X'EDA080' AS TEXT) || 'x'");
    for (const char* format : {"geojson", "gpkg"}) {
        for (const char* mode : {"finest", "aggregated"}) {
            SCOPED_TRACE(std::string(format) + " " + mode);
            const fs::path file = scratch() / (std::string("ill-formed-") + mode + "." + format);
            const ToolResult done = exportFrom(records, std::string("--format ") + format + " --mode " + mode +
                                                            " --grid MTBQ --overwrite --out " + shellQuote(file.string()));
            ASSERT_EQ(done.status, 0) << done.err;
            // Python decodes strictly: any ill-formed byte fails the read.
            const std::string read =
                std::string(format) == "geojson"
                    ? "import json, sys\nf = json.load(open(sys.argv[1], encoding='utf-8'))['features']\n"
                      "print(f[0]['properties']['TAXNAME'])"
                    : "import sqlite3, sys\nc = sqlite3.connect(sys.argv[1])\n"
                      "t = [r[0] for r in c.execute(\"SELECT table_name FROM gpkg_contents\")][0]\n"
                      "rows = c.execute('SELECT TAXNAME, TAXNAME_D FROM \"%s\"' % t).fetchall()\nprint(rows[0][0])";
            const auto checked = brindle_test::runPython(read, {file.string()});
            EXPECT_EQ(checked.status, 0) << checked.output;
            EXPECT_NE(checked.output.find("?\n"), std::string::npos) << checked.output;
        }
    }
}

// The finest export used to complete and leave out every record that needed a
// transformation; an aggregated one needs the grid for every centre.
TEST_F(ExportInputTest, WithoutTheBeta2007GridAnExportFailsSaysWhatToInstallAndWritesNothing) {
    const brindle_test::ProjWithoutGrid proj;
    for (const char* mode : {"finest", "aggregated"}) {
        SCOPED_TRACE(mode);
        const brindle_test::ScratchFolder out;
        const ToolResult failed =
            exportFrom(database(), std::string("--format csv --grid MTBQ --mode ") + mode + " --out " +
                                       shellQuote((out / "atlas.csv").string()),
                       proj.environment());
        EXPECT_EQ(failed.status, 1);
        EXPECT_NE(failed.err.find("The transformation grid BETA2007.gsb is missing: install the package proj-data."),
                  std::string::npos)
            << failed.err;
        EXPECT_EQ(failed.err.find("Export complete"), std::string::npos) << failed.err;
        EXPECT_TRUE(filesIn(out).empty());
    }
}

// The settings copy is written after the data: its values are checked before
// the run begins, so a refused one leaves no file behind.
TEST_F(ExportInputTest, AnOutputFolderTheSettingsCopyCannotHoldIsRefusedBeforeAnythingIsWritten) {
    const struct {
        const char* folder;
        const char* why;
    } cases[] = {
        {"atlas\nrgGridSystem=4", "the settings file holds one value per line, and it holds a line break"},
        {"atlas\r", "the settings file holds one value per line, and it holds a line break"},
        {"Атлас", "the settings file is written in the code page WINDOWS-1252, which cannot hold the character 'А'"},
        {"atlas ", "it begins or ends with a blank, which reading the settings file drops"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const brindle_test::ScratchFolder parent;
        const fs::path folder = parent / c.folder;
        fs::create_directories(folder);
        for (const char* format : {"dbf", "csv"}) {
            const fs::path out = std::string(format) == "dbf" ? folder : folder / "atlas.csv";
            const ToolResult refused = exportFrom(
                database(), std::string("--format ") + format + " --mode finest --grid MTBQ --out " + shellQuote(out.string()));
            EXPECT_EQ(refused.status, 2) << format;
            EXPECT_NE(refused.err.find("The setting eOutputDir cannot be saved with the value '" + folder.string() +
                                          "': " + c.why),
                      std::string::npos)
                << refused.err;
            EXPECT_TRUE(filesIn(parent).size() == 1 && fs::is_empty(folder)) << format;
        }
    }
}

// Values a records database should not hold but may: a latitude that is a
// text or a blob, a longitude "NaN", a reference with a NUL, a German system
// code in other letter case or with a blank, dates that are text or beyond
// any calendar. Each run completes in every format and mode; a value that is
// no number is none, and so is a date that is no day.
TEST_F(ExportInputTest, OneBadValueNeverSinksARunInAnyFormat) {
    const fs::path records = changedDatabase("bad-values.db", R"(
        UPDATE Sample SET Spatial_Ref_System = CASE rowid % 3 WHEN 0 THEN 'qqq' WHEN 1 THEN 'QQQ ' ELSE 'QqQ' END
            WHERE Spatial_Ref_System = 'QQQ' AND rowid % 4 = 0;
        UPDATE Sample SET Lat = '52.1N' WHERE Sample_Key = (SELECT Sample_Key FROM Sample ORDER BY rowid LIMIT 1 OFFSET 1);
        UPDATE Sample SET Long = 'NaN' WHERE Sample_Key = (SELECT Sample_Key FROM Sample ORDER BY rowid LIMIT 1 OFFSET 2);
        UPDATE Sample SET Lat = X'01' WHERE Sample_Key = (SELECT Sample_Key FROM Sample ORDER BY rowid LIMIT 1 OFFSET 3);
        UPDATE Sample SET Spatial_Ref = '3920' || char(0) || '324', Spatial_Ref_System = 'QQQ'
            WHERE Sample_Key = (SELECT Sample_Key FROM Sample ORDER BY rowid LIMIT 1 OFFSET 5);
        UPDATE Sample SET Vague_Date_Start = 'unknown' WHERE rowid % 10 = 1;
        UPDATE Sample SET Vague_Date_Start = 1000000000000, Vague_Date_End = 1000000000000 WHERE rowid % 10 = 2;
        UPDATE Sample SET Vague_Date_Start = -9223372036854775808, Vague_Date_End = NULL WHERE rowid % 10 = 3;
    )");
    const ToolResult clean = exportFrom(database(), "--format csv --mode finest --grid MTBQQQ --out " +
                                                        shellQuote((scratch() / "clean.csv").string()));
    ASSERT_EQ(clean.status, 0) << clean.err;
    const auto count = [](const std::string& err, const std::string& reason) {
        const auto at = err.find(reason);
        return at == std::string::npos ? 0L : std::stol(err.substr(err.rfind('\n', at) + 1));
    };
    for (const char* format : {"dbf", "csv", "shp", "gpkg", "geojson"}) {
        for (const char* mode : {"finest", "aggregated"}) {
            SCOPED_TRACE(std::string(format) + " " + mode);
            const fs::path out = scratch() / (std::string("bad-") + format + "-" + mode);
            fs::remove_all(out);
            fs::create_directories(out);
            const bool dbf = std::string(format) == "dbf";
            const fs::path file = dbf ? out : out / (std::string("atlas.") + format);
            const ToolResult done = exportFrom(records, std::string("--format ") + format + " --mode " + mode +
                                                            " --grid MTBQQQ --out " + shellQuote(file.string()));
            ASSERT_EQ(done.status, 0) << done.err;
            EXPECT_EQ(done.err.find("ERROR"), std::string::npos) << "GDAL's own lines: " << done.err;
            // The three samples without a number for a latitude or longitude
            // go with that reason, the one with a NUL as an invalid reference.
            if (std::string(mode) == "finest") {
                EXPECT_GT(count(done.err, "its sample has no latitude and longitude"),
                          count(clean.err, "its sample has no latitude and longitude"))
                    << done.err;
                EXPECT_GT(count(done.err, "invalid grid reference"), count(clean.err, "invalid grid reference"))
                    << done.err;
            }
            if (std::string(format) == "gpkg" || std::string(mode) == "aggregated") {
                EXPECT_NE(done.err.find("have a date that is no day from the year 1 to 9999"), std::string::npos)
                    << done.err;
            }
            if (std::string(format) == "csv" && std::string(mode) == "finest") {
                for (const std::string& row : brindle_test::readCsv(file, ','))
                    for (const char* odd : {"\"qqq\"", "\"QQQ \"", "\"QqQ\"", "\\u0000"})
                        EXPECT_EQ(row.find(odd), std::string::npos) << row;
            }
            if (std::string(format) == "gpkg") {
                const auto years = brindle_test::runCommand(
                    std::string(BRINDLE_OGRINFO) + " -ro -q -sql " +
                    shellQuote(std::string(mode) == "aggregated"
                                   ? "SELECT COUNT(*) AS y FROM squares WHERE FIRST_YEAR < 1800 OR LAST_YEAR > 2100"
                                   : "SELECT COUNT(*) AS y FROM records WHERE SAMPLE_DATE < '1800-01-01'") +
                    " " + shellQuote(file.string()));
                EXPECT_EQ(years.status, 0) << years.output;
                EXPECT_NE(years.output.find("y (Integer) = 0"), std::string::npos)
                    << "dates beyond any calendar: " << years.output;
            }
        }
    }
}

// A host without keys may hold a sample or an occurrence twice, and a report
// may name an occurrence twice; an occurrence may have two preferred
// determinations. Rows that repeat one another are one record; an occurrence
// whose rows differ is left out, said once. The counts are those of the files.
TEST_F(ExportInputTest, RepeatedHostRowsAreOneRecordAndDifferingOnesAreLeftOutSaidOnce) {
    const fs::path records = changedDatabase("repeated.db", R"(
        CREATE TABLE Sample_Keyless AS SELECT * FROM Sample;
        DROP TABLE Sample;
        ALTER TABLE Sample_Keyless RENAME TO Sample;
        CREATE TABLE Occurrence_Keyless AS SELECT * FROM Taxon_Occurrence;
        DROP TABLE Taxon_Occurrence;
        ALTER TABLE Occurrence_Keyless RENAME TO Taxon_Occurrence;
        INSERT INTO Sample SELECT * FROM Sample WHERE rowid % 5 = 0;
        INSERT INTO Taxon_Occurrence SELECT * FROM Taxon_Occurrence WHERE rowid % 7 = 0;
        INSERT INTO Taxon_Determination SELECT 'S' || substr(Taxon_Determination_Key, 2), Taxon_List_Item_Key,
            Taxon_Occurrence_Key, 1, Vague_Date_Start, Vague_Date_End, Vague_Date_Type
            FROM Taxon_Determination WHERE Preferred = 1 AND rowid % 40 = 1;
        INSERT INTO Taxon_Determination SELECT 'D' || substr(Taxon_Determination_Key, 2), 'NOSUCHTAXON00000',
            Taxon_Occurrence_Key, 1, Vague_Date_Start, Vague_Date_End, Vague_Date_Type
            FROM Taxon_Determination WHERE Preferred = 1 AND rowid % 40 = 2;
    )");
    const auto scalar = [&records](const std::string& sql) {
        const auto result = brindle_test::runPython(
            "import sqlite3, sys\nprint(sqlite3.connect(sys.argv[1]).execute(sys.argv[2]).fetchone()[0])",
            {records.string(), sql});
        EXPECT_EQ(result.status, 0) << result.output;
        return result.status == 0 ? std::stol(result.output) : -1L;
    };
    const long occurrences = scalar("SELECT COUNT(DISTINCT Taxon_Occurrence_Key) FROM Taxon_Occurrence");
    const long expectedDiffering =
        scalar("SELECT COUNT(*) FROM Taxon_Determination WHERE Taxon_List_Item_Key = 'NOSUCHTAXON00000'");
    ASSERT_GT(expectedDiffering, 0);
    const auto number = [](const std::string& err, const std::string& before) {
        const auto at = err.find(before);
        EXPECT_NE(at, std::string::npos) << err;
        return at == std::string::npos ? -1L : std::stol(err.substr(at + before.size()));
    };
    const auto countBefore = [](const std::string& err, const std::string& reason) {
        const auto at = err.find(reason);
        return at == std::string::npos ? 0L : std::stol(err.substr(err.rfind('\n', at) + 1));
    };
    const std::string report = "SELECT Taxon_Occurrence_Key FROM Taxon_Occurrence UNION ALL "
                               "SELECT Taxon_Occurrence_Key FROM Taxon_Occurrence WHERE rowid % 3 = 0";
    const std::string reason = "differing rows of its key in the records database";
    for (const char* mode : {"finest", "aggregated"}) {
        SCOPED_TRACE(mode);
        const fs::path file = scratch() / (std::string("repeated-") + mode + ".gpkg");
        const fs::path excluded = scratch() / (std::string("repeated-") + mode + ".excluded.csv");
        const ToolResult done = exportFrom(
            records, std::string("--format gpkg --mode ") + mode + " --grid MTBQQQ --overwrite --report-sql " +
                         shellQuote(report) + " --excluded " + shellQuote(excluded.string()) + " --out " +
                         shellQuote(file.string()));
        ASSERT_EQ(done.status, 0) << done.err;
        EXPECT_EQ(countBefore(done.err, "occurrences in the report"), occurrences) << "each once: " << done.err;
        EXPECT_EQ(countBefore(done.err, reason), expectedDiffering) << done.err;
        const std::string warning = std::to_string(expectedDiffering) + " occurrences have differing rows";
        const auto warned = done.err.find(warning);
        EXPECT_NE(warned, std::string::npos) << done.err;
        EXPECT_EQ(done.err.find(warning, warned + 1), std::string::npos) << "said once: " << done.err;

        const long written = number(done.err, "occurrences in the report, ");
        const auto held = brindle_test::runCommand(
            std::string(BRINDLE_OGRINFO) + " -ro -q -sql " +
            shellQuote(std::string(mode) == "aggregated" ? "SELECT SUM(RECORDS) AS held FROM squares"
                                                         : "SELECT COUNT(*) AS held FROM records") +
            " " + shellQuote(file.string()));
        ASSERT_EQ(held.status, 0) << held.output;
        EXPECT_NE(held.output.find("held (Integer) = " + std::to_string(written)), std::string::npos)
            << written << " written, the file holds: " << held.output;
        long listed = 0;
        for (const std::string& row : brindle_test::readCsv(excluded, ',', "utf-8"))
            listed += row.find(reason) != std::string::npos;
        EXPECT_EQ(listed, expectedDiffering);
    }
}

// A program that died inside a transaction leaves its journal, which only a
// connection that may write rolls back; the export only reads, and says so.
TEST_F(ExportInputTest, ADatabaseWithAnUnfinishedTransactionIsToldSoAndLeftAsItIs) {
    const fs::path records = scratch() / "unfinished.db";
    fs::copy_file(database(), records, fs::copy_options::overwrite_existing);
    const brindle_test::CommandResult died = brindle_test::runPython(
        "import os, sqlite3, sys\nc = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
        "c.execute('PRAGMA cache_size=1')\nc.execute('BEGIN')\n"
        "c.execute(\"UPDATE Sample SET Location_Name = 'x' || Location_Name\")\nos._exit(0)",
        {records.string()});
    ASSERT_EQ(died.status, 0) << died.output;
    const fs::path journal = records.string() + "-journal";
    ASSERT_TRUE(fs::exists(journal));
    const std::string before = brindle_test::readBytes(records) + brindle_test::readBytes(journal);
    const fs::path out = scratch() / "unfinished.csv";
    const ToolResult refused =
        exportFrom(records, "--format csv --mode finest --grid MTB --out " + shellQuote(out.string()));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("the records database has an unfinished transaction of another program, kept in " +
                               journal.string()),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(brindle_test::readBytes(records) + brindle_test::readBytes(journal), before);
    EXPECT_FALSE(fs::exists(out));
}

// DATA.DBF holds its rows whether TAXA.DBF names their taxa or not, the other
// formats only those with a name: either way the summary counts the rows the
// file holds. dBase once held rows the summary called left out.
TEST_F(ExportInputTest, EveryFinestFileHoldsTheRowsTheSummaryCountsWhenTaxaHaveNoName) {
    const fs::path records = changedDatabase("unnamed.db", "DELETE FROM Index_Taxon_Name WHERE rowid % 3 = 0");
    const auto count = [](const std::string& err, const std::string& before) {
        const auto at = err.find(before);
        return at == std::string::npos ? -1L : std::stol(err.substr(at + before.size()));
    };
    for (const char* format : {"dbf", "csv", "shp", "gpkg", "geojson"}) {
        SCOPED_TRACE(format);
        const fs::path out = scratch() / (std::string("unnamed-") + format);
        fs::remove_all(out);
        fs::create_directories(out);
        const bool dbf = std::string(format) == "dbf";
        const fs::path file = dbf ? out : out / (std::string("atlas.") + format);
        const ToolResult done =
            exportFrom(records, std::string("--format ") + format + " --mode finest --grid MTBQQQ --out " +
                                    shellQuote(file.string()));
        ASSERT_EQ(done.status, 0) << done.err;
        const long written = count(done.err, "occurrences in the report, ");
        long held = 0;
        if (dbf) {
            held = static_cast<long>(brindle_test::readDbf(out / "DATA.DBF").size()) - 1;
            EXPECT_EQ(done.err.find("its taxon has no name"), std::string::npos) << done.err;
        } else if (std::string(format) == "csv") {
            held = static_cast<long>(brindle_test::readCsv(file, ',').size()) - 1;
            EXPECT_NE(done.err.find("its taxon has no name"), std::string::npos) << done.err;
        } else {
            const auto info = brindle_test::runCommand(std::string(BRINDLE_OGRINFO) + " -ro -so -al " +
                                                       shellQuote(file.string()));
            held = count(info.output, "Feature Count: ");
        }
        EXPECT_EQ(held, written) << done.err;
    }
}

}  // namespace
