// A new file built under "<name>.part" and put in place only when complete, so
// that a failed or killed run never leaves a half file under the real name.
#pragma once

#include <filesystem>

namespace brindle::platform {

// Refuses a name that is empty, stands already, or lies in a folder that does
// not exist, naming what the file is for (a message id: "the sample database").
// Throws platform::Error.
void checkNewFile(const std::filesystem::path& file, const char* what);

class PartFile {
public:
    // Removes what a killed run of the same file left under the part's name.
    explicit PartFile(const std::filesystem::path& file);
    // Removes the part unless it was put in place.
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // Where the file is built.
    const std::filesystem::path& path() const { return part_; }
    // Renames the part to the file's name.
    void publish();

private:
    std::filesystem::path file_;
    std::filesystem::path part_;
    bool published_ = false;
};

}  // namespace brindle::platform
