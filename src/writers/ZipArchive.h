// A zip archive written new through libzip: entries in the order they are
// added, each deflated and stamped with one time the caller gives, so the
// same entries give the same bytes.
#pragma once

#include "writers/FileStream.h"

#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct zip;

namespace brindle::writers {

class ZipArchive {
public:
    // Creates the archive, replacing one of that name; every entry carries
    // modified (a DOS time: to the even second, in local time). Throws
    // FileStreamError naming the file and libzip's reason.
    ZipArchive(const std::filesystem::path& file, std::time_t modified);
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    // Discards the archive when close() was not reached (an error is on its way).
    ~ZipArchive();

    // An entry holding text; the archive keeps its own copy until close().
    void addText(std::string_view name, std::string text);
    // An entry holding a file's bytes, read at close(): the file must stay until then.
    void addFile(std::string_view name, const std::filesystem::path& source);
    // Compresses and writes everything; a failure here (a full disk, a source
    // file gone) is reported, not lost. While it compresses, which for a large
    // archive takes seconds, stop is asked now and then: true leaves no
    // archive, and close returns false.
    bool close(const std::function<bool()>& stop = {});

private:
    struct Discard {
        void operator()(zip* archive) const;
    };
    void added(std::string_view name, long long index);
    [[noreturn]] void fail(const std::string& what) const;

    std::filesystem::path path_;
    std::time_t modified_;
    std::unique_ptr<zip, Discard> archive_;
    std::deque<std::string> texts_;  // the buffers of addText, which libzip reads at close
};

}  // namespace brindle::writers
