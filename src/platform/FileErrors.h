// Why a file cannot be read or written, in the words a user acts on.
#pragma once

#include <filesystem>
#include <string>

namespace brindle::platform {

// Empty when the path (its links followed) is a file; otherwise what it is, as
// the end of a sentence that names it: "does not exist", "is a folder, not a
// file", "is a named pipe (FIFO), not a file", "is a symbolic link that leads
// round in a loop", ... (translated).
std::string whyNoFile(const std::filesystem::path& path);

// Why a write failed with the error number (errno): "the disk is full", "the
// disk quota is used up", "the file has reached the largest size allowed
// for it", ... (translated); the system's text for the others.
std::string whyWriteFailed(int error);

// Whether the file system of the folder has next to no room left, which
// explains a write failure a library reports in its own words.
bool diskIsFull(const std::filesystem::path& folder);

}  // namespace brindle::platform
