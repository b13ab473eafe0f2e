// The built tool for its tests: run without a registry of the user's, and the
// fixture of every test of an export, a scratch folder with a sample records
// database of Occurrences occurrences, made once per suite, and brindle run
// with a home of its own, so that no user's settings, registry or PROJ folder
// take part.
#pragma once

#include "support/RunCommand.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace brindle_test {

inline const std::string kBrindle = BRINDLE_BINARY_DIR "/bin/brindle";

// brindle with these arguments, without a registry of the user's; its
// standard output and error together. For the commands that need no records.
inline CommandResult runBrindle(const std::string& arguments, const std::string& environment = {}) {
    static const ScratchFolder home;
    return runCommand(environment + "LC_ALL=C LANGUAGE= BRINDLE_REGISTRY=" +
                      shellQuote((home.path() / "none.reg").string()) + " " + kBrindle + " " + arguments);
}

struct ToolResult {
    int status = -1;  // -1 when the tool could not run or was killed
    std::string out;
    std::string err;
};

template <long Occurrences>
class ToolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = std::make_unique<ScratchFolder>();
        const ToolResult made =
            run("sample-db --occurrences " + std::to_string(Occurrences) + " --out " + shellQuote(database().string()));
        ASSERT_EQ(made.status, 0) << made.err;
    }
    static void TearDownTestSuite() { scratch_.reset(); }

    static std::filesystem::path scratch() { return scratch_->path(); }
    static std::filesystem::path database() { return scratch() / "records.db"; }

    // brindle with these arguments; prefix goes before it on the command line:
    // assignments such as "LANGUAGE=de ", or a wrapper such as "bash -c '...' ".
    static ToolResult run(const std::string& arguments, const std::string& prefix = {}) {
        const std::string home = shellQuote(scratch().string());
        const std::filesystem::path out = scratch() / "stdout.txt";
        const std::filesystem::path err = scratch() / "stderr.txt";
        // A group, so that the runner's own 2>&1 leaves both streams in their files.
        const CommandResult result = runCommand(
            "{ HOME=" + home + " XDG_CONFIG_HOME=" + home + "/config XDG_DATA_HOME=" + home +
            "/data LC_ALL=C LANGUAGE= " + prefix + kBrindle + " " + arguments + " >" + shellQuote(out.string()) +
            " 2>" + shellQuote(err.string()) + "; }");
        return {result.status, readBytes(out), readBytes(err)};
    }
    static ToolResult exportFrom(const std::filesystem::path& records, const std::string& arguments,
                                 const std::string& prefix = {}) {
        return run("export --database " + shellQuote(records.string()) + " " + arguments, prefix);
    }
    // A copy of the sample database, named name in the scratch folder, changed by SQL statements.
    static std::filesystem::path changedDatabase(const std::string& name, const std::string& sql) {
        const std::filesystem::path copy = scratch() / name;
        std::filesystem::copy_file(database(), copy, std::filesystem::copy_options::overwrite_existing);
        const CommandResult changed = runPython(
            "import sqlite3, sys\nc = sqlite3.connect(sys.argv[1])\nc.executescript(sys.argv[2])\nc.commit()",
            {copy.string(), sql});
        EXPECT_EQ(changed.status, 0) << changed.output;
        return copy;
    }
    // An empty folder of the test's own below the scratch folder.
    static std::filesystem::path freshFolder(const std::string& name) {
        const std::filesystem::path folder = scratch() / name;
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        return folder;
    }

    static inline std::unique_ptr<ScratchFolder> scratch_;
};

}  // namespace brindle_test
