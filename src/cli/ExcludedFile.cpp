/*
 * Turns an exclusion report into a CSV file by way of a neighbour with .part added to its name.
 * The rows are written and the stream closed there first, and only then does a rename put the
 * result under the requested name. A failed write or rename removes the part and throws through
 * cannotWrite, which names the requested file rather than the part.
 */
#include "cli/ExcludedFile.h"

#include "platform/I18n.h"
#include "preparation/Exclusions.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace brindle::cli {
namespace {

// A field as RFC 4180 has it: quoted, with its quotes doubled, when it holds a
// separator, a quote or a line break.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        // The extra quote goes in before the original: a,"b" becomes "a,""b""".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

[[noreturn]] void cannotWrite(const std::filesystem::path& file, const std::string& reason) {
    throw std::runtime_error(platform::formatText(platform::tr("The file %s cannot be written: %s"),
                                                  {file.string(), reason}));
}

}  // namespace

void writeExcludedFile(const std::filesystem::path& file, const preparation::ExclusionReport& report) {
    std::filesystem::path part = file;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out) cannotWrite(file, std::strerror(errno));
        out << "Taxon_Occurrence_Key,Step,Reason\r\n";
        for (const auto& occurrence : report.excluded())
            out << csvField(occurrence.occurrenceKey) << ',' << csvField(preparation::exclusionStep(occurrence.cause))
                << ',' << csvField(preparation::exclusionReason(occurrence.cause)) << "\r\n";
        // Closed before the test, because the last buffered bytes may fail only when they are
        // flushed, and before the rename below.
        out.close();
        if (!out) {
            const std::string reason = std::strerror(errno);
            std::error_code ignored;
            std::filesystem::remove(part, ignored);
            cannotWrite(file, reason);
        }
    }
    std::error_code error;
    std::filesystem::rename(part, file, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        cannotWrite(file, error.message());
    }
}

}  // namespace brindle::cli
