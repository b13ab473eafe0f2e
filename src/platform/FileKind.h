// What stands at a path where a file to read is expected.
#pragma once

#include <filesystem>
#include <string>

namespace brindle::platform {

// Empty when the path (its links followed) is a file; otherwise what it is, as
// the end of a sentence that names it: "does not exist", "is a folder, not a
// file", "is a named pipe (FIFO), not a file", "is a symbolic link that leads
// round in a loop", ... (translated).
std::string whyNoFile(const std::filesystem::path& path);

}  // namespace brindle::platform
