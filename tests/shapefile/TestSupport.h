// Helpers for the shapefile tests: a scratch folder per test, a file size limit,
// the bytes of the formats, and dbfread's reading of a table as text.
#pragma once

#include "support/IndependentReaders.h"
#include "support/RunCommand.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace brindle::shapefile::test {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class ScratchFolder : public ::testing::Test {
protected:
    brindle_test::ScratchFolder folder;
};

// While it lives, no file of this process grows past bytes: a write there fails
// with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int);
};

using brindle_test::readBytes;
using brindle_test::writeBytes;

inline std::uint32_t Le32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b.at(at + static_cast<std::size_t>(i)));
    return v;
}

inline std::uint16_t Le16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b.at(at)) |
                                      (static_cast<unsigned char>(b.at(at + 1)) << 8));
}

inline std::int32_t Be32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b.at(at + static_cast<std::size_t>(i)));
    return static_cast<std::int32_t>(v);
}

inline double LeDouble(const std::string& b, std::size_t at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b.at(at + static_cast<std::size_t>(i)));
    double d;
    static_assert(sizeof d == sizeof v);
    std::memcpy(&d, &v, sizeof d);
    return d;
}

using brindle_test::CommandResult;
// Runs a shell command, standard error included in the output.
inline CommandResult RunCommand(const std::string& command) { return brindle_test::runCommand(command); }

inline std::string Quote(const fs::path& path) { return brindle_test::shellQuote(path.string()); }

inline CommandResult ReadWithDbfread(const fs::path& table) { return brindle_test::readDbfText(table); }

// Passes when dbfread reads the table as the expected lines (see ReadWithDbfread).
inline ::testing::AssertionResult DbfreadReads(const fs::path& table, const std::string& expected) {
    const CommandResult read = ReadWithDbfread(table);
    if (read.status != 0) return ::testing::AssertionFailure() << "dbfread failed: " << read.output;
    if (read.output != expected)
        return ::testing::AssertionFailure() << "dbfread read\n" << read.output << "instead of\n" << expected;
    return ::testing::AssertionSuccess();
}

}  // namespace brindle::shapefile::test
