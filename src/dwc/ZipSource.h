// Members of a zip archive through libzip: the archive stays open as long as
// its owner, and a member is read front to back without unpacking it first.
#pragma once

#include "dwc/ByteSource.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brindle::dwc {

class ZipArchive {
public:
    // Throws platform::Error naming the file and libzip's reason.
    explicit ZipArchive(const std::filesystem::path& file);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // The names of the files in it (folders left out), in the archive's order.
    std::vector<std::string> fileNames() const;
    bool contains(const std::string& member) const;
    // A member's bytes; the source must not outlive the archive. Throws for a missing member.
    std::unique_ptr<ByteSource> open(const std::string& member) const;

    // True when the file starts as a zip archive does.
    static bool looksLikeZip(const std::filesystem::path& file);

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    std::string name_;
};

}  // namespace brindle::dwc
