// The staging folder of a run's output; see Staging.h.
#include "run/Staging.h"

#include "platform/Error.h"
#include "platform/I18n.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace brindle::run {
namespace fs = std::filesystem;
namespace {

// The process a staging folder's name gives, or 0 when the name is not one of ours.
pid_t ownerOf(const fs::path& folder) {
    const std::string name = folder.filename().string();
    const std::string prefix = kStagingPrefix;
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    char* end = nullptr;
    // The number must have at least one digit and be followed directly by "-": ".brindle-4711-3"
    // gives 4711, while ".brindle-x" leaves end at the start of the number and gives 0.
    const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
    if (end == name.c_str() + prefix.size() || *end != '-' || pid <= 0) return 0;
    return static_cast<pid_t>(pid);
}

// Signal 0 delivers nothing and only asks whether the process exists; EPERM means it does exist
// but belongs to another user, so its folder must stay.
bool running(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// What killed runs left behind; folders of running processes (another export
// into the same folder) are theirs.
void removeAbandoned(const fs::path& outputFolder) {
    std::error_code error;
    // When the folder cannot be opened, the iterator starts at its end and nothing is removed; the
    // constructor's create_directory then meets the problem and reports it.
    for (const auto& entry : fs::directory_iterator(outputFolder, error)) {
        std::error_code kind;
        // is_directory follows links, so a link to a directory needs the second test to be left
        // alone.
        if (!entry.is_directory(kind) || entry.is_symlink(kind)) continue;
        const pid_t owner = ownerOf(entry.path());
        // This process's own folders are spared too, since another StagingFolder in it may still
        // be in use.
        if (owner != 0 && owner != ::getpid() && !running(owner)) fs::remove_all(entry.path(), kind);
    }
}

}  // namespace

StagingFolder::StagingFolder(const fs::path& outputFolder) {
    removeAbandoned(outputFolder);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const fs::path candidate =
            outputFolder / (std::string(kStagingPrefix) + std::to_string(::getpid()) + "-" + std::to_string(attempt));
        std::error_code error;
        // For a directory that already exists this returns false without an error, so the loop
        // tries the next number: with "-0" taken, "-1" follows. A real error ends the search at
        // once.
        if (fs::create_directory(candidate, error)) {
            path_ = candidate;
            return;
        }
        if (error) {
            throw platform::Error(
                platform::formatText(platform::tr("The output cannot be written into the folder %s: %s"),
                                     {outputFolder.string(), error.message()}),
                outputFolder, platform::RunStep::Target);
        }
    }
    throw platform::Error(platform::formatText(platform::tr("The output cannot be written into the folder %s: %s"),
                                               {outputFolder.string(), "too many unfinished exports"}),
                          outputFolder, platform::RunStep::Target);
}

StagingFolder::~StagingFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
}

std::string StagingFolder::path() const { return path_.string() + "/"; }

std::vector<fs::path> StagingFolder::publish(const std::vector<fs::path>& finalFiles) {
    std::vector<fs::path> published;
    for (const fs::path& finalFile : finalFiles) {
        // Only the name of finalFile picks the staged file. If two entries share a name, the first
        // rename takes the file and the second entry is passed over.
        const fs::path staged = path_ / finalFile.filename();
        std::error_code error;
        if (!fs::exists(fs::symlink_status(staged, error))) continue;
        fs::rename(staged, finalFile, error);
        if (error)
            throw platform::Error(platform::formatText(platform::tr("The file %s cannot be put in place: %s"),
                                                       {finalFile.string(), error.message()}),
                                  finalFile, platform::RunStep::Publishing);
        published.push_back(finalFile);
    }
    return published;
}

}  // namespace brindle::run
