// The list of rows an import left out; see LeftOutList.h.
#include "dwc/LeftOutList.h"

#include "dwc/Archive.h"
#include "dwc/Importer.h"

#include <string>

namespace brindle::dwc {

LeftOutList::LeftOutList(const std::filesystem::path& file) : list_(file, {"Line", "occurrenceID", "Reason"}) {}

void LeftOutList::add(const Record& record, LeftOutCause cause) {
    list_.addRow({std::to_string(record.line()), record.key(), leftOutReason(cause)});
}

void LeftOutList::close() { list_.close(); }

}  // namespace brindle::dwc
