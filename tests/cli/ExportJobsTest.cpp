// `brindle export --jobs`: however many parts a run prepares side by side, it
// writes the same bytes, says the same and leaves out the same occurrences.
#include "ToolFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using brindle_test::ToolResult;
using brindle_test::shellQuote;

// What the program said, without the count of suppressed leaks that a
// sanitized build adds at its exit (the libraries' own, which vary from run to run).
std::string withoutLeakSummary(const std::string& said) {
    const auto at = said.find("-----------------------------------------------------\nSuppressions used:");
    return at == std::string::npos ? said : said.substr(0, at);
}

template <long Occurrences>
class JobsTest : public brindle_test::ToolTest<Occurrences> {
    using Tool = brindle_test::ToolTest<Occurrences>;

protected:
    // Every file of the run, by its name, with its bytes; a GeoPackage's
    // contents as its rows without the time of its last change.
    static std::map<std::string, std::string> runFiles(const fs::path& folder) {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            const std::string name = fs::relative(entry.path(), folder).string();
            if (entry.path().extension() == ".zip") {
                addArchiveEntries(files, name, entry.path());
                continue;
            }
            if (entry.path().extension() != ".gpkg") {
                files[name] = brindle_test::readBytes(entry.path());
                continue;
            }
            const auto dump = brindle_test::runCommand("sqlite3 -readonly " + shellQuote(entry.path().string()) +
                                                       " .dump");
            EXPECT_EQ(dump.status, 0) << dump.output;
            files[name] = std::regex_replace(dump.output, std::regex("'[0-9-]+T[0-9:.]+Z'"), "'time'");
        }
        return files;
    }

    // A Darwin Core Archive's entries in their order, each with its bytes;
    // eml.xml without the time the run was made, which is all two runs differ in.
    static void addArchiveEntries(std::map<std::string, std::string>& files, const std::string& name,
                                  const fs::path& archive) {
        const std::string quoted = shellQuote(archive.string());
        const auto listed = brindle_test::runCommand("unzip -Z1 " + quoted);
        EXPECT_EQ(listed.status, 0) << listed.output;
        files[name] = listed.output;
        for (const std::string entry : {"meta.xml", "eml.xml", "occurrence.txt"}) {
            const auto bytes = brindle_test::runCommand("unzip -p " + quoted + " " + entry);
            EXPECT_EQ(bytes.status, 0) << bytes.output;
            files[name + "/" + entry] =
                entry == "eml.xml" ? std::regex_replace(bytes.output, std::regex("[0-9-]{10}(T[0-9:]{8}Z)?"), "time")
                                   : bytes.output;
        }
    }

    // The run's files and what it said, with --jobs jobs, into the same folder each time.
    static std::pair<std::map<std::string, std::string>, std::string> exportWith(
        int jobs, const std::string& arguments, const std::string& format,
        const fs::path& records = Tool::database()) {
        const fs::path folder = Tool::freshFolder("run");
        const bool intoFolder = format == "dbf" || format == "svg" || format == "png";
        const std::string extension = format == "dwca" ? "zip" : format;
        const fs::path target = intoFolder ? folder / "out" : folder / ("atlas." + extension);
        if (intoFolder) fs::create_directories(target);
        const ToolResult done =
            Tool::exportFrom(records, "--addin-path " BRINDLE_ADDIN_DIR " --jobs " + std::to_string(jobs) + " --format " +
                                       format + " " + arguments + " --out " + shellQuote(target.string()) +
                                       " --excluded " + shellQuote((folder / "excluded.csv").string()));
        EXPECT_EQ(done.status, 0) << done.err;
        return {runFiles(folder), withoutLeakSummary(done.out + done.err)};
    }
};

// Enough occurrences for four parts of a run.
using ExportJobsTest = JobsTest<6000>;

class ExportJobsOfEveryFormat : public ExportJobsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ExportJobsOfEveryFormat, EveryFileOfEveryModeAndGridIsTheSameWithOneJobAndWithFour) {
    const std::string format = GetParam();
    for (const char* mode : {"finest", "aggregated"}) {
        for (const char* grid : {"MTB", "MTBQ", "MTBQQ", "MTBQQQ", "MTBQYX"}) {
            SCOPED_TRACE(std::string(mode) + " " + grid);
            const std::string arguments = std::string("--mode ") + mode + " --grid " + grid;
            const auto [one, saidByOne] = exportWith(1, arguments, format);
            const auto [four, saidByFour] = exportWith(4, arguments, format);
            EXPECT_EQ(saidByOne, saidByFour);
            ASSERT_EQ(one.size(), four.size());
            EXPECT_TRUE(one.count("excluded.csv"));
            for (const auto& [name, bytes] : one) {
                ASSERT_TRUE(four.count(name)) << name;
                EXPECT_TRUE(bytes == four.at(name)) << name << " differs";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, ExportJobsOfEveryFormat,
                         ::testing::Values("dbf", "csv", "shp", "gpkg", "geojson", "svg", "dwca"),
                         [](const auto& info) { return std::string(info.param); });

// A report may name an occurrence more than once, far apart, and hold rows of
// other types; each occurrence counts once wherever the parts split it, and
// the options that pick rows pick the same ones.
TEST_F(ExportJobsTest, AReportThatRepeatsItsKeysAndTheOptionsThatPickRowsGiveTheSameFilesInParts) {
    const std::string repeating =
        "SELECT Taxon_Occurrence_Key AS Occurrence_Key, 'T' AS Type FROM Taxon_Occurrence UNION ALL "
        "SELECT Taxon_Occurrence_Key, 't' FROM Taxon_Occurrence WHERE rowid % 3 = 0 UNION ALL "
        "SELECT Taxon_Occurrence_Key, 'S' FROM Taxon_Occurrence WHERE rowid % 5 = 0 UNION ALL "
        "SELECT NULL, 'T' UNION ALL SELECT 'NOSUCHOCCURRENCE', 'T'";
    const std::string cases[] = {
        "--mode finest --grid MTBQYX --report-sql " + shellQuote(repeating),
        "--mode finest --grid MTBQ --region '3000-4520;5015'",
        "--mode finest --grid MTBQQ --synonyms preferred",
    };
    for (const std::string& arguments : cases) {
        SCOPED_TRACE(arguments);
        const auto [one, saidByOne] = exportWith(1, arguments, "csv");
        const auto [four, saidByFour] = exportWith(4, arguments, "csv");
        EXPECT_EQ(saidByOne, saidByFour);
        EXPECT_NE(saidByOne.find("occurrences in the report"), std::string::npos) << saidByOne;
        EXPECT_TRUE(one == four);
        EXPECT_GT(one.at("atlas.csv").size(), 1000u);
    }
}

// Every occurrence of a host whose occurrence table has no index of its key,
// whose rows stand against the order of the keys, some twice and one without
// a key: the parts take ranges of the keys, and the files follow the keys.
TEST_F(ExportJobsTest, EveryOccurrenceOfAHostWithoutTheKeysIndexComesInTheOrderOfItsKeysInParts) {
    const fs::path records = changedDatabase("keyless.db", R"(
        CREATE TABLE o AS SELECT * FROM Taxon_Occurrence ORDER BY Taxon_Occurrence_Key DESC;
        DROP TABLE Taxon_Occurrence;
        ALTER TABLE o RENAME TO Taxon_Occurrence;
        INSERT INTO Taxon_Occurrence SELECT * FROM Taxon_Occurrence WHERE rowid % 7 = 0;
        INSERT INTO Taxon_Occurrence SELECT NULL, Sample_Key, Zero_Abundance, Confidential, Verified
            FROM Taxon_Occurrence LIMIT 1;)");
    const auto [one, saidByOne] = exportWith(1, "--mode finest --grid MTBQQ", "dwca", records);
    const auto [four, saidByFour] = exportWith(4, "--mode finest --grid MTBQQ", "dwca", records);
    EXPECT_EQ(saidByOne, saidByFour);
    EXPECT_NE(saidByOne.find("not in the records database"), std::string::npos) << saidByOne;
    EXPECT_TRUE(one == four);
    std::vector<std::string> keys;
    std::istringstream rows(one.at("atlas.zip/occurrence.txt"));
    std::string row;
    std::getline(rows, row);
    while (std::getline(rows, row)) keys.push_back(row.substr(0, row.find('\t')));
    EXPECT_GT(keys.size(), 4000u);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

// Enough points outside the MTB grid's own systems that the run converts
// them in several threads at once: the same squares, and the same points
// left out, as one thread's walk.
class ExportJobsOfManyPoints : public JobsTest<200000> {};

TEST_F(ExportJobsOfManyPoints, PointsConvertedSideBySideGiveTheFilesOfOneWalk) {
    for (const char* arguments : {"--mode finest --grid MTBQQQ", "--mode aggregated --grid MTBQYX --non-german convert"}) {
        SCOPED_TRACE(arguments);
        const auto [one, saidByOne] = exportWith(1, arguments, "csv");
        const auto [four, saidByFour] = exportWith(4, arguments, "csv");
        EXPECT_EQ(saidByOne, saidByFour);
        EXPECT_NE(saidByOne.find("outside the range of the selected output grid system"), std::string::npos)
            << saidByOne;
        EXPECT_TRUE(one == four);
    }
}

}  // namespace
