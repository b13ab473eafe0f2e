// What the fuzz targets share: the check that stops the fuzzer when a property
// fails, and a scratch file for the readers that take a path.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brindle::fuzz {

// Aborts with the property and what broke it; libFuzzer keeps the input as a crash.
[[noreturn]] inline void fail(std::string_view property, std::string_view detail) {
    std::fprintf(stderr, "Property failed: %.*s\n%.*s\n", static_cast<int>(property.size()), property.data(),
                 static_cast<int>(detail.size()), detail.data());
    std::fflush(stderr);
    std::abort();
}

inline void check(bool holds, std::string_view property, std::string_view detail = {}) {
    if (!holds) fail(property, detail);
}

// A file of its own in the temporary folder, for one fuzzer process; removed
// when it is destroyed (left behind only when the process crashes).
class ScratchFile {
public:
    explicit ScratchFile(const std::string& stem) {
        std::string pattern = (std::filesystem::temp_directory_path() / ("brindle-fuzz-" + stem + "-XXXXXX")).string();
        const int descriptor = ::mkstemp(pattern.data());
        if (descriptor < 0) throw std::runtime_error("cannot create a scratch file in the temporary folder");
        ::close(descriptor);
        path_ = pattern;
    }
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Replaces the file's bytes.
    void write(std::string_view bytes) const {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) throw std::runtime_error("cannot write the scratch file " + path_.string());
    }
    std::string read() const {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path path_;
};

}  // namespace brindle::fuzz
