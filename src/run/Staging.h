// Publication of finished output: a run's writers put their files into a
// hidden staging folder inside the output folder, and only a complete run
// renames them into place, one file at a time (a rename within a folder's file
// system replaces a file in one step). A cancelled or failed run removes the
// staging folder, so the earlier output stays as it was; a killed run leaves
// it behind, and the next run in that folder removes it.
#pragma once

#include <filesystem>
#include <vector>

namespace brindle::run {

class StagingFolder {
public:
    // Creates ".brindle-<process>-<n>" in outputFolder, after removing such
    // folders that processes no longer running left there. Throws
    // platform::Error naming the folder when it cannot be created.
    explicit StagingFolder(const std::filesystem::path& outputFolder);
    // Removes the folder and whatever it still holds; never throws.
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // Ends in "/".
    std::string path() const;

    // Renames each file of the staging folder that has finalFile's name onto
    // finalFile, in the order given; a file the run did not write is passed
    // over. Returns the files put in place, in that order. Throws
    // platform::Error naming the file that could not be put in place (the
    // files before it are in place).
    std::vector<std::filesystem::path> publish(const std::vector<std::filesystem::path>& finalFiles);

private:
    std::filesystem::path path_;
};

// The name of every staging folder starts with this.
inline constexpr const char* kStagingPrefix = ".brindle-";

}  // namespace brindle::run
