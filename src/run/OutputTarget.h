// Where an export may write, and whether it may replace what is there. A run
// only ever replaces files of its own names (the output of its format, the
// settings copy and the list of what it left out), never the records
// database nor a file of the add-in folder, and earlier output only after the
// overwrite question. Nothing here writes.
#pragma once

#include "preparation/RunOptions.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace brindle::platform {
class Feedback;
struct Question;
}  // namespace brindle::platform

namespace brindle::run {

// Every file a run puts in place: its output, the settings copy, and the list
// of what it left out when one is wanted.
struct TargetFiles {
    std::vector<std::filesystem::path> output;
    std::filesystem::path settingsCopy;
    std::optional<std::filesystem::path> excludedList;

    std::vector<std::filesystem::path> all() const;
};
TargetFiles targetFiles(const preparation::RunOptions& options, const std::optional<std::filesystem::path>& excludedList);

// Throws EValidation for a target the run must not write: an output file
// without the format's extension; any of its files that is the records
// database (also through a link); an output or an excluded list inside the
// add-in folder; an excluded list in a folder that does not exist, or one that
// is a file of the run's own output.
void CheckOutputTarget(const preparation::RunOptions& options, const TargetFiles& files,
                       const std::optional<std::filesystem::path>& recordsDatabase,
                       const std::filesystem::path& addinFolder);

// Asks an overwrite question; true lets the file be replaced.
using OverwriteAnswer = std::function<bool(const platform::Question& question)>;

// The questions before earlier output is replaced, in the format's way, and
// the same for an existing excluded list. False when an answer keeps the
// earlier output, or when a file cannot be replaced (read-only, a folder of
// that name), which is told through feedback first.
bool MayReplaceEarlierOutput(const preparation::RunOptions& options, const TargetFiles& files,
                             const OverwriteAnswer& answer, platform::Feedback& feedback);

// Whether path is folder or lies below it, however either is spelt or reached
// (a link, a bind mount).
bool inFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace brindle::run
