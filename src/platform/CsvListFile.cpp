// A CSV list of rows; see CsvListFile.h.
#include "platform/CsvListFile.h"

#include "platform/Error.h"
#include "platform/FileErrors.h"
#include "platform/I18n.h"

#include <cerrno>
#include <string>

namespace brindle::platform {
namespace {

// A field as RFC 4180 has it: quoted, with its quotes doubled, when it holds a
// separator, a quote or a line break.
void appendField(std::string& line, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        line += text;
        return;
    }
    line += '"';
    for (const char c : text) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

}  // namespace

CsvListFile::CsvListFile(const std::filesystem::path& file, std::initializer_list<std::string_view> header)
    : file_(file), out_(file, std::ios::binary | std::ios::trunc) {
    if (!out_) cannotWrite();
    addRow(header);
}

void CsvListFile::addRow(std::initializer_list<std::string_view> fields) {
    std::string line;
    bool first = true;
    for (const std::string_view field : fields) {
        if (!first) line += ',';
        first = false;
        appendField(line, field);
    }
    out_ << line << "\r\n";
    if (!out_) cannotWrite();
}

void CsvListFile::close() {
    out_.close();
    if (!out_) cannotWrite();
}

void CsvListFile::cannotWrite() const {
    throw Error(formatText(tr("The file %s cannot be written: %s"), {file_.string(), whyWriteFailed(errno)}), file_,
                RunStep::Writing);
}

}  // namespace brindle::platform
