// The fixture of the writers' tests of the built tool: a scratch folder with a
// sample records database of 2,000 occurrences, made once per suite, and
// commands run with a home of their own, so no user's settings or registry
// take part.
#pragma once

#include "support/RunCommand.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace brindle::writers::test {

inline const std::string kBrindle = std::string(BRINDLE_BINARY_DIR) + "/bin/brindle";

class SampleExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = std::make_unique<brindle_test::ScratchFolder>();
        database_ = scratch_->path() / "records.db";
        const auto made = run(kBrindle + " sample-db --out " + brindle_test::shellQuote(database_.string()) +
                              " --occurrences 2000");
        ASSERT_EQ(made.status, 0) << made.output;
    }
    static void TearDownTestSuite() { scratch_.reset(); }

    static brindle_test::CommandResult run(const std::string& command) {
        const std::filesystem::path home = scratch_->path();
        return brindle_test::runCommand("HOME=" + brindle_test::shellQuote(home.string()) +
                                        " XDG_DATA_HOME=" + brindle_test::shellQuote((home / "data").string()) +
                                        " XDG_CONFIG_HOME=" + brindle_test::shellQuote((home / "config").string()) +
                                        " LANGUAGE= LC_ALL=C.UTF-8 " + command);
    }
    static std::filesystem::path folder() { return scratch_->path(); }
    static std::filesystem::path database() { return database_; }

private:
    static inline std::unique_ptr<brindle_test::ScratchFolder> scratch_;
    static inline std::filesystem::path database_;
};

}  // namespace brindle::writers::test
