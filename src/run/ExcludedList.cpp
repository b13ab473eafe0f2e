// The list of what an export left out; see ExcludedList.h.
#include "run/ExcludedList.h"

#include "preparation/Exclusions.h"

#include <string>

namespace brindle::run {

ExcludedListFile::ExcludedListFile(const std::filesystem::path& file)
    : list_(file, {"Taxon_Occurrence_Key", "Step", "Reason"}) {}

void ExcludedListFile::add(const std::string& occurrenceKey, preparation::ExclusionCause cause) {
    list_.addRow({occurrenceKey, preparation::exclusionStep(cause), preparation::exclusionReason(cause)});
}

void ExcludedListFile::close() { list_.close(); }

}  // namespace brindle::run
