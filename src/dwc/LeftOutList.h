// The list of rows an import left out (--excluded): a UTF-8 CSV file, one
// line per row with its line in the input, its occurrenceID and the reason.
#pragma once

#include "platform/CsvListFile.h"

#include <filesystem>

namespace brindle::dwc {

class Record;
enum class LeftOutCause;

class LeftOutList {
public:
    // Replaces a file of that name; throws platform::Error naming it when it cannot be written.
    explicit LeftOutList(const std::filesystem::path& file);
    void add(const Record& record, LeftOutCause cause);
    // Ends the file; throws when it did not reach the disk whole.
    void close();

private:
    platform::CsvListFile list_;
};

}  // namespace brindle::dwc
