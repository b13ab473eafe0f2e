// `brindle sample-db` on the built tool: what it leaves behind when it is
// given no file name or is killed half-way.
#include "support/RunCommand.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using brindle_test::CommandResult;
using brindle_test::shellQuote;

const std::string kBrindle = BRINDLE_BINARY_DIR "/bin/brindle";

TEST(SampleDbCommandTest, AnEmptyFileNameIsRefusedAndLeavesNothingInTheWorkingFolder) {
    const brindle_test::ScratchFolder folder;
    const CommandResult refused =
        brindle_test::runCommand("cd " + shellQuote(folder.path().string()) + " && " + kBrindle +
                                 " sample-db --occurrences 10 --addin-path " BRINDLE_ADDIN_DIR " --out ''");
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.output, "Error: --out needs the name of the database file to create\n");
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

// A kill gives the tool no chance to clean up: the next run of the same file does.
TEST(SampleDbCommandTest, ThePartAKilledRunLeavesIsRemovedByTheNextRun) {
    const brindle_test::ScratchFolder folder;
    const fs::path database = folder / "records.db";
    const fs::path part = folder / "records.db.part";

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl(kBrindle.c_str(), kBrindle.c_str(), "sample-db", "--occurrences", "5000000", "--addin-path",
                BRINDLE_ADDIN_DIR, "--out", database.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Killed once it has written some of the file.
    std::error_code error;
    for (int i = 0; i < 3000 && !(fs::exists(part, error) && fs::file_size(part, error) > 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
    ASSERT_TRUE(fs::exists(part));
    EXPECT_FALSE(fs::exists(database));

    const CommandResult again = brindle_test::runCommand(kBrindle + " sample-db --occurrences 50 --addin-path " +
                                                         BRINDLE_ADDIN_DIR " --out " + shellQuote(database.string()));
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_TRUE(fs::exists(database));
    EXPECT_FALSE(fs::exists(part));
}

}  // namespace
