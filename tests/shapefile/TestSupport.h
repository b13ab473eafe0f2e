// Helpers for the shapefile tests: a scratch folder, file bytes, and the independent
// readers (shapelib's dbfdump and shpdump, Python's dbfread).
#pragma once

#include "support/RunCommand.h"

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
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() /
                 (std::string("brindle-shp-") + info->test_suite_name() + "-" + info->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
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

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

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

// A Python interpreter that has dbfread: the configured one, else the system's.
inline std::string PythonWithDbfread() {
    for (const std::string& python : {std::string(BRINDLE_PYTHON), std::string("/usr/bin/python3")}) {
        if (python.empty()) continue;
        if (RunCommand(python + " -c 'import dbfread'").status == 0) return python;
    }
    return {};
}

// The records of a .dbf as dbfread sees them: one line per record, the values
// joined by "|" (None for a missing value), after a line of "name:type:length".
inline CommandResult ReadWithDbfread(const fs::path& table) {
    const std::string python = PythonWithDbfread();
    if (python.empty()) return {-1, "no Python with dbfread"};
    const std::string script =
        "import sys, dbfread\n"
        "t = dbfread.DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict')\n"
        "print(' '.join('%s:%s:%d' % (f.name, f.type, f.length) for f in t.fields))\n"
        "for r in t:\n"
        "    print('|'.join('None' if v is None else str(v) for v in r.values()))\n";
    // Beside, not inside, the folder under test, so it never shows among its files.
    const fs::path scriptFile = fs::temp_directory_path() / ("brindle-read-dbf-" + std::to_string(getpid()) + ".py");
    WriteBytes(scriptFile, script);
    CommandResult result = RunCommand(python + " " + Quote(scriptFile) + " " + Quote(table));
    std::error_code ec;
    fs::remove(scriptFile, ec);
    return result;
}

// Passes when dbfread reads the table as the expected lines (see ReadWithDbfread).
inline ::testing::AssertionResult DbfreadReads(const fs::path& table, const std::string& expected) {
    const CommandResult read = ReadWithDbfread(table);
    if (read.status != 0) return ::testing::AssertionFailure() << "dbfread failed: " << read.output;
    if (read.output != expected)
        return ::testing::AssertionFailure() << "dbfread read\n" << read.output << "instead of\n" << expected;
    return ::testing::AssertionSuccess();
}

}  // namespace brindle::shapefile::test
