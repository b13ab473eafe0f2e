// Files that GDAL writes through a watch of ours. Some of GDAL's drivers
// (GeoJSON) look at no result of a write, a flush or a close, so a full disk
// or a file size limit would leave a short file that counts as written. Under
// a watch every one of those calls goes through our own file handling, which
// keeps the first failure for the writer to report once GDAL has closed the
// file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace brindle::writers {

class WriteWatch {
public:
    WriteWatch();
    ~WriteWatch();
    WriteWatch(const WriteWatch&) = delete;
    WriteWatch& operator=(const WriteWatch&) = delete;

    // The name to give GDAL for file, so that it writes file through this watch.
    std::string nameFor(const std::filesystem::path& file) const;
    // The errno of the first write, flush or close that failed; 0 while none did.
    int error() const;

    // For the file handling only: records a failure of a file of this watch.
    void fail(int error);

private:
    std::uint64_t id_;
    int error_ = 0;
};

}  // namespace brindle::writers
