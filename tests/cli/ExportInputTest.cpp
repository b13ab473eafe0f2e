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
    // A copy of the sample database changed by one SQL statement.
    static fs::path changedDatabase(const std::string& name, const std::string& sql) {
        const fs::path copy = scratch() / name;
        fs::copy_file(database(), copy, fs::copy_options::overwrite_existing);
        const brindle_test::CommandResult changed = brindle_test::runCommand(
            "/usr/bin/python3 -c " +
            shellQuote("import sqlite3, sys\nc = sqlite3.connect(sys.argv[1])\nc.execute(sys.argv[2])\nc.commit()") +
            " " + shellQuote(copy.string()) + " " + shellQuote(sql));
        EXPECT_EQ(changed.status, 0) << changed.output;
        return copy;
    }
};

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) files.push_back(entry.path());
    return files;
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

}  // namespace
