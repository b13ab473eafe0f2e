// `brindle export` end to end, as a newcomer runs it: the sample records
// database exported in every format and mode, the files read back by
// independent readers, and a second run from the settings copy.
#include "ToolFixture.h"
#include "support/GermanCatalogue.h"
#include "support/IndependentReaders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using brindle_test::kBrindle;
using Result = brindle_test::ToolResult;

using brindle_test::readBytes;
using brindle_test::shellQuote;

// The 400 is the number of occurrences in the shared sample database;
// TheSummaryAndTheExcludedFileAccountForEveryOccurrenceOfTheReport expects that figure in the
// run's summary, so the two must change together. ExportEveryFormat, InterruptedExport and CtrlC
// build on this fixture.
class ExportCommandTest : public brindle_test::ToolTest<400> {
protected:
    static Result exportWith(const std::string& arguments) { return exportFrom(database(), arguments); }
    // The number of records dbfread reads (after its line of fields); TAXA.DBF
    // holds its names in the OEM code page.
    static int recordsOf(const fs::path& dbf, const char* encoding = "cp1252") {
        return static_cast<int>(brindle_test::readDbf(dbf, encoding).size()) - 1;
    }
    // Splits at CR LF and drops the separators: a=1 and b=2, each followed by CR LF, give two
    // lines and leave start at 10, the size of the text. A last line without CR LF is not returned
    // but fails the check on start, and a bare LF stays inside its line. An empty file gives no
    // lines, which the check lets pass, so callers look at the lines themselves.
    static std::vector<std::string> settingsLines(const fs::path& file) {
        const std::string text = readBytes(file);
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        EXPECT_EQ(start, text.size()) << "text after the last CR LF in " << file;
        return lines;
    }
};

struct FormatCase {
    const char* format;
    const char* mode;
    const char* grid;
};

// Found by googletest through the namespace of FormatCase, so that a failed case is shown as, say,
// "dbf finest MTBQ" instead of its raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.format << " " << c.mode << " " << c.grid; }

// WithParamInterface adds the parameter to a fixture that already derives from the test base
// class; TestWithParam would bring in that base a second time.
class ExportEveryFormat : public ExportCommandTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(ExportEveryFormat, CompletesWritesReadableFilesAndTheSettingsCopyReproducesThem) {
    const FormatCase c = GetParam();
    const std::string name = std::string(c.format) + "-" + c.mode;
    const fs::path first = scratch() / name / "first";
    const fs::path second = scratch() / name / "second";
    fs::create_directories(first);
    fs::create_directories(second);
    const bool dbf = std::string(c.format) == "dbf";
    const fs::path target = dbf ? first : first / (std::string("atlas.") + c.format);

    const Result done = exportWith(std::string("--format ") + c.format + " --mode " + c.mode + " --grid " + c.grid +
                                   " --out " + shellQuote(target.string()));
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.err.rfind("Export complete\n", 0), 0u) << done.err;

    // The output, and each file named on stdout.
    std::vector<fs::path> outputs;
    fs::path settingsCopy;
    if (dbf) {
        outputs = {first / "DATA.DBF", first / "TAXA.DBF"};
        settingsCopy = first / "settings.ini";
        EXPECT_GT(recordsOf(first / "DATA.DBF"), 0);
        EXPECT_GT(recordsOf(first / "TAXA.DBF", "cp850"), 0);
    } else if (std::string(c.format) == "csv") {
        outputs = {target};
        settingsCopy = target.string() + ".settings.ini";
        const std::string csv = readBytes(target);
        EXPECT_GT(std::count(csv.begin(), csv.end(), '\n'), 1) << "a header and at least one record";
    } else {
        outputs = {target, first / "atlas.shx", first / "atlas.dbf"};
        settingsCopy = target.string() + ".settings.ini";
        const auto dump = brindle_test::shpdump(target);
        EXPECT_EQ(dump.status, 0) << dump.output;
        // The blanks must match shpdump's heading exactly, because atoi starts right behind it:
        // with "# of Shapes: 57" it reads 57 and stops at the line's end.
        const std::string kind = "Shapefile Type: Point   # of Shapes: ";
        ASSERT_EQ(dump.output.rfind(kind, 0), 0u) << dump.output.substr(0, 300);
        const int shapes = std::atoi(dump.output.c_str() + kind.size());
        EXPECT_GT(shapes, 0);
        // A shapefile ties a point to its attributes by position, so a count that differs would
        // attach records to the wrong points.
        EXPECT_EQ(recordsOf(first / "atlas.dbf"), shapes);
    }
    for (const fs::path& file : outputs) {
        EXPECT_TRUE(fs::exists(file)) << file;
        EXPECT_NE(done.out.find(file.string()), std::string::npos) << done.out;
    }
    const std::vector<std::string> lines = settingsLines(settingsCopy);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], std::string("rgOutputMode=") + (std::string(c.mode) == "finest" ? "0" : "1"));
    EXPECT_EQ(lines[3], "eOutputDir=" + first.string());

    // The same export again from the settings copy alone.
    std::vector<std::string> before;
    for (const fs::path& file : outputs) before.push_back(readBytes(file));
    // The dbf copy is replayed with nothing but --overwrite, so the run goes back into the same
    // folder; the other formats send the second run to another folder, which also shows that --out
    // on the command line outranks the folder in the settings.
    const std::string again = dbf ? "--settings " + shellQuote(settingsCopy.string()) + " --overwrite"
                                  : "--settings " + shellQuote(settingsCopy.string()) + " --out " +
                                        shellQuote((second / target.filename()).string());
    const Result repeated = exportWith(again);
    ASSERT_EQ(repeated.status, 0) << repeated.err;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const fs::path file = dbf ? outputs[i] : second / outputs[i].filename();
        EXPECT_EQ(readBytes(file), before[i]) << file;
    }
}

// The six cases take each of the three formats through both modes and touch the five grid systems
// MTB, MTBQ, MTBQQ, MTBQQQ and MTBQYX. The generated name, such as dbf_finest, must be unique and
// may hold letters, digits and underscores only; the test's folders rest on the same pair of
// format and mode.
INSTANTIATE_TEST_SUITE_P(Sample, ExportEveryFormat,
                         ::testing::Values(FormatCase{"dbf", "finest", "MTBQ"}, FormatCase{"dbf", "aggregated", "MTBQQ"},
                                           FormatCase{"csv", "finest", "MTBQYX"},
                                           FormatCase{"csv", "aggregated", "MTB"},
                                           FormatCase{"shp", "finest", "MTBQQQ"},
                                           FormatCase{"shp", "aggregated", "MTBQ"}),
                         [](const auto& info) { return std::string(info.param.format) + "_" + info.param.mode; });

// The summary's figures agree with the files: what was written is the rows of
// the CSV output, what was left out is the rows of the --excluded file.
TEST_F(ExportCommandTest, TheSummaryAndTheExcludedFileAccountForEveryOccurrenceOfTheReport) {
    const fs::path out = scratch() / "accounted.csv";
    const fs::path excluded = scratch() / "left out.csv";
    const Result result = exportWith("--format csv --mode finest --grid MTBQ --out " + shellQuote(out.string()) +
                                     " --excluded " + shellQuote(excluded.string()));
    ASSERT_EQ(result.status, 0) << result.err;
    long reported = 0, written = 0, leftOut = 0;
    const auto summary = result.err.find("occurrences in the report");
    ASSERT_NE(summary, std::string::npos) << result.err;
    // Start of the line that holds the phrase: the newline before it plus one. If the phrase is in
    // the first line, rfind gives npos, and npos + 1 wraps to 0, the start of the text.
    const auto lineStart = result.err.rfind('\n', summary) + 1;
    // sscanf returns the number of values it stored, so 3 means that the three figures were read.
    ASSERT_EQ(std::sscanf(result.err.c_str() + lineStart,
                          "%ld occurrences in the report, %ld written to the files, %ld left out", &reported, &written,
                          &leftOut),
              3)
        << result.err;
    EXPECT_EQ(reported, 400);
    EXPECT_EQ(written + leftOut, reported);
    EXPECT_GT(leftOut, 0);

    EXPECT_EQ(static_cast<long>(brindle_test::readCsv(out, ',').size()) - 1, written);
    const auto rows = brindle_test::readCsv(excluded, ',', "utf-8");
    ASSERT_EQ(static_cast<long>(rows.size()) - 1, leftOut);
    EXPECT_EQ(rows[0], R"(["Taxon_Occurrence_Key", "Step", "Reason"])");
    // Each line of the summary after the first counts the file's rows of its reason and step.
    std::map<std::string, long> inFile;
    // Row 0 is the header. The separator of quote, comma, blank and quote is 4 characters long,
    // and the row ends in a quote and a bracket, hence the 4 and the 2. For ["K", "S", "R"], 15
    // characters, stepStart is 3 + 4 = 7 and reasonStart 8 + 4 = 12, so the reason has 15 - 12 - 2
    // = 1 character, the step 12 - 4 - 7 = 1, and the key becomes "R (S)", the form the summary
    // prints.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::string& row = rows[i];  // ["key", "step", "reason"]
        const auto stepStart = row.find("\", \"") + 4;
        const auto reasonStart = row.find("\", \"", stepStart) + 4;
        ++inFile[row.substr(reasonStart, row.size() - reasonStart - 2) + " (" +
                 row.substr(stepStart, reasonStart - 4 - stepStart) + ")"];
    }
    std::map<std::string, long> inSummary;
    std::istringstream lines(result.err.substr(lineStart));
    std::string line;
    std::getline(lines, line);
    // A line of the breakdown is two blanks, the count, two blanks and the text: in "  12  R (S)"
    // the gap is found at 4, the count is the 2 characters from 2 and the text starts at 6. The
    // first line without the indentation ends the breakdown.
    while (std::getline(lines, line) && line.rfind("  ", 0) == 0) {
        const auto gap = line.find("  ", 2);
        inSummary[line.substr(gap + 2)] = std::stol(line.substr(2, gap - 2));
    }
    EXPECT_EQ(inSummary, inFile);
}

// Each format asks about its own earlier output, in its own words.
TEST_F(ExportCommandTest, WithoutOverwriteAnEarlierOutputIsKeptAndTheRunFails) {
    // The shp case plants just the .shx, not the .shp that --out names: a companion file alone
    // must raise the question.
    const struct {
        const char* format;
        const char* earlier;  // the earlier file; --out is the folder for dbf
        const char* question;
    } cases[] = {
        {"dbf", "DATA.DBF", "The destination folder already contains exported atlas data."},
        {"csv", "atlas.csv", "CSV File already exists."},
        {"shp", "atlas.shx", "Shape File already exists."},
        {"gpkg", "atlas.gpkg", "GeoPackage File already exists."},
        {"geojson", "atlas.geojson", "GeoJSON File already exists."},
    };
    for (const auto& c : cases) {
        const fs::path out = scratch() / (std::string("kept-") + c.format);
        fs::create_directories(out);
        std::ofstream(out / c.earlier) << "earlier";
        const std::string target = std::string(c.format) == "dbf" ? out.string()
                                                                   : (out / (std::string("atlas.") + c.format)).string();
        const Result refused =
            exportWith(std::string("--format ") + c.format + " --mode finest --grid MTBQ --out " + shellQuote(target));
        // A question answered with Cancel is status 1; wrong usage is 2 and an interrupted run 3.
        EXPECT_EQ(refused.status, 1) << c.format;
        EXPECT_NE(refused.err.find(std::string(c.question) + " Are you sure you want to overwrite it?\n"
                                   "  -> Cancel (use --overwrite to answer OK)\n"),
                  std::string::npos)
            << refused.err;
        EXPECT_EQ(refused.err.find("Export complete"), std::string::npos);
        EXPECT_EQ(readBytes(out / c.earlier), "earlier");
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename().string());
        // The folder must hold the earlier file and nothing else, neither new output nor a staging
        // folder or lock file.
        EXPECT_EQ(names, std::vector<std::string>{c.earlier}) << c.format;
    }
}

// A settings copy repeats the export into the output it lies beside, also
// once that output was moved elsewhere.
TEST_F(ExportCommandTest, AReplayFromASettingsCopyWritesTheOutputItBelongsTo) {
    const fs::path first = scratch() / "replay-first";
    const fs::path moved = scratch() / "replay-moved";
    fs::create_directories(first);
    const struct {
        const char* format;
        const char* out;  // in first; empty for the folder
        const char* copy;
        std::vector<std::string> files;
    } cases[] = {
        {"csv", "x.csv", "x.csv.settings.ini", {"x.csv", "x.csvt", "x.csv.settings.ini"}},
        {"dbf", "", "settings.ini", {"DATA.DBF", "TAXA.DBF", "DATA.CPG", "TAXA.CPG", "settings.ini"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        fs::remove_all(first);
        fs::remove_all(moved);
        fs::create_directories(first);
        // For dbf c.out is empty, and first / "" is the folder with a trailing slash, which --out
        // must accept as well.
        const Result made = exportWith(std::string("--format ") + c.format + " --mode aggregated --grid MTBQ --out " +
                                       shellQuote((first / c.out).string()));
        ASSERT_EQ(made.status, 0) << made.err;
        std::vector<std::string> bytes;
        for (const std::string& file : c.files) bytes.push_back(readBytes(first / file));
        // Moved, and the output files of the copy gone: the copy alone remains.
        fs::rename(first, moved);
        for (const std::string& file : c.files)
            if (file != c.copy) fs::remove(moved / file);
        // Other content under the name DATA.DBF gives --overwrite something to replace, and the
        // byte comparison shows that it was replaced.
        if (std::string(c.format) == "dbf") std::ofstream(moved / "DATA.DBF") << "earlier";

        const Result replayed =
            exportWith("--settings " + shellQuote((moved / c.copy).string()) + " --overwrite");
        ASSERT_EQ(replayed.status, 0) << replayed.err;
        // The copy still records this old folder, which the run must neither use nor create again.
        EXPECT_FALSE(fs::exists(first));
        std::vector<std::string> listed;
        std::istringstream lines(replayed.out);
        for (std::string line; std::getline(lines, line);) listed.push_back(fs::path(line).filename().string());
        EXPECT_EQ(listed, c.files);
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            // The copy records the folder it now lies in.
            if (c.files[i] == c.copy) continue;
            EXPECT_EQ(readBytes(moved / c.files[i]), bytes[i]) << c.files[i];
        }
        // The replay also rewrites the copy, which from now on names the folder it was moved to;
        // the CR LF in the search excludes a longer path that merely begins like it.
        EXPECT_NE(readBytes(moved / c.copy).find("eOutputDir=" + moved.string() + "\r\n"), std::string::npos);
    }
}

TEST_F(ExportCommandTest, BadUsageGivesStatusTwoWithAMessage) {
    struct Case {
        std::string arguments;
        std::string message;
    };
    const fs::path settings = scratch() / "broken.ini";
    std::ofstream(settings, std::ios::binary) << "rgGridSystem=fine\r\n";
    const fs::path outOfRange = scratch() / "out of range.ini";
    std::ofstream(outOfRange, std::ios::binary) << "rgGridSystem=99\r\n";
    // UTF-16 was read as no settings at all, and the run told only what it lacked.
    const fs::path utf16 = scratch() / "utf-16.ini";
    // A byte order mark and the seven characters of "rgOut=1" in little-endian UTF-16, 2 + 7 * 2 =
    // 16 bytes; the length is given because of the NULs. The literal is split before the 1, since
    // \0 followed by 1 would be read as one octal escape.
    std::ofstream(utf16, std::ios::binary) << std::string("\xFF\xFEr\0g\0O\0u\0t\0=\0" "1\0", 16);
    const std::vector<Case> cases = {
        {"--mode finest --grid MTBQ --out " + shellQuote(scratch().string()), "--format is required without --settings"},
        {"--format dbf --mode finest --grid MTBQ --region 12a4 --out " + shellQuote(scratch().string()),
         "Region MTB Squares are not specified in a valid format"},
        {"--format dbf --mode finest --grid MTB --german discard --out " + shellQuote(scratch().string()),
         "--german applies to the grid systems MTBQQ, MTBQQQ and MTBQYX"},
        // It has no effect there: a finest export keeps those records.
        {"--format csv --mode finest --grid MTBQ --non-german discard --out " + shellQuote(scratch().string()),
         "--non-german discard applies to --mode aggregated"},
        {"--settings " + shellQuote(settings.string()), "The setting rgGridSystem in the settings file"},
        {"--settings " + shellQuote((scratch() / "none.ini").string()), "does not exist"},
        {"--settings " + shellQuote(outOfRange.string()), "'99' is none of the allowed values -1 (none) to 4"},
        {"--settings " + shellQuote(utf16.string()) + " --format csv", "holds none of the settings"},
        {"--format xls --mode finest --grid MTBQ --out " + shellQuote(scratch().string()), "--format"},
        // Once it exported every occurrence.
        {"--report-sql '' --format csv --mode finest --grid MTBQ --out " + shellQuote(scratch().string()),
         "The report query is empty"},
        {"--format csv --mode finest --grid MTBQ --periods 1950 --out " + shellQuote(scratch().string()),
         "--periods applies to the distribution maps"},
        {"--format pdf --mode finest --grid MTBQ --periods 1980,1950 --out " + shellQuote(scratch().string()),
         "The periods '1980,1950' are not what they may be"},
        {"--format pdf --mode finest --grid MTBQ --periods 1900,1920,1940,1960,1980 --out " +
             shellQuote(scratch().string()),
         "at most 4 of them"},
        {"--format png --mode finest --grid MTBQ --ring-status 'E*' --out " + shellQuote(scratch().string()),
         "The statuses drawn as a ring, 'E*', are not letters"},
        {"--format svg --mode finest --grid MTBQ --projection EPSG:4326 --out " + shellQuote(scratch().string()),
         "The map projection 'EPSG:4326' is none of EPSG:25832"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Result result = exportWith(c.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

// A folder of maps: every map with its world file and reference system is
// listed and published, and the settings copy beside them repeats the run,
// its map choices included, once --overwrite lets it replace them.
TEST_F(ExportCommandTest, AFolderOfMapsIsPublishedWholeAndItsSettingsCopyRepeatsIt) {
    const fs::path maps = scratch() / "maps";
    // Emptied first, because the listing is compared with the folder's whole content and an older
    // map would count as unlisted.
    fs::remove_all(maps);
    fs::create_directories(maps);
    const Result first = exportWith("--format png --mode aggregated --grid MTB --periods 1900,1960 --ring-status ek "
                                    "--projection epsg:31467 --out " + shellQuote(maps.string()));
    ASSERT_EQ(first.status, 0) << first.err;
    std::vector<std::string> listed = brindle_test::lines(first.out);
    std::vector<std::string> inFolder;
    for (const auto& entry : fs::directory_iterator(maps)) inFolder.push_back(entry.path().string());
    // A folder is read in no particular order, so both lists are sorted; equal then means that
    // nothing is listed twice, missing or left over, such as a staging folder.
    std::sort(listed.begin(), listed.end());
    std::sort(inFolder.begin(), inFolder.end());
    EXPECT_EQ(listed, inFolder);
    const auto pictures = std::count_if(inFolder.begin(), inFolder.end(), [](const std::string& f) { return f.ends_with(".png"); });
    EXPECT_GT(pictures, 10);
    EXPECT_EQ(std::count_if(inFolder.begin(), inFolder.end(), [](const std::string& f) { return f.ends_with(".pgw"); }),
              pictures);
    const std::string copy = readBytes(maps / "settings.ini");
    for (const char* line : {"MapPeriods=1900,1960\r\n", "MapRingStatus=ek\r\n", "MapProjection=epsg:31467\r\n"})
        EXPECT_NE(copy.find(line), std::string::npos) << copy;
    // Holds settings.ini as well, so the repeated run has to reproduce its own settings copy byte
    // for byte.
    std::map<std::string, std::string> bytes;
    for (const std::string& file : inFolder) bytes[file] = readBytes(file);

    const Result kept = exportWith("--settings " + shellQuote((maps / "settings.ini").string()));
    EXPECT_EQ(kept.status, 1) << kept.err;
    EXPECT_NE(kept.err.find("already contains distribution maps (PNG)"), std::string::npos) << kept.err;
    const Result again = exportWith("--settings " + shellQuote((maps / "settings.ini").string()) + " --overwrite");
    ASSERT_EQ(again.status, 0) << again.err;
    for (const auto& [file, content] : bytes) EXPECT_EQ(readBytes(file), content) << file;
}

// Each once read as "does not exist", which sent the user looking for a file.
TEST_F(ExportCommandTest, ADatabaseOrSettingsPathThatIsNoFileIsToldWhatItIs) {
    const fs::path fifo = scratch() / "pipe";
    const fs::path loop = scratch() / "loop";
    // mkfifo and create_symlink fail on a name that exists, so what an earlier run left goes
    // first. fs::remove takes away a link itself and does not follow it, which matters for a loop.
    fs::remove(fifo);
    fs::remove(loop);
    fs::remove(scratch() / "loop back");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The first link is made while its target does not exist yet, which is allowed; the second
    // closes the loop, and resolving either of them fails with too many levels of links.
    fs::create_symlink(scratch() / "loop back", loop);
    fs::create_symlink(loop, scratch() / "loop back");
    const fs::path out = scratch() / "never.csv";
    // Each path is given once as the database and once as the settings file, and both messages
    // must describe it in the same words. The kind has to be found without opening the path:
    // opening a pipe for reading waits until something opens it for writing, and nothing does
    // here.
    for (const auto& [path, what] : std::vector<std::pair<fs::path, std::string>>{
             {"/dev/null", "is a device, not a file"},
             {fifo, "is a named pipe (FIFO), not a file"},
             {scratch(), "is a folder, not a file"},
             {loop, "is a symbolic link that leads round in a loop"},
             {scratch() / "none.db", "does not exist"}}) {
        SCOPED_TRACE(path.string());
        const Result database = exportFrom(path, "--format csv --mode finest --grid MTB --out " + shellQuote(out.string()));
        EXPECT_EQ(database.status, 2);
        EXPECT_NE(database.err.find("The records database " + path.string() + " " + what + "."), std::string::npos)
            << database.err;
        const Result settings = exportWith("--settings " + shellQuote(path.string()));
        EXPECT_EQ(settings.status, 2);
        EXPECT_NE(settings.err.find("The settings file " + path.string() + " " + what + "."), std::string::npos)
            << settings.err;
    }
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(ExportCommandTest, MessagesFollowTheUsersLanguageThroughTheBuiltCatalogue) {
    const Result german = exportFrom(database(), "--format dbf --mode finest --grid MTBQ --out " +
                                                     shellQuote((scratch() / "missing").string()),
                                     "LANGUAGE=de LC_ALL=C.UTF-8 ");
    EXPECT_EQ(german.status, 2);
    EXPECT_EQ(german.err, "Fehler: Der Ordner " + (scratch() / "missing").string() + " existiert nicht.\n");
}

// What the export answers in its user's stead, and what it refuses of a
// report query, in German too.
TEST_F(ExportCommandTest, TheAnswersAndRefusalsOfAnExportAreGermanForAGermanUser) {
    const std::string germanUser = "LANGUAGE= LC_ALL= LANG=de_DE.UTF-8 ";
    const fs::path csv = scratch() / "german-answers.csv";
    ASSERT_EQ(exportWith("--format csv --mode finest --grid MTBQ --out " + shellQuote(csv.string())).status, 0);
    const Result again =
        exportFrom(database(), "--format csv --mode finest --grid MTBQ --out " + shellQuote(csv.string()), germanUser);
    EXPECT_NE(again.err.find(brindle_test::german("  -> Cancel (use --overwrite to answer OK)") + "\n"), std::string::npos)
        << again.err;
    // With --overwrite the existing file raises no question, so the refusal of the statement is
    // what ends the run.
    const Result writing = exportFrom(database(),
                                      "--report-sql 'DELETE FROM Sample' --format csv --mode finest --grid MTBQ "
                                      "--overwrite --out " + shellQuote(csv.string()),
                                      germanUser);
    EXPECT_NE(writing.status, 0);
    EXPECT_NE(writing.err.find(brindle_test::filled(
                  brindle_test::german("The query must only read data; it would change the database: %s"),
                  {"DELETE FROM Sample"})),
              std::string::npos)
        << writing.err;
}

TEST_F(ExportCommandTest, OptionValuesIgnoreLetterCase) {
    // The settings copy shows what each word was understood as: mtbq becomes grid system 1 and
    // MtbQyx 4, CSV file format 1 and Shp 2. Checking the numbers catches an option that is
    // accepted in odd case but then falls back to its default.
    const struct {
        std::string arguments;
        std::vector<std::string> settings;  // lines the settings copy must hold
    } cases[] = {
        {"--format CSV --mode Finest --grid mtbq --synonyms Preferred --non-german CONVERT --conflicts Discard "
         "--report All",
         {"rgOutputMode=0", "rgOutputFileFormat=1", "rgSynonymHandling=1", "rgGridSystem=1",
          "rgNonGermanGridConversion=0", "rgResolveConflicts=1"}},
        {"--format Shp --mode AGGREGATED --grid MtbQyx --german Discard --synonyms DISTINCT --non-german Discard "
         "--conflicts KEEP",
         {"rgOutputMode=1", "rgOutputFileFormat=2", "rgSynonymHandling=0", "rgGridSystem=4",
          "rgNonGermanGridConversion=1", "rgGermanGridConversions=1", "rgResolveConflicts=0"}},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // --out is a folder although csv and shp write a file, so the tool picks the file name
        // itself; that is why the copy is found by its ending below. A folder for each case keeps
        // the other case's copy out of that search.
        const fs::path out = scratch() / ("letter-case-" + std::to_string(++number));
        fs::create_directories(out);
        const Result done = exportWith(c.arguments + " --out " + shellQuote(out.string()));
        ASSERT_EQ(done.status, 0) << done.err;
        fs::path settingsCopy;
        for (const auto& entry : fs::directory_iterator(out))
            if (entry.path().string().ends_with(".settings.ini")) settingsCopy = entry.path();
        const std::vector<std::string> lines = settingsLines(settingsCopy);
        // Whole lines are compared, so rgGridSystem=1 is not satisfied by a longer value that
        // begins the same.
        for (const std::string& line : c.settings)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
}

TEST_F(ExportCommandTest, ARegionListWithAnotherSeparatorSaysItWantsSemicolons) {
    // The suggestion is made from the entries found, whatever stood between them: "3920;3921,
    // 4021" becomes 3920;3921;4021. With "392,3921" no suggestion is given, since 392 is not a
    // sheet of four digits and another separator would not help.
    const struct {
        const char* region;
        const char* message;
    } cases[] = {
        {"3920,3921", "Error: --region takes MTB sheets separated by semicolons (;), not by \",\": write --region "
                      "\"3920;3921\"\n"},
        {"3920 3921", "Error: --region takes MTB sheets separated by semicolons (;), not by blanks: write --region "
                      "\"3920;3921\"\n"},
        {"3920;3921, 4021", "Error: --region takes MTB sheets separated by semicolons (;), not by \",\": write "
                            "--region \"3920;3921;4021\"\n"},
        {"3920|3921", "Error: --region takes MTB sheets separated by semicolons (;), not by \"|\": write --region "
                      "\"3920;3921\"\n"},
        // Not a matter of separators: the dialog's own message, naming the entry.
        {"392,3921", "Error: Region MTB Squares are not specified in a valid format: '392,3921' is neither an MTB "
                     "sheet (four digits, such as 3920) nor a block of sheets (such as 3920-4122)\n"},
        // A sheet outside the grid once wrote an empty file.
        {"0500", "Error: Region MTB Squares are not specified in a valid format: '0500' is not a valid MTB grid "
                 "reference: the sheet row 05 lies outside the MTB sheets, rows 09 to 87\n"},
    };
    for (const auto& c : cases) {
        const Result refused = exportWith(std::string("--format dbf --mode finest --grid MTBQ --region ") +
                                          shellQuote(c.region) + " --out " + shellQuote(scratch().string()));
        EXPECT_EQ(refused.status, 2) << c.region;
        EXPECT_EQ(refused.err, c.message) << c.region;
    }
    const Result semicolons = exportWith("--format csv --mode finest --grid MTBQ --region '3920; 3921;' --out " +
                                         shellQuote((scratch() / "region.csv").string()));
    EXPECT_EQ(semicolons.status, 0) << semicolons.err;
    // A block of sheets, as recorders write a county's: the sheets between its corners.
    const fs::path block = scratch() / "block.csv";
    // The corners are given from the higher to the lower, 4223-3718, and must be put in order by
    // the tool: rows 37 to 42 and columns 18 to 23.
    const Result blockRun = exportWith("--format csv --mode aggregated --grid MTB --region 4223-3718 --out " +
                                       shellQuote(block.string()));
    ASSERT_EQ(blockRun.status, 0) << blockRun.err;
    const std::vector<std::string> rows = brindle_test::readCsv(block, ',');
    ASSERT_GT(rows.size(), 1u);
    std::set<std::string> sheets;
    // Skips four quoted values and captures the four digits of the fifth; the closing quote makes
    // them the whole value. That quote follows a parenthesis, which would end a plain raw string,
    // hence the delimiter re.
    const std::regex fifthValue(R"re(^\[(?:"[^"]*", ){4}"([0-9]{4})")re");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::smatch found;
        ASSERT_TRUE(std::regex_search(rows[i], found, fifthValue)) << rows[i];
        sheets.insert(found[1]);
    }
    // The first two digits of a sheet are its row and the last two its column, so 4223 is row 42,
    // column 23. Both are bounded separately: 3750 lies between 3718 and 4223 as a number but
    // outside the block.
    for (const std::string& sheet : sheets) {
        const int row = std::stoi(sheet.substr(0, 2));
        const int column = std::stoi(sheet.substr(2, 2));
        EXPECT_TRUE(row >= 37 && row <= 42 && column >= 18 && column <= 23) << sheet;
    }
    EXPECT_GT(sheets.size(), 1u);
}

TEST_F(ExportCommandTest, AnOutputFolderThatDoesNotExistIsNamed) {
    const fs::path missing = scratch() / "not-there";
    const struct {
        std::string format;
        fs::path out;
    } cases[] = {
        {"dbf", missing},
        {"dbf", missing / "deeper"},
        {"csv", missing / "atlas.csv"},
        {"shp", missing / "atlas.shp"},
    };
    for (const auto& c : cases) {
        const Result refused =
            exportWith("--format " + c.format + " --mode finest --grid MTBQ --out " + shellQuote(c.out.string()));
        // For dbf the missing folder is --out itself, otherwise the one the file would lie in;
        // with two levels missing the whole path is named, not the first part that is lacking.
        const fs::path folder = c.format == "dbf" ? c.out : c.out.parent_path();
        EXPECT_EQ(refused.status, 2) << c.out;
        EXPECT_EQ(refused.err, "Error: The folder " + folder.string() + " does not exist.\n") << c.out;
    }
    EXPECT_FALSE(fs::exists(missing));
}

// A file size limit the output runs into, in every format: the run fails
// with one message, naming the file the user chose, and the earlier output
// stays. GeoJSON's driver looks at no result of its writes; the shapefile
// writer says what went wrong in its own box, which no error report repeats.
TEST_F(ExportCommandTest, AWriteThatFailsFailsTheRunInEveryFormatAndKeepsTheEarlierOutput) {
    for (const char* format : {"dbf", "csv", "shp", "gpkg", "geojson"}) {
        SCOPED_TRACE(format);
        const fs::path out = scratch() / (std::string("too-large-") + format);
        fs::create_directories(out);
        const bool dbf = std::string(format) == "dbf";
        const fs::path target = dbf ? out : out / (std::string("atlas.") + format);
        // The same arguments serve the run that makes the earlier output and the one that fails,
        // so --overwrite is in them from the start; without it the second run would end at the
        // question and write nothing.
        const std::string arguments =
            std::string("--format ") + format + " --mode finest --grid MTBQ --overwrite --out " + shellQuote(target.string());
        ASSERT_EQ(exportWith(arguments).status, 0);
        std::map<std::string, std::string> earlier;
        for (const auto& entry : fs::directory_iterator(out))
            earlier[entry.path().filename().string()] = readBytes(entry.path());

        // Files may grow to 24 KiB; with SIGXFSZ ignored, a write past that fails with EFBIG.
        const Result failed = exportFrom(database(), arguments,
                                         "bash -c " + shellQuote("trap '' XFSZ; ulimit -f 24; exec \"$0\" \"$@\"") + " ");
        // The ignored signal and the size limit both pass through exec to the tool, so it sees
        // failed writes instead of being killed; the status is therefore its own.
        EXPECT_EQ(failed.status, 1) << failed.err;
        std::size_t errors = 0;
        for (std::size_t at = 0; (at = failed.err.find("Error: ", at)) != std::string::npos; at += 7) ++errors;
        EXPECT_EQ(errors, 1u) << failed.err;
        // SQLite under GDAL meets the limit on the GeoPackage's first pages and says so in its own words.
        if (std::string(format) != "gpkg") {
            EXPECT_NE(failed.err.find("the file has reached the largest size allowed for it"), std::string::npos)
                << failed.err;
        }
        EXPECT_EQ(failed.err.find(".brindle-"), std::string::npos) << "names the staging folder: " << failed.err;
        EXPECT_EQ(failed.err.find("Export complete"), std::string::npos) << failed.err;
        EXPECT_EQ(failed.out, "");
        std::map<std::string, std::string> after;
        for (const auto& entry : fs::directory_iterator(out))
            after[entry.path().filename().string()] = readBytes(entry.path());
        EXPECT_TRUE(after == earlier) << "the earlier output stays as it was";
    }
}

// A small file system of its own in a mount namespace, so that nothing of it
// outlives the test; without one the case is skipped. The dBase writer once
// showed its internal statement, GDAL a table it could not find.
TEST_F(ExportCommandTest, AFullDiskIsToldInWordsInEveryFormat) {
    // -r makes the caller root inside a user namespace, which mount needs, and -m gives it mounts
    // of its own; where the system refuses this, the test is skipped.
    if (brindle_test::runCommand("unshare -rm true").status != 0) GTEST_SKIP() << "no mount namespace here";
    for (const char* format : {"dbf", "csv", "shp", "gpkg", "geojson"}) {
        SCOPED_TRACE(format);
        const fs::path disk = scratch() / (std::string("full-") + format);
        fs::create_directories(disk);
        // sh takes the word after its script as $0 and the rest as $@: the folder is $0, where 48
        // KiB of tmpfs are mounted, and the tool with its arguments is "$@". The && keeps the
        // export from running on the real disk if the mount fails. Here --out is the folder for
        // every format.
        const Result failed = exportFrom(
            database(), std::string("--format ") + format + " --mode finest --grid MTBQQQ --out " + shellQuote(disk.string()),
            "unshare -rm sh -c " + shellQuote("mount -t tmpfs -o size=48k none \"$0\" && exec \"$@\"") + " " +
                shellQuote(disk.string()) + " ");
        EXPECT_EQ(failed.status, 1) << failed.err;
        EXPECT_NE(failed.err.find(": the disk is full"), std::string::npos) << failed.err;
        EXPECT_EQ(failed.err.find("INSERT"), std::string::npos) << failed.err;
        EXPECT_TRUE(fs::is_empty(disk)) << "the mount went with its namespace";
    }
}

// The working tables go where SQLITE_TMPDIR says; a folder too small for them
// once gave "database or disk is full" and nothing more.
TEST_F(ExportCommandTest, RunningOutOfTemporarySpaceNamesTheFolderAndWhatToDo) {
    if (brindle_test::runCommand("unshare -rm true").status != 0) GTEST_SKIP() << "no mount namespace here";
    const fs::path records = scratch() / "temporary-space.db";
    if (!fs::exists(records)) {
        ASSERT_EQ(run("sample-db --occurrences 20000 --out " + shellQuote(records.string())).status, 0);
    }
    const fs::path temporary = scratch() / "small-temporary-space";
    fs::create_directories(temporary);
    const fs::path out = scratch() / "temporary-space.csv";
    // As in the test above, $0 is the folder to mount on. SQLITE_TMPDIR points the tool there, and
    // --out lies outside the mount, so the working tables of 20000 occurrences run out of space
    // while the output does not.
    const Result failed = exportFrom(
        records, "--format csv --mode finest --grid MTBQ --out " + shellQuote(out.string()),
        "unshare -rm sh -c " + shellQuote("mount -t tmpfs -o size=64k none \"$0\" && SQLITE_TMPDIR=\"$0\" exec \"$@\"") +
            " " + shellQuote(temporary.string()) + " ");
    EXPECT_EQ(failed.status, 1) << failed.err;
    EXPECT_NE(failed.err.find("The temporary space in " + temporary.string() +
                              " ran out when the run's working tables had grown to "),
              std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find(" MB. Point SQLITE_TMPDIR at a folder with more free space and run again."),
              std::string::npos) << failed.err;
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(ExportCommandTest, AReportWithoutOccurrenceKeysIsRefused) {
    // A query that only reads passes the check on changes to the database; it fails because its
    // one column is not Taxon_Occurrence_Key.
    const Result refused = exportWith("--report-sql \"SELECT Sample_Key FROM Sample\" --format dbf --mode finest "
                                      "--grid MTBQ --out " + shellQuote(scratch().string()));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("The Brindle is only available for reports that include a taxon occurrence key"),
              std::string::npos)
        << refused.err;
}

// The lines on standard output are the result; a run whose list of files is
// lost once exited 0.
TEST_F(ExportCommandTest, AListOfFilesThatCannotBeWrittenFailsTheRun) {
    const fs::path out = scratch() / "listed.csv";
    const fs::path err = scratch() / "listed.err";
    // In a group, so that the runner's own 2>&1 leaves stderr in its file.
    const auto failed = brindle_test::runCommand(
        "{ HOME=" + shellQuote(scratch().string()) + " LC_ALL=C LANGUAGE= " + kBrindle + " export --database " +
        shellQuote(database().string()) + " --format csv --mode finest --grid MTB --overwrite --out " +
        shellQuote(out.string()) + " >/dev/full 2>" + shellQuote(err.string()) + "; }");
    // The files are already published when the list fails, so the status reports the lost list,
    // not a lost export; the output stays where it is. A write to /dev/full fails as on a full
    // disk.
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(readBytes(err).find("Error: The files are in place, but their list could not be written to standard "
                                  "output: the disk is full"),
              std::string::npos)
        << readBytes(err);
    EXPECT_TRUE(fs::exists(out));
    const auto centre = brindle_test::runCommand("{ " + kBrindle + " centre --system QQQ 3920 >/dev/full 2>" +
                                                 shellQuote(err.string()) + "; }");
    EXPECT_EQ(centre.status, 1);
    // 2> empties the file before the second command, so it can be compared as a whole.
    EXPECT_EQ(readBytes(err), "Error: Standard output could not be written: the disk is full\n");
}

// A Ctrl-C that comes before any of the program's code has run: blocked and
// pending through exec, it is delivered as soon as the program lets it in.
// Once, one in the first milliseconds ended the export as a killed process.
TEST_F(ExportCommandTest, ACtrlCFromTheVeryStartIsTheExportsCancelAndEndsTheOtherTools) {
    // Python blocks SIGINT, sends it to itself and then replaces itself with the tool; with -c,
    // sys.argv[1] is the first word after the script, that is the program's path, and sys.argv[1:]
    // its argument list. execv does not search PATH, so the word must be a path. Without the block
    // Python itself would be interrupted.
    const std::string pending =
        "/usr/bin/python3 -c " +
        shellQuote("import os, signal, sys\nsignal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT})\n"
                   "os.kill(os.getpid(), signal.SIGINT)\nos.execv(sys.argv[1], sys.argv[1:])") +
        " ";
    const fs::path out = scratch() / "cancelled-at-once.csv";
    const Result cancelled =
        exportFrom(database(), "--format csv --mode finest --grid MTB --out " + shellQuote(out.string()), pending);
    EXPECT_EQ(cancelled.status, 3) << cancelled.err;
    EXPECT_NE(cancelled.err.find("Export was cancelled"), std::string::npos) << cancelled.err;
    EXPECT_FALSE(fs::exists(out));
    // A tool that is no export ends as Ctrl-C ends any program.
    const Result centre = run("centre --system QQQ 3920", pending);
    // The shell reports a program ended by a signal as 128 plus its number, 130 for SIGINT, so
    // this is a death by the signal and not an exit of the tool's own choosing.
    EXPECT_EQ(centre.status, 128 + SIGINT) << centre.err;
    EXPECT_EQ(centre.out, "");
}

// An interrupted replacing export: the earlier output of the same name stays
// byte for byte. A signal comes once the run's writer has begun its main file
// in the staging folder.
struct Interruption {
    const char* format;
    int signal;
};

void PrintTo(const Interruption& c, std::ostream* os) { *os << c.format << " " << strsignal(c.signal); }

class InterruptedExport : public ExportCommandTest, public ::testing::WithParamInterface<Interruption> {
protected:
    // Hides the base class's function of the same name, which googletest then does not call by
    // itself; the call must come first, as scratch() is used in the next line. The 30000
    // occurrences make the export last long enough for a signal to reach it in the middle of its
    // work.
    static void SetUpTestSuite() {
        ExportCommandTest::SetUpTestSuite();
        big_ = scratch() / "big.db";
        ASSERT_EQ(run("sample-db --out " + shellQuote(big_.string()) + " --occurrences 30000").status, 0);
    }
    // The staged file of that name, once some staging folder of out holds it.
    static bool staged(const fs::path& out, const std::string& name) {
        // With an error code, a folder that cannot be opened gives an empty range instead of an
        // exception, and the answer is false.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(out, error))
            if (entry.path().filename().string().rfind(".brindle-", 0) == 0 && fs::exists(entry.path() / name))
                return true;
        return false;
    }
    // One database for the whole suite, set before its first case.
    static inline fs::path big_;
};

TEST_P(InterruptedExport, LeavesTheEarlierOutputAsItWas) {
    const Interruption c = GetParam();
    const std::string format = c.format;
    const bool dbf = format == "dbf";
    const fs::path out = scratch() / ("interrupted-" + format + "-" + std::to_string(c.signal));
    fs::create_directories(out);
    const std::string extension = format == "dwca" ? "zip" : format;
    const fs::path target = dbf ? out : out / ("atlas." + extension);
    // The earlier output comes from the small database and MTBQ, the interrupted run from the
    // large one and MTBQQQ, so a file it had replaced would differ in its bytes.
    const std::string common = "--format " + format + " --mode finest --grid MTBQ --out " + shellQuote(target.string());
    ASSERT_EQ(exportWith(common).status, 0);
    std::vector<std::pair<fs::path, std::string>> earlier;
    for (const auto& entry : fs::directory_iterator(out)) earlier.emplace_back(entry.path(), readBytes(entry.path()));
    ASSERT_GE(earlier.size(), 2u);

    const fs::path err = scratch() / "interrupted-stderr.txt";
    // The archive is zipped at the end from its occurrences, staged first.
    const std::string mainFile = dbf ? "DATA.DBF" : format == "dwca" ? "atlas.zip.occurrence.txt" : "atlas." + extension;
    // Forked directly and without a shell between, so that child is the tool's own process and the
    // signal reaches it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::freopen(err.c_str(), "w", stderr);
        std::freopen("/dev/null", "w", stdout);
        // The argument list of execl must end in a null pointer of pointer type, hence the cast.
        // If the program cannot be started, execl returns and _exit ends the child without running
        // the test program's exit handlers or flushing its copied buffers.
        execl(kBrindle.c_str(), kBrindle.c_str(), "export", "--database", big_.c_str(), "--format", format.c_str(),
              "--mode", "finest", "--grid", "MTBQQQ", "--out", target.c_str(), "--overwrite",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    bool exited = false;
    // Waits for the moment the main file is there under its staging folder. WNOHANG makes waitpid
    // return 0 while the tool runs, so a run that ends too early is noticed instead of being
    // waited for without end.
    while (!staged(out, mainFile)) {
        if (waitpid(child, &status, WNOHANG) == child) {
            exited = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // After waitpid has collected the child its number may belong to another process, so the test
    // must stop before kill.
    ASSERT_FALSE(exited) << readBytes(err);
    kill(child, c.signal);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Ctrl-C is Cancel; SIGTERM and SIGHUP cancel too, then end the process as
    // their senders expect. Once they left the staging folder and the lock.
    const bool cancels = c.signal != SIGKILL;
    // SIGINT is answered with an orderly exit of status 3. For the others the process must have
    // died by the signal that was sent, also where it cleaned up first.
    if (c.signal == SIGINT) {
        ASSERT_TRUE(WIFEXITED(status)) << readBytes(err);
        EXPECT_EQ(WEXITSTATUS(status), 3) << readBytes(err);
    } else {
        ASSERT_TRUE(WIFSIGNALED(status)) << readBytes(err);
        EXPECT_EQ(WTERMSIG(status), c.signal) << readBytes(err);
    }
    if (cancels) {
        EXPECT_NE(readBytes(err).find("Export was cancelled"), std::string::npos) << readBytes(err);
    }
    for (const auto& [file, bytes] : earlier) EXPECT_EQ(readBytes(file), bytes) << file;
    // A killed run's lock file may stay, hidden like its staging folder; it holds no lock.
    const fs::path lockFile = dbf ? out / ".brindle.lock" : out / (".atlas." + extension + ".lock");
    // The staging folder is no regular file and the lock is left out by name. With the bytes of
    // the earlier files checked above, an equal count means the same set of files.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(out))
        files += entry.is_regular_file() && entry.path() != lockFile ? 1 : 0;
    EXPECT_EQ(files, earlier.size()) << "no other file is in the output's place";
    // SIGKILL cannot be caught, so no cleanup can be asked of it here; its leftovers are checked
    // after the next run.
    if (cancels) {
        EXPECT_FALSE(staged(out, mainFile)) << "a cancelled run leaves no temporary file";
        EXPECT_FALSE(fs::exists(lockFile)) << "a cancelled run leaves no lock file";
    }

    // What a killed run left behind goes with the next run into the folder.
    ASSERT_EQ(exportWith(common + " --overwrite").status, 0);
    // By now this holds after SIGKILL too: the following run must clear the abandoned staging
    // folder and lock file and not stop at them.
    EXPECT_FALSE(staged(out, mainFile));
    EXPECT_FALSE(fs::exists(lockFile));
}

// Each format listed gets one signal at least, and dbf, csv, shp and dwca meet SIGKILL as well. A
// pair of format and signal must occur once, as it names both the test and its folder.
INSTANTIATE_TEST_SUITE_P(EveryFormat, InterruptedExport,
                         ::testing::Values(Interruption{"dbf", SIGINT}, Interruption{"csv", SIGINT},
                                           Interruption{"shp", SIGINT}, Interruption{"dbf", SIGKILL},
                                           Interruption{"csv", SIGKILL}, Interruption{"shp", SIGKILL},
                                           Interruption{"gpkg", SIGTERM}, Interruption{"geojson", SIGHUP},
                                           Interruption{"pdf", SIGINT}, Interruption{"dwca", SIGINT},
                                           Interruption{"dwca", SIGKILL}),
                         [](const auto& info) {
                             const int signal = info.param.signal;
                             // The last branch takes whatever is left, so a further signal in the
                             // list needs a branch of its own or its case is called sighup.
                             return std::string(info.param.format) + "_" +
                                    (signal == SIGINT    ? "sigint"
                                     : signal == SIGKILL ? "sigkill"
                                     : signal == SIGTERM ? "sigterm"
                                                         : "sighup");
                         });

// Work that would never end: a report query, and a processing script of an
// add-in folder that someone edited.
enum class Endless { ReportQuery, ProcessingScript };
// The name becomes the test's name and a part of its folder and file names, so it must consist of
// letters, digits or underscores.
struct EndlessWork {
    const char* name;
    Endless what;
};

class CtrlC : public ExportCommandTest, public ::testing::WithParamInterface<EndlessWork> {};

TEST_P(CtrlC, StopsAStatementThatWouldNeverEndAndTheRunExitsCancelled) {
    const fs::path addin = scratch() / (std::string("addin-") + GetParam().name);
    // The copy is made afresh because fs::copy fails on files that exist, and because the script
    // would otherwise gain its endless statement once more with each run. The build's own add-in
    // folder stays unchanged.
    fs::remove_all(addin);
    fs::copy(fs::path(BRINDLE_BINARY_DIR) / "addin", addin, fs::copy_options::recursive);
    std::vector<std::string> arguments{kBrindle, "export", "--database", database().string(), "--format", "csv",
                                       "--mode", "aggregated", "--grid", "MTBQ", "--out",
                                       (scratch() / (std::string("endless-") + GetParam().name + ".csv")).string(),
                                       "--overwrite", "--addin-path", addin.string()};
    // A recursive query without a limit: n counts up from 1 and has no last row. In the report
    // query it delivers rows without end, while COUNT(*) in the script never delivers its first,
    // so the cancel has to work both between rows and inside a single step.
    const char* endless = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n)";
    if (GetParam().what == Endless::ProcessingScript) {
        std::ofstream(addin / "Brindle" / "processing3.sql", std::ios::app)
            << "\nCREATE TEMP TABLE [#endless] AS " << endless << " SELECT COUNT(*) AS c FROM n;\n";
    } else {
        // The column needs this name, or the report would be refused for lacking occurrence keys.
        arguments.push_back("--report-sql");
        arguments.push_back(std::string(endless) + " SELECT i AS Taxon_Occurrence_Key FROM n");
    }
    const fs::path err = scratch() / "ctrl-c-stderr.txt";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::freopen(err.c_str(), "w", stderr);
        std::freopen("/dev/null", "w", stdout);
        // execv takes pointers to writable characters and a null pointer at the end. They point
        // into the strings of arguments, which must not change until the call.
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(kBrindle.c_str(), argv.data());
        _exit(127);
    }
    // Time to reach the endless statement, since nothing outside the process shows when it starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill(child, SIGINT);
    // A run that ignores the signal is killed after a while, so the suite ends either way.
    int status = 0;
    pid_t ended = 0;
    // Up to 300 waits of 100 ms, 30 s in all. waitpid gives 0 as long as the tool runs, the
    // child's number once it has ended.
    for (int i = 0; i < 300 && (ended = waitpid(child, &status, WNOHANG)) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (ended == 0) {
        // SIGKILL cannot be ignored, so the waitpid after it returns and leaves no zombie behind.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "still running 30 s after Ctrl-C: " << readBytes(err);
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": " << readBytes(err);
    EXPECT_EQ(WEXITSTATUS(status), 3) << readBytes(err);
    EXPECT_NE(readBytes(err).find("Export was cancelled"), std::string::npos) << readBytes(err);
}

INSTANTIATE_TEST_SUITE_P(EndlessStatements, CtrlC,
                         ::testing::Values(EndlessWork{"ReportQuery", Endless::ReportQuery},
                                           EndlessWork{"ProcessingScript", Endless::ProcessingScript}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
