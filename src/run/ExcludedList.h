// The list of what an export left out (--excluded): a UTF-8 CSV file with one
// row per occurrence, its key, the step and the reason in words.
#pragma once

#include <filesystem>

namespace brindle::preparation { class ExclusionReport; }

namespace brindle::run {

// Writes the list to file, replacing one of that name; throws platform::Error
// naming the file when it cannot be written whole.
void WriteExcludedList(const std::filesystem::path& file, const preparation::ExclusionReport& report);

}  // namespace brindle::run
