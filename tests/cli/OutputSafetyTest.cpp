// `brindle export` never replaces what is not its own: the records database
// under any name or link, the add-in folder, files of a foreign extension; it
// lists exactly the files it put in place, and a second run into the same
// output waits for the first instead of mixing its files with it.
#include "ToolFixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using brindle_test::ToolResult;
using brindle_test::readBytes;
using brindle_test::shellQuote;

using brindle_test::kBrindle;

// The lines of a text, without their line ends.
std::vector<std::string> linesOf(const std::string& text) {
    // Text after the last line end is dropped: "a\nb" gives just "a", and a text with no line end
    // gives an empty list.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Sorted, because the order of a directory_iterator is unspecified and the tests compare whole
// lists. Dot files are included, so a lock file left behind shows up; the contents of subfolders
// are not.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The sample database of 300 occurrences is made once per suite. The two parameterised fixtures
// below derive from this class and are suites of their own, so each gets a new scratch folder and
// database through the same static scratch_. Tests that need the database inside their output
// folder work on a copy, so that a failing case cannot spoil the sample for those after it.
class OutputSafetyTest : public brindle_test::ToolTest<300> {
protected:
    // Hides the base's function of the same name and fixes the mode and the grid. It takes no
    // prefix, so a test that needs a wrapper around the tool or another mode calls run or starts
    // the tool itself.
    static brindle_test::ToolResult exportFrom(const fs::path& records, const std::string& arguments) {
        return ToolTest::exportFrom(records, "--mode finest --grid MTBQ " + arguments);
    }
};

// How the records database meets the output.
enum class Meeting { SameName, SymbolicLink, HardLink };

// One clash between the database and a file the export would write. With SameName, databaseName
// and meets must be equal, since the test then makes no link and the database itself is the file
// in the way.
struct DatabaseCase {
    // Names both the case's folder and the generated test, so it has to be unique and made of
    // letters and digits.
    const char* name;
    const char* format;
    const char* databaseName;  // what the records database is called in the case's folder
    const char* out;           // --out, in the case's folder ("" for the folder itself)
    const char* meets;         // the file of the output that would be the database
    Meeting meeting;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in its messages;
// without it a struct is printed as raw bytes.
void PrintTo(const DatabaseCase& c, std::ostream* os) { *os << c.name; }

class RecordsDatabase : public OutputSafetyTest, public ::testing::WithParamInterface<DatabaseCase> {};

// Puts a copy of the database where the export would write, runs the export with leave to
// overwrite, and expects a refusal that names both paths and leaves the folder untouched.
TEST_P(RecordsDatabase, IsRefusedAsAnOutputAndKeptAsItWas) {
    const DatabaseCase c = GetParam();
    const fs::path folder = freshFolder(std::string("database-") + c.name);
    const fs::path records = folder / c.databaseName;
    fs::copy_file(database(), records);
    // The copy has to exist before this, as a hard link needs an existing file. Both kinds of link
    // carry the name of the output file and lead to the database.
    if (c.meeting == Meeting::SymbolicLink) fs::create_symlink(records, folder / c.meets);
    if (c.meeting == Meeting::HardLink) fs::create_hard_link(records, folder / c.meets);
    // Taken after the links are made, so that the comparison at the end covers them too.
    const std::string bytes = readBytes(records);
    const std::vector<std::string> before = namesIn(folder);
    // With --overwrite the refusal cannot stem from the plain rule about existing files. Where
    // c.out is empty, folder / "" is the folder with a trailing separator, so --out names the
    // folder itself.
    const ToolResult refused = exportFrom(
        records, std::string("--format ") + c.format + " --overwrite --out " + shellQuote((folder / c.out).string()));

    // Status 2 is what the tests here expect when the arguments name a forbidden output; a run
    // that fails for another reason ends with 1, an interrupted one with 3.
    EXPECT_EQ(refused.status, 2) << refused.err;
    // The message has to give the output under its own name in the folder, not the target of the
    // link, followed by the database as it was passed to --database.
    EXPECT_NE(refused.err.find("The export would write " + (folder / c.meets).string() +
                          ", which is the records database " + records.string()),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(readBytes(records), bytes);
    EXPECT_EQ(namesIn(folder), before) << "nothing written, nothing removed";
    // The list of names would look the same if a regular file had taken the link's place, and the
    // database's bytes would be unchanged as well, so the link itself is checked.
    if (c.meeting == Meeting::SymbolicLink) {
        EXPECT_TRUE(fs::is_symlink(folder / c.meets));
    }
}

// Several cases clash with a companion file and not with --out itself. ShapefileTable, for one,
// asks for atlas.shp while the database is called atlas.dbf, the table that belongs to that
// shapefile; the settings copy and the .shx index are covered in the same way. An empty out stands
// for the dbf format, which writes into a folder, where DATA.DBF and settings.ini are the names to
// collide with. The lambda at the end turns the case's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    EveryWayItCanBeNamed, RecordsDatabase,
    ::testing::Values(DatabaseCase{"SameName", "csv", "atlas.csv", "atlas.csv", "atlas.csv", Meeting::SameName},
                      DatabaseCase{"SymbolicLink", "csv", "records.db", "atlas.csv", "atlas.csv",
                                   Meeting::SymbolicLink},
                      DatabaseCase{"HardLink", "gpkg", "records.db", "atlas.gpkg", "atlas.gpkg", Meeting::HardLink},
                      DatabaseCase{"ShapefileTable", "shp", "atlas.dbf", "atlas.shp", "atlas.dbf",
                                   Meeting::SameName},
                      DatabaseCase{"LinkedShapefileIndex", "shp", "records.db", "atlas.shp", "atlas.shx",
                                   Meeting::SymbolicLink},
                      DatabaseCase{"SettingsCopy", "geojson", "atlas.geojson.settings.ini", "atlas.geojson",
                                   "atlas.geojson.settings.ini", Meeting::SameName},
                      DatabaseCase{"DataTableOfAFolder", "dbf", "DATA.DBF", "", "DATA.DBF", Meeting::SameName},
                      DatabaseCase{"FolderSettingsCopy", "dbf", "records.db", "", "settings.ini",
                                   Meeting::HardLink}),
    [](const auto& info) { return std::string(info.param.name); });

// An existing file offered as output to a format that wants another extension.
struct ExtensionCase {
    const char* format;
    const char* out;  // an existing file
    // The extension with its dot, as the message quotes it. It need not match the format's name:
    // dwca wants .zip.
    const char* wanted;
};

// A suite of its own, with its own sample database to copy from.
class ForeignExtension : public OutputSafetyTest, public ::testing::WithParamInterface<ExtensionCase> {};

// The records database itself and a file of notes among them: before, CSV
// text replaced the one and a shapefile export deleted both.
TEST_P(ForeignExtension, IsRefusedWithTheExtensionTheFormatWants) {
    const ExtensionCase c = GetParam();
    // Both parts are needed to keep the folders apart: shp occurs with two files and v.db with two
    // formats, giving for example extension-shp-v.db and extension-shp-notes.txt.
    const fs::path folder = freshFolder(std::string("extension-") + c.format + "-" + c.out);
    const fs::path existing = folder / c.out;
    // Whatever the name says, notes.txt included, the bytes are those of a records database, so
    // the same file can serve as --database below.
    fs::copy_file(database(), existing);
    const std::vector<std::string> before = namesIn(folder);
    // The file is input and output at once, which would also be a clash with the records database;
    // the message expected below is the one about the extension.
    const ToolResult refused = exportFrom(
        existing, std::string("--format ") + c.format + " --overwrite --out " + shellQuote(existing.string()));

    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.err.find("The output file " + existing.string() + " does not end in " + c.wanted), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find(std::string("Choose a name ending in ") + c.wanted + "."), std::string::npos) << refused.err;
    // Compared with the sample it was copied from, which the tool was not given in this run.
    EXPECT_EQ(readBytes(existing), readBytes(database()));
    EXPECT_EQ(namesIn(folder), before);
}

// The atlas.dwca case shows that a file named after the format is still refused when the format's
// extension is a different one, here .zip.
INSTANTIATE_TEST_SUITE_P(EveryFileFormat, ForeignExtension,
                         ::testing::Values(ExtensionCase{"csv", "v.db", ".csv"}, ExtensionCase{"shp", "v.db", ".shp"},
                                           ExtensionCase{"shp", "notes.txt", ".shp"},
                                           ExtensionCase{"gpkg", "atlas.sqlite", ".gpkg"},
                                           ExtensionCase{"geojson", "atlas.json", ".geojson"},
                                           ExtensionCase{"dwca", "atlas.dwca", ".zip"}));

// Asks for "notes" and expects notes.shp with its companions. The folder is new, so the export
// needs no --overwrite.
TEST_F(OutputSafetyTest, ANameWithoutExtensionGetsTheFormatsAndStdoutListsExactlyTheFilesWritten) {
    const fs::path folder = freshFolder("no-extension");
    const ToolResult done = exportFrom(database(), "--format shp --out " + shellQuote((folder / "notes").string()));
    ASSERT_EQ(done.status, 0) << done.err;
    // In the order in which the tool prints them, which the comparison with listed checks as well.
    // The settings copy is named after the whole file name, notes.shp, and not after "notes".
    const std::vector<std::string> expected{"notes.shp", "notes.shx", "notes.dbf", "notes.prj", "notes.cpg",
                                            "notes.shp.settings.ini"};
    std::vector<std::string> listed;
    for (const std::string& line : linesOf(done.out)) listed.push_back(fs::path(line).filename().string());
    EXPECT_EQ(listed, expected);
    // namesIn sorts, so the expected names are sorted for the second comparison, while expected
    // keeps the printed order.
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(namesIn(folder), sorted) << "no lock file or staging folder stays behind";
}

// Tries a file and two folders as outputs in a copy of the add-in folder; a check that failed
// would thus damage the copy and not the add-in folder of the source tree.
TEST_F(OutputSafetyTest, AnOutputInTheAddinFolderIsRefused) {
    const fs::path addin = freshFolder("addin-copy");
    fs::copy(BRINDLE_ADDIN_DIR, addin, fs::copy_options::recursive);
    // An empty folder, so that the refusal has to come from where it lies and not from what it
    // holds.
    fs::create_directories(addin / "atlas");
    const std::vector<std::string> before = namesIn(addin);
    // The csv format is given a file and dbf a folder: a new file at the top of the add-in folder,
    // the empty atlas folder, and the Brindle folder that holds the processing scripts.
    for (const auto& [format, out] : {std::pair{"csv", addin / "Brindle.csv"}, std::pair{"dbf", addin / "atlas"},
                                      std::pair{"dbf", addin / "Brindle"}}) {
        const ToolResult refused =
            exportFrom(database(),
                       std::string("--format ") + format + " --addin-path " + shellQuote(addin.string()) +
                           " --overwrite --out " + shellQuote(out.string()));
        EXPECT_EQ(refused.status, 2) << out << ": " << refused.err;
        EXPECT_NE(refused.err.find("lies in the add-in folder " + addin.string()), std::string::npos) << refused.err;
    }
    // This compares the top level alone, hence the separate looks into atlas and Brindle below.
    EXPECT_EQ(namesIn(addin), before);
    EXPECT_EQ(namesIn(addin / "atlas"), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(addin / "Brindle" / "settings.ini"));
}

// The add-in folder reached by another way in, a bind mount, is still the
// add-in folder. The mount is made in a mount namespace of the run's own, so
// that nothing of it outlives the test; without one the case is skipped.
TEST_F(OutputSafetyTest, AnOutputInTheAddinFolderReachedThroughABindMountIsRefused) {
    const fs::path addin = freshFolder("addin-bound");
    fs::copy(BRINDLE_ADDIN_DIR, addin, fs::copy_options::recursive);
    // A sibling of the add-in copy, so that comparing the two paths as text would not show that
    // they are the same folder.
    const fs::path mountPoint = freshFolder("addin-mount-point");
    // A trial run: unshare fails where the system does not permit a user and mount namespace, and
    // then the test has nothing to check.
    if (brindle_test::runCommand("unshare -rm true").status != 0) GTEST_SKIP() << "no mount namespace here";
    const std::vector<std::string> before = namesIn(addin);
    // The wrapper goes between the environment assignments and the tool. In sh -c, the first word
    // after the script becomes $0 (the add-in copy) and the second $1 (the mount point). After the
    // mount, shift drops $1, so "$@" is the tool with its arguments, and exec runs it inside the
    // namespace. The names stay quoted, which keeps paths with spaces whole.
    const ToolResult refused = run(
        "export --database " + shellQuote(database().string()) + " --mode finest --grid MTBQ --format csv --addin-path " +
            shellQuote(addin.string()) + " --out " + shellQuote((mountPoint / "Brindle.csv").string()),
        "unshare -rm sh -c " +
            shellQuote("mount --bind \"$0\" \"$1\" && shift && exec \"$@\"") + " " + shellQuote(addin.string()) + " " +
            shellQuote(mountPoint.string()) + " ");
    EXPECT_EQ(refused.status, 2) << refused.err;
    // The message names the add-in folder as given to --addin-path, not the mount point through
    // which --out reached it.
    EXPECT_NE(refused.err.find("lies in the add-in folder " + addin.string()), std::string::npos) << refused.err;
    EXPECT_EQ(namesIn(addin), before);
}

// A processing script of the add-in folder that would copy the records
// database (VACUUM INTO) fails the run, and writes no copy.
TEST_F(OutputSafetyTest, AProcessingScriptCannotCopyTheRecordsDatabase) {
    const fs::path addin = freshFolder("addin-vacuum");
    fs::copy(BRINDLE_ADDIN_DIR, addin, fs::copy_options::recursive);
    // Outside the output folder, so the two checks at the end look at different places: no copy
    // here, and nothing in the output folder.
    const fs::path copy = scratch() / "copy-of-records.db";
    const fs::path script = addin / "Brindle" / "processing1.sql";
    // The arguments are evaluated before the call, so the old script is read before the file is
    // rewritten; the new statement ends up in front of it.
    brindle_test::writeBytes(script, "VACUUM INTO '" + copy.string() + "';\n" + readBytes(script));
    const fs::path out = freshFolder("vacuum-out");
    // Calls run directly because exportFrom would set the mode to finest, and this run is an
    // aggregated one.
    const ToolResult failed = run("export --database " + shellQuote(database().string()) +
                                  " --mode aggregated --grid MTBQ --format csv --addin-path " + shellQuote(addin.string()) +
                                  " --out " + shellQuote((out / "atlas.csv").string()));
    // Status 1 and not 2: the arguments are acceptable, and the run fails while it processes the
    // script.
    EXPECT_EQ(failed.status, 1) << failed.err;
    EXPECT_NE(failed.err.find("Error during processing of script 1"), std::string::npos) << failed.err;
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::is_empty(out));
}

// A run that never ends by itself (an endless statement in a processing
// script of its add-in folder) holds the output while the second one tries.
TEST_F(OutputSafetyTest, ASecondRunIntoTheSameOutputWaitsThenFailsNamingTheFirst) {
    // The first run is forked here, as its process id is needed twice: to recognise its lock and
    // to send it a signal. The order matters from then on: the first run must be ended and waited
    // for before an ASSERT may leave the test, or it would go on running.
    const fs::path addin = freshFolder("addin-endless");
    fs::copy(BRINDLE_ADDIN_DIR, addin, fs::copy_options::recursive);
    // The recursion has no bound, so COUNT(*) waits for rows without end. The stream is a
    // temporary and closes the file at the end of this statement, before the tool reads it.
    std::ofstream(addin / "Brindle" / "processing3.sql", std::ios::app)
        << "\nCREATE TEMP TABLE [#endless] AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
           "SELECT COUNT(*) AS c FROM n;\n";
    const fs::path folder = freshFolder("two-runs");
    const fs::path target = folder / "atlas.csv";
    // The lock lies beside the output file, as a dot file made from its name.
    const fs::path lockFile = folder / ".atlas.csv.lock";

    // Kept out of the output folder, which is later expected to be empty.
    const fs::path err = scratch_->path() / "first-stderr.txt";
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        // In the child: its streams go to a file and to /dev/null, so they do not mix with the
        // test's own output.
        std::freopen(err.c_str(), "w", stderr);
        std::freopen("/dev/null", "w", stdout);
        // exec keeps the process id, so the id that fork returned is the one the tool writes into
        // its lock file.
        execl(kBrindle.c_str(), kBrindle.c_str(), "export", "--database", database().c_str(), "--format", "csv",
              "--mode", "aggregated", "--grid", "MTBQ", "--out", target.c_str(), "--addin-path", addin.c_str(),
              static_cast<char*>(nullptr));
        // Reached when exec fails. _exit skips the exit handlers and the stream buffers copied
        // from the test process.
        _exit(127);
    }
    // The first run has its lock once its process id is in the lock file.
    const std::string pid = std::to_string(first);
    // Up to 300 pauses of 100 ms, about 30 seconds. The line end is part of the comparison, so an
    // id written in part does not count.
    for (int i = 0; i < 300 && readBytes(lockFile) != pid + "\n"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Kept for later instead of asserted here, because a failing ASSERT would return while the
    // first run is still going.
    const bool locked = readBytes(lockFile) == pid + "\n";
    const auto started = std::chrono::steady_clock::now();
    // Uses neither the changed add-in folder nor its endless script, so it would end by itself if
    // the lock did not stop it.
    const ToolResult second = exportFrom(database(), "--format csv --overwrite --out " + shellQuote(target.string()));
    const auto waited = std::chrono::steady_clock::now() - started;

    // What Ctrl-C sends. The tool is expected to end in order, removing its lock file on the way.
    kill(first, SIGINT);
    int status = 0;
    pid_t ended = 0;
    // With WNOHANG, waitpid returns 0 while the process still runs, so the loop ends with its id,
    // or with 0 after some 30 seconds.
    for (int i = 0; i < 300 && (ended = waitpid(first, &status, WNOHANG)) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The last resort: SIGKILL cannot be caught, and the blocking waitpid then collects the
    // process. ended stays 0, which makes the ASSERT further down report it.
    if (ended == 0) {
        kill(first, SIGKILL);
        waitpid(first, &status, 0);
    }

    // From here on the first run is gone, and an ASSERT may end the test.
    ASSERT_TRUE(locked) << readBytes(err);
    EXPECT_EQ(second.status, 1) << second.err;
    EXPECT_NE(second.err.find("Another export (process " + pid + ") is writing " + target.string()), std::string::npos)
        << second.err;
    EXPECT_GE(waited, std::chrono::seconds(2)) << "the second run waits a moment before it gives up";
    EXPECT_EQ(second.out, "");
    ASSERT_NE(ended, 0) << "the first run did not end after Ctrl-C: " << readBytes(err);
    // WIFEXITED tells an exit of the tool's own from a death by the signal; 3 is the status
    // expected after an interrupt.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << readBytes(err);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{}) << "the lock file goes with the run";

    // Once the first has ended, the output is free again.
    const ToolResult third = exportFrom(database(), "--format csv --out " + shellQuote(target.string()));
    // Run without --overwrite, so success also shows that the interrupted run left no atlas.csv.
    EXPECT_EQ(third.status, 0) << third.err;
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"atlas.csv", "atlas.csv.settings.ini", "atlas.csvt"}));
}

TEST_F(OutputSafetyTest, ALockFileAKilledRunLeftBehindHoldsNothingUp) {
    const fs::path folder = freshFolder("stale-lock");
    // For an output that is a folder the lock has this fixed name inside it. The file exists and
    // holds an id, yet no process holds the lock, and the run must go ahead at once.
    brindle_test::writeBytes(folder / ".brindle.lock", "999999\n");
    const ToolResult done = exportFrom(database(), "--format dbf --out " + shellQuote(folder.string()));
    ASSERT_EQ(done.status, 0) << done.err;
    // The old lock file has to be gone too. The capital names come first because the strings are
    // sorted by byte value.
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"DATA.CPG", "DATA.DBF", "TAXA.CPG", "TAXA.DBF", "settings.ini"}));
}

// The list of what a run leaves out is one of its outputs: refused where the
// output would be refused, and never written when the run cannot be.
TEST_F(OutputSafetyTest, AnExclusionListWhereNoOutputMayGoIsRefusedAndChangesNothing) {
    const fs::path folder = freshFolder("excluded-list");
    const fs::path records = folder / "records.db";
    fs::copy_file(database(), records);
    fs::create_symlink(records, folder / "link.db");
    const fs::path addin = freshFolder("excluded-addin");
    fs::copy(BRINDLE_ADDIN_DIR, addin, fs::copy_options::recursive);
    const fs::path csv = folder / "atlas.csv";
    // Makes an earlier export for the cases below to aim at; without it there would be no
    // atlas.csv or settings copy to protect.
    ASSERT_EQ(exportFrom(records, "--format csv --out " + shellQuote(csv.string())).status, 0);
    const std::string earlier = readBytes(csv);
    // From here on this name hides the fixture's database() function.
    const std::string database = readBytes(records);
    const std::string script = readBytes(addin / "Brindle" / "processing1.sql");

    // Paths an exclusion list may not take, with the part of the message that tells the reasons
    // apart. The link counts as the database it leads to, and the last path lies in a folder that
    // does not exist.
    const struct {
        fs::path list;
        const char* says;
    } cases[] = {
        {records, "which is the records database"},
        {folder / "link.db", "which is the records database"},
        {csv, "a file of the export's own output"},
        {folder / "atlas.csv.settings.ini", "a file of the export's own output"},
        {addin / "Brindle" / "processing1.sql", "in the add-in folder"},
        {folder / "missing" / "left out.csv", "does not exist"},
    };
    // --overwrite is given, so that the refusals cannot be put down to files that already exist.
    // Apart from --excluded, the arguments stay the same.
    for (const auto& c : cases) {
        const ToolResult refused =
            exportFrom(records, "--format csv --overwrite --out " + shellQuote(csv.string()) + " --addin-path " +
                                    shellQuote(addin.string()) + " --excluded " + shellQuote(c.list.string()));
        EXPECT_EQ(refused.status, 2) << c.list << ": " << refused.err;
        EXPECT_NE(refused.err.find(c.says), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out, "");
    }
    // Checked once after the loop: what one case changed would still show here. The folder's list
    // also proves that "missing" was not created.
    EXPECT_EQ(readBytes(records), database);
    EXPECT_EQ(readBytes(csv), earlier);
    EXPECT_EQ(readBytes(addin / "Brindle" / "processing1.sql"), script);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"atlas.csv", "atlas.csv.settings.ini", "atlas.csvt", "link.db", "records.db"}));
}

TEST_F(OutputSafetyTest, AnExistingExclusionListIsReplacedOnlyWithOverwriteAndListedWithTheFiles) {
    const fs::path folder = freshFolder("excluded-overwrite");
    const fs::path list = folder / "left out.csv";
    // In the output folder itself, but under a name that the dbf export does not use.
    brindle_test::writeBytes(list, "earlier list");
    const std::string out = " --format dbf --out " + shellQuote(folder.string()) + " --excluded " + shellQuote(list.string());

    const ToolResult kept = exportFrom(database(), out);
    // Status 1, unlike the refused places above: the path is allowed, and --overwrite would be
    // enough to make the run succeed.
    EXPECT_EQ(kept.status, 1) << kept.err;
    EXPECT_NE(kept.err.find("The file " + list.string() + " already exists."), std::string::npos) << kept.err;
    EXPECT_EQ(readBytes(list), "earlier list");
    // The tables are missing as well: an existing list stops the whole export and not just the
    // writing of the list.
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"left out.csv"});

    const ToolResult replaced = exportFrom(database(), out + " --overwrite");
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    // The list is printed last, after the files of the export, and with its full path.
    EXPECT_EQ(linesOf(replaced.out).back(), list.string());
    // rfind from position 0 can match at the very start alone, so this asks whether the file
    // begins with the header, and that its line ends with CR LF.
    EXPECT_EQ(readBytes(list).rfind("Taxon_Occurrence_Key,Step,Reason\r\n", 0), 0u);
}

}  // namespace
