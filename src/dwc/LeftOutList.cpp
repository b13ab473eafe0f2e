// The list of rows an import left out; see LeftOutList.h.
#include "dwc/LeftOutList.h"

#include "dwc/Archive.h"
#include "dwc/Importer.h"
#include "platform/FileErrors.h"
#include "platform/I18n.h"

#include <cerrno>

namespace brindle::dwc {
namespace {

// A field as RFC 4180 has it.
std::string csvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

[[noreturn]] void cannotWrite(const std::filesystem::path& file) {
    throw platform::Error(platform::formatText(platform::tr("The file %s cannot be written: %s"),
                                               {file.string(), platform::whyWriteFailed(errno)}),
                          file, platform::RunStep::Writing);
}

}  // namespace

LeftOutList::LeftOutList(const std::filesystem::path& file)
    : file_(file), out_(file, std::ios::binary | std::ios::trunc) {
    if (!out_) cannotWrite(file_);
    out_ << "Line,occurrenceID,Reason\r\n";
}

void LeftOutList::add(const Record& record, LeftOutCause cause) {
    out_ << record.line() << ',' << csvField(record.key()) << ',' << csvField(leftOutReason(cause)) << "\r\n";
    if (!out_) cannotWrite(file_);
}

void LeftOutList::close() {
    out_.close();
    if (!out_) cannotWrite(file_);
}

}  // namespace brindle::dwc
