// The list of what an export left out, for --excluded: a UTF-8 CSV file with
// one row per occurrence, its key, the step and the reason in words.
#pragma once

#include <filesystem>

namespace brindle::preparation { class ExclusionReport; }

namespace brindle::cli {

// Writes the file whole or not at all (under a temporary name, then renamed);
// throws std::runtime_error naming the file when it cannot be written.
void writeExcludedFile(const std::filesystem::path& file, const preparation::ExclusionReport& report);

}  // namespace brindle::cli
