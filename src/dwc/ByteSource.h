// Where the bytes of a data file come from: a file on disk or a member of a
// zip archive, read front to back in blocks, so no file is ever held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace brindle::dwc {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to size bytes into buffer; 0 at the end. Throws platform::Error naming the file.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
    // The bytes there are in all, for the progress; 0 when unknown.
    virtual std::uint64_t size() const = 0;
    // How messages name it: a path, or "archive.zip:occurrence.txt".
    virtual const std::string& name() const = 0;
};

// Throws platform::Error naming the file when it cannot be opened.
std::unique_ptr<ByteSource> openFileSource(const std::filesystem::path& file);

}  // namespace brindle::dwc
