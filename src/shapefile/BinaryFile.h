// A file written at given positions, without a stream buffer: every write is in
// the file (the system's cache) when it returns, so another reader sees a
// consistent file after each record. The first bytes can be mapped so that
// header counters are rewritten without a system call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace brindle::shapefile {

class BinaryFile {
public:
    enum class Mode {
        CreateNew,  // fails when the file exists
        Replace,    // an existing file is emptied
    };

    BinaryFile() = default;
    // Throws EFileError (Create) when the file cannot be created.
    BinaryFile(const std::filesystem::path& path, Mode mode);
    ~BinaryFile();  // closes without throwing
    BinaryFile(BinaryFile&& other) noexcept;
    BinaryFile& operator=(BinaryFile&& other) noexcept;
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    const std::filesystem::path& Path() const { return path_; }

    // Throws EFileError (Write) on failure.
    void WriteAt(std::uint64_t offset, std::string_view bytes);
    // Maps the first length bytes (which must have been written) for PatchHeader;
    // without a mapping (a device, a file system that refuses it) PatchHeader writes.
    void MapHeader(std::size_t length);
    // Rewrites bytes inside the mapped header, or writes them when it is not mapped.
    void PatchHeader(std::size_t offset, std::string_view bytes);
    // Cuts the file to size, for taking back a part-written record; false when that fails.
    bool Truncate(std::uint64_t size) noexcept;
    // Throws EFileError (Close) when the system reports a failure on closing.
    void Close();

private:
    void Unmap() noexcept;

    std::filesystem::path path_;
    int fd_ = -1;
    char* header_ = nullptr;
    std::size_t headerLength_ = 0;
};

}  // namespace brindle::shapefile
