// The list of what an export left out (--excluded): a UTF-8 CSV file with one
// row per occurrence, its key, the step and the reason in words.
#pragma once

#include "platform/CsvListFile.h"
#include "preparation/Exclusions.h"

#include <filesystem>
#include <string>

namespace brindle::run {

// The list, written row by row as the run's log is read: a run of millions
// never holds them all. Replaces a file of that name; throws platform::Error
// naming the file when it cannot be written whole.
class ExcludedListFile {
public:
    explicit ExcludedListFile(const std::filesystem::path& file);
    void add(const std::string& occurrenceKey, preparation::ExclusionCause cause);
    // Ends the file; throws when it did not reach the disk whole.
    void close();

private:
    platform::CsvListFile list_;
};

}  // namespace brindle::run
