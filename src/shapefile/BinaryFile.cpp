#include "shapefile/BinaryFile.h"

#include "platform/I18n.h"
#include "shapefile/ShapefileErrors.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace brindle::shapefile {
namespace {

[[noreturn]] void Fail(const char* format, const std::filesystem::path& path,
                       EFileError::Operation operation, int error) {
    std::string message = platform::formatText(platform::tr(format), {path.string()});
    if (error != 0) message += ": " + std::string(std::strerror(error));
    throw EFileError(message, path, operation, error);
}

}  // namespace

BinaryFile::BinaryFile(const std::filesystem::path& path, Mode mode) : path_(path) {
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (mode == Mode::CreateNew ? O_EXCL : O_TRUNC);
    do {
        fd_ = ::open(path.c_str(), flags, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) Fail(N_("Cannot create file \"%s\""), path, EFileError::Operation::Create, errno);
}

BinaryFile::~BinaryFile() {
    Unmap();
    if (fd_ >= 0) ::close(fd_);
}

BinaryFile::BinaryFile(BinaryFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)),
      header_(std::exchange(other.header_, nullptr)),
      headerLength_(std::exchange(other.headerLength_, 0)) {}

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept {
    if (this != &other) {
        Unmap();
        if (fd_ >= 0) ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        header_ = std::exchange(other.header_, nullptr);
        headerLength_ = std::exchange(other.headerLength_, 0);
    }
    return *this;
}

void BinaryFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::pwrite(fd_, data, left, static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail(N_("Cannot write file \"%s\""), path_, EFileError::Operation::Write, errno);
        }
        if (written == 0) Fail(N_("Cannot write file \"%s\""), path_, EFileError::Operation::Write, 0);
        data += written;
        left -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
}

void BinaryFile::MapHeader(std::size_t length) {
    Unmap();
    void* address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (address == MAP_FAILED) return;
    header_ = static_cast<char*>(address);
    headerLength_ = length;
}

void BinaryFile::PatchHeader(std::size_t offset, std::string_view bytes) {
    if (header_ && offset + bytes.size() <= headerLength_)
        std::memcpy(header_ + offset, bytes.data(), bytes.size());
    else
        WriteAt(offset, bytes);
}

bool BinaryFile::Truncate(std::uint64_t size) noexcept {
    return fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

void BinaryFile::Unmap() noexcept {
    if (header_) ::munmap(header_, headerLength_);
    header_ = nullptr;
    headerLength_ = 0;
}

void BinaryFile::Close() {
    if (fd_ < 0) return;
    Unmap();
    const int result = ::close(std::exchange(fd_, -1));
    if (result != 0 && errno != EINTR)
        Fail(N_("Cannot close file \"%s\""), path_, EFileError::Operation::Close, errno);
}

}  // namespace brindle::shapefile
