// A name of its own in the temporary folder for a file that its owner then
// creates (an SQLite file, say); whatever stands there is removed with the owner.
#pragma once

#include <filesystem>
#include <string_view>

namespace brindle::platform {

class ScratchFile {
public:
    // "<temporary folder>/brindle-<stem>-XXXXXX"; throws platform::Error when
    // the temporary folder takes no file.
    explicit ScratchFile(std::string_view stem);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace brindle::platform
