// A file written through an append buffer, with direct writes at given positions
// for the header fields that are only known at the end. Appended bytes reach the
// file (the system's cache) when the buffer is full, at Flush and at Close; until
// then no reader sees them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace brindle::shapefile {

class BinaryFile {
public:
    enum class Mode {
        CreateNew,  // fails when the file exists
        Replace,    // an existing file is emptied
    };

    // Big enough that a write costs little more than the copy into the cache.
    static constexpr std::size_t kBufferSize = std::size_t{1} << 18;

    BinaryFile() = default;
    // Throws FileError (Create) when the file cannot be created.
    BinaryFile(const std::filesystem::path& path, Mode mode);
    ~BinaryFile();  // closes without throwing; bytes still in the buffer are lost
    BinaryFile(BinaryFile&& other) noexcept;
    BinaryFile& operator=(BinaryFile&& other) noexcept;
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    const std::filesystem::path& Path() const { return path_; }

    // Appends after the bytes appended before, from the start of the file. Throws
    // FileError (Write) when a full buffer cannot be written; Flushed() then says
    // how far the file got.
    void Append(std::string_view bytes);
    // Writes the buffer; FileError (Write) on failure, as Append.
    void Flush();
    // How many appended bytes have reached the file, also after a failed write.
    std::uint64_t Flushed() const { return flushed_; }
    // Drops what was appended but not written, before a failed file is cut back.
    void DiscardBuffer() noexcept { buffer_.clear(); }

    // Writes at once at offset, past the buffer: for fields of bytes already flushed.
    // Throws FileError (Write) on failure.
    void WriteAt(std::uint64_t offset, std::string_view bytes);
    // Cuts the file to size, for taking back part-written records; false when that fails.
    bool Truncate(std::uint64_t size) noexcept;
    // Flushes and closes; the file is closed also when that throws FileError (Write
    // or Close).
    void Close();

private:
    // Writes all of bytes at offset, adding to progress what reached the file, also
    // when it throws.
    void WriteAll(std::uint64_t offset, std::string_view bytes, std::uint64_t& progress);

    std::filesystem::path path_;
    int fd_ = -1;
    std::string buffer_;
    std::uint64_t flushed_ = 0;
};

}  // namespace brindle::shapefile
