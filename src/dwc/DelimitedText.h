// Records of a delimited text file as Darwin Core Archives and GBIF downloads
// write them: a field separator, optionally a quote character (doubled inside
// a quoted field, which may hold separators and line breaks), a line end, and
// the file's encoding. Read block by block: only the current record is held.
#pragma once

#include "dwc/ByteSource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brindle::dwc {

enum class TextEncoding {
    Utf8,         // a byte-order mark at the start is dropped
    Latin1,       // ISO-8859-1
    Windows1252,  // through the platform's code page conversion
};

struct TextLayout {
    char separator = ',';
    char quote = '"';   // '\0': fields are never quoted
    char lineEnd = '\n';  // '\n' also ends a line "\r\n" ends: the '\r' is dropped
    TextEncoding encoding = TextEncoding::Utf8;
};

class DelimitedReader {
public:
    DelimitedReader(std::unique_ptr<ByteSource> source, const TextLayout& layout);

    // The next record's fields as UTF-8 into fields; false at the end. A
    // blank line is no record. Throws platform::Error naming the file and
    // line for a quoted field the file ends inside.
    bool next(std::vector<std::string>& fields);

    // The line the last record began on, from 1.
    long line() const { return recordLine_; }
    const std::string& name() const { return source_->name(); }
    // How far the reading has come, 0 to 100.
    int percentRead() const;

private:
    bool fill();
    void endField(std::vector<std::string>& fields);

    std::unique_ptr<ByteSource> source_;
    TextLayout layout_;
    std::vector<char> buffer_;
    std::size_t position_ = 0;
    std::size_t end_ = 0;
    std::uint64_t consumed_ = 0;
    bool atStart_ = true;
    bool finished_ = false;
    long currentLine_ = 1;
    long recordLine_ = 0;
    std::string field_;
};

// "UTF-8", "utf8", "ISO-8859-1", "Latin-1", "windows-1252", "cp1252", …;
// throws platform::Error for any other encoding, naming it.
TextEncoding encodingNamed(const std::string& name);

}  // namespace brindle::dwc
