// The list of what an export left out; see ExcludedList.h.
#include "run/ExcludedList.h"

#include "platform/Error.h"
#include "platform/FileErrors.h"
#include "platform/I18n.h"
#include "preparation/Exclusions.h"

#include <cerrno>
#include <fstream>
#include <string>

namespace brindle::run {
namespace {

// A field as RFC 4180 has it: quoted, with its quotes doubled, when it holds a
// separator, a quote or a line break.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

[[noreturn]] void cannotWrite(const std::filesystem::path& file, const std::string& reason) {
    throw platform::Error(
        platform::formatText(platform::tr("The file %s cannot be written: %s"), {file.string(), reason}), file,
        platform::RunStep::Writing);
}

}  // namespace

ExcludedListFile::ExcludedListFile(const std::filesystem::path& file)
    : file_(file), out_(file, std::ios::binary | std::ios::trunc) {
    if (!out_) cannotWrite(file_, platform::whyWriteFailed(errno));
    out_ << "Taxon_Occurrence_Key,Step,Reason\r\n";
}

void ExcludedListFile::add(const std::string& occurrenceKey, preparation::ExclusionCause cause) {
    out_ << csvField(occurrenceKey) << ',' << csvField(preparation::exclusionStep(cause)) << ','
         << csvField(preparation::exclusionReason(cause)) << "\r\n";
    if (!out_) cannotWrite(file_, platform::whyWriteFailed(errno));
}

void ExcludedListFile::close() {
    out_.close();
    if (!out_) cannotWrite(file_, platform::whyWriteFailed(errno));
}

}  // namespace brindle::run
