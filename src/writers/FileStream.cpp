/*
 * Writes bytes through a buffered C stream and turns each failure into an exception with the path
 * and the reason. A write that only reaches the buffer can succeed on a full disk, so callers must
 * end with close() to learn whether everything arrived, as writeWholeFile does.
 */
#include "writers/FileStream.h"

#include "platform/FileErrors.h"

#include <cerrno>
#include <string>

namespace brindle::writers {
namespace {
// Large enough that a line-by-line writer makes few system calls.
constexpr std::size_t kBufferSize = 1 << 16;
}  // namespace

FileStream::FileStream(const std::filesystem::path& file) : path_(file) {
    file_.reset(std::fopen(file.c_str(), "wb"));
    if (!file_) fail("Cannot create", errno);
    // setvbuf has to come before any other operation on the stream.
    std::setvbuf(file_.get(), nullptr, _IOFBF, kBufferSize);
}

void FileStream::write(std::string_view bytes) {
    if (!file_) throw FileStreamError("The file " + path_.string() + " is closed.");
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size())
        fail("Cannot write", errno);
}

void FileStream::close() {
    if (!file_) return;
    // Released first, so the destructor cannot close the stream again when fclose fails.
    std::FILE* f = file_.release();
    if (std::fclose(f) != 0) fail("Cannot write", errno);
}

void writeWholeFile(const std::filesystem::path& file, std::string_view text) {
    FileStream stream(file);
    stream.write(text);
    stream.close();
}

void FileStream::fail(const char* what, int error) const {
    throw FileStreamError(std::string(what) + " " + path_.string() + ": " + platform::whyWriteFailed(error));
}

}  // namespace brindle::writers
