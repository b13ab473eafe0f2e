// A file created new for writing, closed by its owner; every failure is an
// exception naming the file and the system's reason.
#pragma once

#include "platform/Error.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace brindle::writers {

class FileStreamError : public platform::Error {
public:
    using platform::Error::Error;
};

class FileStream {
public:
    // Creates the file, replacing one of that name.
    explicit FileStream(const std::filesystem::path& file);
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;
    // Closes quietly when close() was not reached (an error is on its way).
    ~FileStream() = default;

    void write(std::string_view bytes);
    // Flushes and closes; a failure here (a full disk) is reported, not lost.
    void close();

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    [[noreturn]] void fail(const char* what, int error) const;

    std::filesystem::path path_;
    std::unique_ptr<std::FILE, Closer> file_;
};

// A small file (a companion: .prj, .cpg, .csvt, a world file) written whole,
// replacing one of that name; throws FileStreamError as FileStream does.
void writeWholeFile(const std::filesystem::path& file, std::string_view text);

}  // namespace brindle::writers
