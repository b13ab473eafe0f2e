/*
 * Writes a file through an append buffer, using positioned writes throughout. The count of flushed
 * bytes doubles as the file offset of the buffer's first byte, so appends and WriteAt do not
 * disturb each other through a shared file position. Append fills the buffer, Flush empties it,
 * and both they and WriteAt end in WriteAll, which handles short and interrupted writes. Close
 * must be called to keep buffered bytes and to learn of errors, as the destructor does neither.
 */
#include "shapefile/BinaryFile.h"

#include "platform/FileErrors.h"
#include "platform/I18n.h"
#include "shapefile/ShapefileErrors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace brindle::shapefile {
namespace {

// An error of 0 means the system gave no reason, and the message then ends after the path.
[[noreturn]] void Fail(const char* format, const std::filesystem::path& path,
                       FileError::Operation operation, int error) {
    std::string message = platform::formatText(platform::tr(format), {path.string()});
    if (error != 0) message += ": " + platform::whyWriteFailed(error);
    throw FileError(message, path, operation, error);
}

}  // namespace

BinaryFile::BinaryFile(const std::filesystem::path& path, Mode mode) : path_(path) {
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (mode == Mode::CreateNew ? O_EXCL : O_TRUNC);
    // A signal can interrupt open before it has done anything, so the call is simply repeated.
    do {
        fd_ = ::open(path.c_str(), flags, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) Fail(N_("Cannot create file \"%s\""), path, FileError::Operation::Create, errno);
}

BinaryFile::~BinaryFile() {
    if (fd_ >= 0) ::close(fd_);
}

BinaryFile::BinaryFile(BinaryFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), buffer_(std::move(other.buffer_)),
      flushed_(std::exchange(other.flushed_, 0)) {
    // A moved-from string has unspecified content; clearing it leaves the source empty, in step
    // with its closed descriptor and zero count.
    other.buffer_.clear();
}

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept {
    if (this != &other) {
        // The old file is closed without a flush, so bytes still in its buffer are lost, as in the
        // destructor.
        if (fd_ >= 0) ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        buffer_ = std::move(other.buffer_);
        other.buffer_.clear();
        flushed_ = std::exchange(other.flushed_, 0);
    }
    return *this;
}

void BinaryFile::Append(std::string_view bytes) {
    // Flushing first keeps the bytes in order. A piece larger than the whole buffer then goes
    // straight to the file, which saves a copy.
    if (buffer_.size() + bytes.size() > kBufferSize) {
        Flush();
        if (bytes.size() > kBufferSize) {
            WriteAll(flushed_, bytes, flushed_);
            return;
        }
    }
    if (buffer_.capacity() < kBufferSize) buffer_.reserve(kBufferSize);
    buffer_.append(bytes);
}

void BinaryFile::Flush() {
    if (buffer_.empty()) return;
    const std::uint64_t start = flushed_;
    try {
        WriteAll(start, buffer_, flushed_);
    } catch (const FileError&) {
        // Removes just the part that reached the file, so that flushed_ again marks where the
        // buffer starts and a later Flush continues there without gap or repetition.
        buffer_.erase(0, static_cast<std::size_t>(flushed_ - start));
        throw;
    }
    buffer_.clear();
}

void BinaryFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
    std::uint64_t written = 0;
    WriteAll(offset, bytes, written);
}

void BinaryFile::WriteAll(std::uint64_t offset, std::string_view bytes, std::uint64_t& progress) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // pwrite may take fewer bytes than offered; the loop carries on with the rest.
        const ssize_t written = ::pwrite(fd_, data, left, static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail(N_("Cannot write file \"%s\""), path_, FileError::Operation::Write, errno);
        }
        // Without this a write that makes no progress would loop forever.
        if (written == 0) Fail(N_("Cannot write file \"%s\""), path_, FileError::Operation::Write, 0);
        data += written;
        left -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
        progress += static_cast<std::uint64_t>(written);
    }
}

// Changes neither the buffer nor flushed_, so a later append still goes to the old offset.
bool BinaryFile::Truncate(std::uint64_t size) noexcept {
    return fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

// Closing a file that is not open does nothing, so a second call is harmless.
void BinaryFile::Close() {
    if (fd_ < 0) return;
    try {
        Flush();
    } catch (const FileError&) {
        ::close(std::exchange(fd_, -1));
        throw;
    }
    const int result = ::close(std::exchange(fd_, -1));
    // The descriptor is already given up at this point, and on Linux an interrupted close has
    // released it too, so EINTR is no failure and close is not repeated.
    if (result != 0 && errno != EINTR)
        Fail(N_("Cannot close file \"%s\""), path_, FileError::Operation::Close, errno);
}

}  // namespace brindle::shapefile
