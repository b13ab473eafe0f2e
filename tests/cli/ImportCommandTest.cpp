// `brindle import` on the built tool: a Darwin Core Archive in, a records
// database out that every export reads, with the squares, names and years
// of its rows; its summary, its list of rows left out, and what a failed or
// cancelled import leaves (nothing).
#include "support/IndependentReaders.h"
#include "ToolFixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using brindle_test::ToolResult;
using brindle_test::shellQuote;

// A zip as a publisher writes it, made by Python's zipfile: meta.xml with a
// default, a tab-separated core with a header line.
void writeArchive(const fs::path& zip, const std::string& core) {
    // The column numbers follow the order of kHeader, so a column added or moved there must be
    // changed here too. The last field has no index: its default, MTB, holds for every row. The
    // doubled backslashes leave \t and \n in the XML as two characters each, the way the
    // descriptor spells its separators.
    const std::string meta =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<archive xmlns=\"http://rs.tdwg.org/dwc/text/\">\n"
        "  <core encoding=\"UTF-8\" fieldsTerminatedBy=\"\\t\" linesTerminatedBy=\"\\n\" fieldsEnclosedBy=\"\" "
        "ignoreHeaderLines=\"1\" rowType=\"http://rs.tdwg.org/dwc/terms/Occurrence\">\n"
        "    <files><location>occurrence.txt</location></files>\n"
        "    <id index=\"0\"/>\n"
        "    <field index=\"0\" term=\"http://rs.tdwg.org/dwc/terms/occurrenceID\"/>\n"
        "    <field index=\"1\" term=\"http://rs.tdwg.org/dwc/terms/scientificName\"/>\n"
        "    <field index=\"2\" term=\"http://rs.tdwg.org/dwc/terms/vernacularName\"/>\n"
        "    <field index=\"3\" term=\"http://rs.tdwg.org/dwc/terms/decimalLatitude\"/>\n"
        "    <field index=\"4\" term=\"http://rs.tdwg.org/dwc/terms/decimalLongitude\"/>\n"
        "    <field index=\"5\" term=\"http://rs.tdwg.org/dwc/terms/verbatimCoordinates\"/>\n"
        "    <field index=\"6\" term=\"http://rs.tdwg.org/dwc/terms/eventDate\"/>\n"
        "    <field index=\"7\" term=\"http://rs.tdwg.org/dwc/terms/establishmentMeans\"/>\n"
        "    <field index=\"8\" term=\"http://rs.tdwg.org/dwc/terms/occurrenceStatus\"/>\n"
        "    <field term=\"http://rs.tdwg.org/dwc/terms/verbatimCoordinateSystem\" default=\"MTB\"/>\n"
        "  </core>\n</archive>\n";
    // The descriptor and the rows travel as arguments and not inside the script, so tabs, quotes
    // and umlauts in them need no escaping for Python.
    const brindle_test::CommandResult made = brindle_test::runPython(
        "import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    z.writestr('meta.xml', sys.argv[2])\n    z.writestr('occurrence.txt', sys.argv[3])",
        {zip.string(), meta, core});
    // A failed ASSERT leaves only this function. The suite's setup goes on to run the import,
    // whose status the tests then check.
    ASSERT_EQ(made.status, 0) << made.output;
}

// Must stay above kCore, which is built from it: constants of one source file are initialised in
// the order they are defined.
const std::string kHeader = "id\tname\tgerman\tlat\tlon\tgrid\tdate\tmeans\tstatus\n";

// Bellis in two quadrants of sheet 3920, one given by its point, and
// Quercus in a minute field of 4021; an absent row; a row with no place.
const std::string kCore = kHeader +
                          "b1\tBellis perennis L.\tGänseblümchen\t\t\t3920/4\t2001-05-03\tnative\tpresent\n"
                          "b2\tBellis perennis L.\t\t52.03\t9.07\t\t1987\t\t\n"
                          "b3\tBellis perennis L.\t\t\t\t3920-4\t2014-06\t\t\n"
                          "q1\tQuercus robur L.\tStiel-Eiche\t\t\t4021/1B3\t2010-06-01/2010-06-30\tintroduced\t\n"
                          "x1\tQuercus robur L.\t\t\t\t3920/4\t2012\t\tabsent\n"
                          "x2\tQuercus robur L.\t\t\t\t\t2012\t\t\n";

// Runs the import once for the suite and keeps what it said in imported_; the tests read that
// result, the database and the list of rows left out. Tests that build on the database assert the
// import's status first, so a failed import shows its own message instead of a puzzling export
// error. Nothing here may change records(), because the other tests export from it, in whatever
// order they run.
class ImportCommandTest : public brindle_test::ToolTest<0> {
protected:
    static void SetUpTestSuite() {
        // GoogleTest calls only this class's SetUpTestSuite, which hides the base's, so the base's
        // has to be called by hand, before the first use of scratch().
        ToolTest::SetUpTestSuite();
        writeArchive(archive(), kCore);
        imported_ = run("import --addin-path " BRINDLE_ADDIN_DIR " --from " + shellQuote(archive().string()) +
                        " --out " + shellQuote(records().string()) + " --excluded " +
                        shellQuote((scratch() / "left-out.csv").string()));
    }
    static fs::path archive() { return scratch() / "dwca.zip"; }
    static fs::path records() { return scratch() / "imported.db"; }
    // The caller adds format, mode, grid and target; the database and the add-in folder are the
    // same for each export.
    static ToolResult exportImported(const std::string& arguments) {
        return exportFrom(records(), "--addin-path " BRINDLE_ADDIN_DIR " " + arguments);
    }
    static std::vector<std::string> csvLines(const fs::path& file) {
        std::vector<std::string> result = brindle_test::lines(brindle_test::readBytes(file));
        // A file with CRLF line ends leaves a carriage return on each line after the split;
        // dropping it lets the expected text be written without one.
        for (auto& line : result)
            if (!line.empty() && line.back() == '\r') line.pop_back();
        return result;
    }
    // Inline, so the static member needs no definition outside the class.
    static inline ToolResult imported_;
};

TEST_F(ImportCommandTest, TheImportSaysWhatItWroteAndWhatItLeftOut) {
    ASSERT_EQ(imported_.status, 0) << imported_.err;
    // Standard output holds just the paths of the files written, the database first; the summary
    // goes to standard error.
    EXPECT_EQ(imported_.out, records().string() + "\n" + (scratch() / "left-out.csv").string() + "\n");
    // Of the six rows b1, b2, b3 and q1 go in, as two taxa. x1 has a valid square but is recorded
    // as absent, and x2 has neither a point nor a reference.
    EXPECT_EQ(imported_.err,
              "6 rows read, 4 occurrences of 2 taxa imported, 2 left out\n"
              "  1  recorded as absent (occurrenceStatus)\n"
              "  1  no place: neither decimal coordinates nor an MTB reference\n");
    EXPECT_EQ(csvLines(scratch() / "left-out.csv"),
              (std::vector<std::string>{"Line,occurrenceID,Reason", "6,x1,recorded as absent (occurrenceStatus)",
                                        "7,x2,no place: neither decimal coordinates nor an MTB reference"}));
}

TEST_F(ImportCommandTest, AFinestExportShowsEachRecordInItsSquareWithItsNames) {
    ASSERT_EQ(imported_.status, 0) << imported_.err;
    const fs::path out = scratch() / "finest.csv";
    const ToolResult done = exportImported("--format csv --mode finest --grid MTBQ --out " + shellQuote(out.string()));
    ASSERT_EQ(done.status, 0) << done.err;
    // The rows are sorted by taxon, square and status, so the test does not depend on the order in
    // which the export writes them. The file is opened as cp1252, which the umlauts in the
    // expected names put to the test.
    const brindle_test::CommandResult read = brindle_test::runPython(
        "import csv, sys\nrows = list(csv.reader(open(sys.argv[1], encoding='cp1252', newline=''), "
        "skipinitialspace=True))\nfor r in sorted(rows[1:], key=lambda r: (r[1], r[4], r[6])): "
        "print(r[1], r[2], r[3], r[4], r[5], r[6], r[13], r[14], sep='|')",
        {out.string()});
    ASSERT_EQ(read.status, 0) << read.output;
    // b2 lies at 52.03 N, 9.07 E. Sheet 3920 runs from 52.0 to 52.1 N and from 9.0 to about 9.167
    // E, so the point is in its south-west quadrant, 39203. The references 3920/4 and 3920-4 both
    // become 39204. Only b1 names the species in German, yet all three Bellis rows show the name.
    // Means native gives I, introduced gives S and none gives an asterisk. q1 keeps its minute
    // field although the grid is MTBQ.
    EXPECT_EQ(read.output,
              "Bellis perennis|Gänseblümchen|L.|39203|QQQ|*|52.0300N, 9.0700E|LTLN\n"
              "Bellis perennis|Gänseblümchen|L.|39204|QQQ|*|39204|QQQ\n"
              "Bellis perennis|Gänseblümchen|L.|39204|QQQ|I|39204|QQQ\n"
              "Quercus robur|Stiel-Eiche|L.|40211B3|QYX|S|4021123|QYX\n");
}

TEST_F(ImportCommandTest, AnAggregatedExportGivesEachSquareItsFirstAndLastYear) {
    ASSERT_EQ(imported_.status, 0) << imported_.err;
    const fs::path out = scratch() / "squares.geojson";
    const ToolResult done = exportImported("--format geojson --mode aggregated --grid MTBQ --non-german convert --out " +
                                           shellQuote(out.string()));
    ASSERT_EQ(done.status, 0) << done.err;
    const brindle_test::CommandResult read = brindle_test::runPython(
        "import json, sys\nfor f in sorted(json.load(open(sys.argv[1]))['features'], "
        "key=lambda f: (f['properties']['TAXNAME'], f['properties']['MTBQ'])):\n"
        "    p = f['properties']\n"
        "    print(p['TAXNAME'], p['MTBQ'], p['RECORDS'], p['FIRST_YEAR'], p['LAST_YEAR'], sep='|')",
        {out.string()});
    ASSERT_EQ(read.status, 0) << read.output;
    // b1 of 2001 and b3 of 2014 share 39204, hence two records and both years. The date range of
    // q1 lies within 2010, which is thus first and last year, and its minute field 4021/1B3 counts
    // for quadrant 40211.
    EXPECT_EQ(read.output,
              "Bellis perennis|39203|1|1987|1987\n"
              "Bellis perennis|39204|2|2001|2014\n"
              "Quercus robur|40211|1|2010|2010\n");
}

TEST_F(ImportCommandTest, EveryFormatAndModeExportsTheImportedDatabase) {
    ASSERT_EQ(imported_.status, 0) << imported_.err;
    // An empty name stands for a format that is given a folder as its target; the others are given
    // a file inside the folder.
    const struct {
        const char* format;
        const char* out;
    } formats[] = {{"dbf", ""}, {"csv", "atlas.csv"}, {"shp", "atlas.shp"}, {"gpkg", "atlas.gpkg"},
                   {"geojson", "atlas.geojson"}, {"pdf", "atlas.pdf"}, {"svg", ""}, {"png", ""}};
    for (const auto& format : formats) {
        for (const char* mode : {"finest", "aggregated"}) {
            // A folder for each pair of format and mode, so that no export meets the files of
            // another.
            const fs::path folder = freshFolder(std::string("every-") + format.format + "-" + mode);
            const fs::path out = *format.out ? folder / format.out : folder;
            const ToolResult done = exportImported(std::string("--format ") + format.format + " --mode " + mode +
                                                   " --grid MTBQ --out " + shellQuote(out.string()));
            // EXPECT and not ASSERT, so that one failing format does not hide the results of those
            // after it.
            EXPECT_EQ(done.status, 0) << format.format << " " << mode << ": " << done.err;
            EXPECT_NE(done.err.find("occurrences in the report, "), std::string::npos) << done.err;
            EXPECT_FALSE(done.out.empty()) << format.format << " " << mode;
        }
    }
}

TEST_F(ImportCommandTest, InputThatCannotBeReadFailsNamingItsFileAndLineAndWritesNothing) {
    const fs::path broken = scratch() / "broken.csv";
    brindle_test::writeBytes(broken, "scientificName,decimalLatitude,decimalLongitude\nA a,52,9\n\"A a,52,9\n");
    const fs::path out = scratch() / "broken.db";
    const ToolResult failed = run("import --addin-path " BRINDLE_ADDIN_DIR " --from " + shellQuote(broken.string()) +
                                  " --out " + shellQuote(out.string()));
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "Error: " + broken.string() + ", line 3: a quoted field is not closed before the file ends\n");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(out.string() + ".part"));
}

TEST_F(ImportCommandTest, AnExistingDatabaseIsRefusedAsSampleDbRefusesIt) {
    ASSERT_EQ(imported_.status, 0) << imported_.err;
    // The whole file is kept to compare byte for byte, since a refusal that came after opening the
    // database for writing could already have changed it.
    const std::string before = brindle_test::readBytes(records());
    const ToolResult refused = run("import --addin-path " BRINDLE_ADDIN_DIR " --from " + shellQuote(archive().string()) +
                                   " --out " + shellQuote(records().string()));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "Error: " + records().string() + " already exists; choose another name or remove it first\n");
    EXPECT_EQ(brindle_test::readBytes(records()), before);
}

// Ctrl-C while the rows go in: exit status 3 and no database, not even its part.
TEST_F(ImportCommandTest, ACtrlCHalfWayLeavesNoDatabase) {
    const fs::path big = scratch() / "big.csv";
    // The 600000 rows keep the import busy until the signal arrives. The latitudes run from
    // 52.00000 to 52.99998 and then start again, as i is taken modulo 99999. Tabs separate the
    // fields despite the file's .csv name.
    const brindle_test::CommandResult made = brindle_test::runPython(
        "import sys\nwith open(sys.argv[1], 'w') as f:\n"
        "    f.write('scientificName\\tdecimalLatitude\\tdecimalLongitude\\teventDate\\n')\n"
        "    for i in range(600000): f.write('Bellis perennis L.\\t52.%05d\\t9.1\\t2001-05-03\\n' % (i % 99999))",
        {big.string()});
    ASSERT_EQ(made.status, 0) << made.output;
    const fs::path out = scratch() / "cancelled.db";
    // The import writes under this name until it is done, so the file's appearance tells the test
    // that the database has been started.
    const fs::path part = out.string() + ".part";
    const fs::path err = scratch() / "cancelled-stderr.txt";
    // The tool is started by fork and exec because the test needs the process id of the tool
    // itself, to send it the signal and to read how it ended.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Standard error goes to a file that the parent can read once the child has ended; the
        // redirection survives the exec.
        std::freopen(err.c_str(), "w", stderr);
        std::freopen("/dev/null", "w", stdout);
        // The list of arguments ends with a null that must be cast, since a variadic function
        // cannot know the type it should have.
        execl(brindle_test::kBrindle.c_str(), brindle_test::kBrindle.c_str(), "import", "--addin-path",
              BRINDLE_ADDIN_DIR, "--from", big.c_str(), "--out", out.c_str(), static_cast<char*>(nullptr));
        // Reached only if the exec fails. _exit leaves at once, without running the exit handlers
        // or flushing the output buffers that the child copied from the test program.
        _exit(127);
    }
    int status = 0;
    bool exited = false;
    // Waits until the import has begun its database. A signal sent before the tool was ready for
    // it could simply kill the process, and the test would then say nothing about cancelling.
    while (!fs::exists(part)) {
        // With WNOHANG the call returns 0 while the child runs. Without this check a tool that
        // failed at its start would never create the file, and the loop would not end.
        if (waitpid(child, &status, WNOHANG) == child) {
            exited = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A child that has ended was already collected in the loop, so the test stops here, with its
    // message, and neither signals nor waits for it again.
    ASSERT_FALSE(exited) << brindle_test::readBytes(err);
    // Some rows in, so that the transaction has something to roll back.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The import must still be running now. Whoever changes the number of rows or the pause above
    // has to keep the one long enough for the other.
    kill(child, SIGINT);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // True only if the tool caught the signal and ended by itself; a process killed by SIGINT has
    // no exit status to compare with 3.
    ASSERT_TRUE(WIFEXITED(status)) << brindle_test::readBytes(err);
    EXPECT_EQ(WEXITSTATUS(status), 3) << brindle_test::readBytes(err);
    EXPECT_EQ(brindle_test::readBytes(err), "The import was cancelled; no database was written.\n");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(out.string() + ".part"));
}

// An aggregated atlas exported as Darwin Core, imported, and exported again:
// each square of each taxon comes back with its names, years, status, centre,
// outline and uncertainty, as the archives read by Python's zipfile and csv say.
class DarwinCoreRoundTrip : public brindle_test::ToolTest<3000> {
protected:
    // Gives one line for each row of the archive, its columns joined by bars. Columns are found by
    // the term in the header and the lines are sorted, so neither the order of columns nor that of
    // rows counts. Terms that are not in the list, such as occurrenceID, are not compared.
    static std::string squaresOf(const fs::path& archive) {
        const brindle_test::CommandResult read = brindle_test::runPython(
            "import csv, io, sys, zipfile\n"
            "text = zipfile.ZipFile(sys.argv[1]).read('occurrence.txt').decode('utf-8')\n"
            "rows = list(csv.reader(io.StringIO(text), delimiter='\\t', quoting=csv.QUOTE_NONE))\n"
            "terms = ['scientificName', 'scientificNameAuthorship', 'vernacularName', "
            "'verbatimCoordinates', 'verbatimCoordinateSystem', 'eventDate', 'establishmentMeans', "
            "'degreeOfEstablishment', 'decimalLatitude', 'decimalLongitude', 'footprintWKT', "
            "'coordinateUncertaintyInMeters']\n"
            "at = [rows[0].index(t) for t in terms]\n"
            "for r in sorted(tuple(row[i] for i in at) for row in rows[1:]): print(*r, sep='|')",
            {archive.string()});
        // ASSERT cannot stand in a function that returns a value, so a failure is noted here and
        // the caller goes on with whatever Python printed.
        EXPECT_EQ(read.status, 0) << read.output;
        return read.output;
    }
};

TEST_F(DarwinCoreRoundTrip, AnAtlasImportedFromItsArchiveExportsTheSameSquaresNamesYearsAndStatus) {
    // Ends in --out and a space, so that each export appends just its target. Both exports share
    // this text, as different options would make the archives differ for reasons that have nothing
    // to do with the import.
    const std::string atlas = "--addin-path " BRINDLE_ADDIN_DIR " --format dwca --mode aggregated --grid MTBQ --out ";
    const fs::path first = scratch() / "atlas.zip";
    const fs::path imported = scratch() / "imported.db";
    const fs::path again = scratch() / "again.zip";
    ASSERT_EQ(exportFrom(database(), atlas + shellQuote(first.string())).status, 0);
    const ToolResult import = run("import --addin-path " BRINDLE_ADDIN_DIR " --from " + shellQuote(first.string()) +
                                  " --out " + shellQuote(imported.string()));
    ASSERT_EQ(import.status, 0) << import.err;
    EXPECT_NE(import.err.find("0 left out"), std::string::npos) << import.err;
    const ToolResult exported = exportFrom(imported, atlas + shellQuote(again.string()));
    ASSERT_EQ(exported.status, 0) << exported.err;

    const std::string squares = squaresOf(first);
    // Compared as text, so coordinates, outlines and uncertainties must come back digit for digit
    // and not merely close.
    EXPECT_EQ(squaresOf(again), squares);
    const auto lines = brindle_test::lines(squares);
    // Two empty archives would be equal as well; the size shows that there was something to
    // compare.
    EXPECT_GT(lines.size(), 1000u);
    // The sample's squares carry years, German names and status letters of every kind the table maps.
    for (const char* expected : {"|native|native|", "|introduced|established|", "|introduced|casual|", "|19"})
        EXPECT_NE(squares.find(expected), std::string::npos) << expected;
}

}  // namespace
