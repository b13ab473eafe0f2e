// The output lock: held against a second taker (flock locks of two opens
// conflict within one process too), named in the refusal, gone with its
// owner, and not held up by a lock file that no process holds.
#include "run/OutputLock.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

namespace brindle::run {
namespace {

namespace fs = std::filesystem;
using brindle_test::readBytes;
using namespace std::chrono_literals;

// A file's lock bears the file's own name, so two outputs in one folder do not block each other; a
// folder gets one fixed name, with or without the closing slash.
TEST(OutputLock, TheLockFileSitsBesideAFileOrInsideAFolder) {
    EXPECT_EQ(OutputLock::lockFileOf("/data/out/atlas.csv", false), fs::path("/data/out/.atlas.csv.lock"));
    EXPECT_EQ(OutputLock::lockFileOf("/data/out/", true), fs::path("/data/out/.brindle.lock"));
    EXPECT_EQ(OutputLock::lockFileOf("/data/out", true), fs::path("/data/out/.brindle.lock"));
}

TEST(OutputLock, ASecondTakerWaitsItsPatienceThenLearnsWhoHoldsTheOutput) {
    brindle_test::ScratchFolder folder;
    const fs::path target = folder / "atlas.csv";
    const OutputLock first(target, false);
    const std::string pid = std::to_string(::getpid());
    EXPECT_EQ(first.file(), folder / ".atlas.csv.lock");
    EXPECT_EQ(readBytes(first.file()), pid + "\n");

    const auto started = std::chrono::steady_clock::now();
    try {
        const OutputLock second(target, false, 300ms);
        FAIL() << "taken twice";
    } catch (const OutputBusy& busy) {
        // Both takers are in this process, so the holder named in the refusal is its own process
        // id.
        EXPECT_EQ(busy.holder(), ::getpid());
        EXPECT_EQ(busy.output(), target);
        EXPECT_EQ(std::string(busy.what()), "Another export (process " + pid + ") is writing " + target.string() +
                                                ". Try again when it has finished, or choose another output.");
    }
    // Only the lower bound is checked, as a busy machine may take any time beyond it.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
    EXPECT_EQ(readBytes(first.file()), pid + "\n") << "the refused taker leaves the holder's file alone";
}

TEST(OutputLock, AWaiterTakesTheOutputOnceTheHolderEndsAndTheLockFileGoesWithTheLast) {
    brindle_test::ScratchFolder folder;
    const fs::path lockFile = OutputLock::lockFileOf(folder.path(), true);
    // Optional, so that the thread can end the holder before its scope does.
    std::optional<OutputLock> first(std::in_place, folder.path(), true);
    std::thread release([&first] {
        std::this_thread::sleep_for(300ms);
        first.reset();
    });
    {
        // Ten seconds are far more than the 300 ms the holder lasts, so a slow machine does not
        // turn the wait into a refusal.
        const OutputLock second(folder.path(), true, 10s);
        // Joined before the file is read, as the holder's destructor may still be at work when the
        // waiter gets the lock.
        release.join();
        EXPECT_EQ(readBytes(lockFile), std::to_string(::getpid()) + "\n");
        // The waiter holds the file that is named now, not the one its holder removed.
        EXPECT_THROW(OutputLock(folder.path(), true, 0ms), OutputBusy);
    }
    EXPECT_FALSE(fs::exists(lockFile));
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(OutputLock, ALockFileThatNoProcessHoldsIsTakenOver) {
    brindle_test::ScratchFolder folder;
    const fs::path target = folder / "atlas.shp";
    brindle_test::writeBytes(OutputLock::lockFileOf(target, false), "999999\n");
    {
        // No patience at all: the leftover file must give way at once, as the lock decides and not
        // the file or the number in it.
        const OutputLock lock(target, false, 0ms);
        EXPECT_EQ(readBytes(lock.file()), std::to_string(::getpid()) + "\n");
    }
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(OutputLock, AFolderThatCannotHoldTheLockFileIsNamed) {
    brindle_test::ScratchFolder folder;
    // OutputBusy is caught first, so that a refusal for another run is not taken for the folder
    // error expected below.
    try {
        const OutputLock lock(folder / "missing" / "atlas.csv", false);
        FAIL() << "locked in a missing folder";
    } catch (const OutputBusy&) {
        FAIL() << "a missing folder is no other run";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "The output cannot be written into the folder " +
                                                 (folder / "missing").string() + ": No such file or directory");
    }
}

}  // namespace
}  // namespace brindle::run
