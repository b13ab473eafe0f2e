// Records of delimited text; see DelimitedText.h.
#include "dwc/DelimitedText.h"

#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/I18n.h"

#include <algorithm>
#include <cctype>

namespace brindle::dwc {
namespace {

// Large enough that a read costs little per byte, small enough to stay flat.
constexpr std::size_t kBlockSize = 1 << 20;

// Keeps only letters and digits, in lower case, so that spellings meet: "ISO-8859-1" and
// "iso_8859_1" both give "iso88591".
std::string folded(const std::string& name) {
    std::string text;
    for (const char c : name)
        if (std::isalnum(static_cast<unsigned char>(c))) text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

TextEncoding encodingNamed(const std::string& name) {
    const std::string key = folded(name);
    // A name that is empty or holds only punctuation counts as UTF-8.
    if (key.empty() || key == "utf8") return TextEncoding::Utf8;
    if (key == "iso88591" || key == "latin1" || key == "l1" || key == "iso885915") return TextEncoding::Latin1;
    if (key == "windows1252" || key == "cp1252" || key == "win1252" || key == "ansi") return TextEncoding::Windows1252;
    throw platform::Error(platform::formatText(
        platform::tr("The encoding %s is not one the import reads (UTF-8, ISO-8859-1, Windows-1252)"), {name}));
}

DelimitedReader::DelimitedReader(std::unique_ptr<ByteSource> source, const TextLayout& layout)
    : source_(std::move(source)), layout_(layout), buffer_(kBlockSize) {}

// Replaces the whole buffer, so it may be called only once position_ has reached end_. The old
// block's length is added to consumed_ before end_ is overwritten, which keeps the progress right.
bool DelimitedReader::fill() {
    if (finished_) return false;
    consumed_ += end_;
    position_ = 0;
    end_ = source_->read(buffer_.data(), buffer_.size());
    if (end_ == 0) {
        finished_ = true;
        return false;
    }
    if (atStart_) {
        atStart_ = false;
        // A byte-order mark is no part of the first field.
        if (layout_.encoding == TextEncoding::Utf8 && end_ >= 3 && buffer_[0] == '\xEF' && buffer_[1] == '\xBB' &&
            buffer_[2] == '\xBF')
            position_ = 3;
    }
    // A first block that holds nothing but the mark leaves no bytes to hand out, so the next block
    // is fetched.
    return position_ < end_ || fill();
}

int DelimitedReader::percentRead() const {
    const std::uint64_t total = source_->size();
    if (total == 0) return 0;
    // Counts the bytes parsed, not those merely buffered: 2 MiB consumed and 1 MiB into the
    // current block of a 4 MiB file give 75.
    return static_cast<int>(std::min<std::uint64_t>(100, (consumed_ + position_) * 100 / total));
}

void DelimitedReader::endField(std::vector<std::string>& fields) {
    switch (layout_.encoding) {
        case TextEncoding::Utf8:
            // Pure ASCII is the same in all three encodings and skips the conversion.
            fields.push_back(platform::isAscii(field_) ? field_ : platform::wellFormedUtf8(field_));
            break;
        case TextEncoding::Latin1:
            fields.push_back(platform::isAscii(field_) ? field_ : platform::toUtf8(field_, "ISO-8859-1"));
            break;
        case TextEncoding::Windows1252:
            fields.push_back(platform::isAscii(field_) ? field_ : platform::toUtf8(field_, "WINDOWS-1252"));
            break;
    }
    field_.clear();
}

// Goes through the text one character at a time, gathering a field in field_ and moving it to
// fields at a separator or line end. Blank lines are passed over but counted.
bool DelimitedReader::next(std::vector<std::string>& fields) {
    fields.clear();
    field_.clear();
    bool inQuotes = false;
    bool quoted = false;   // the current field began with a quote
    bool started = false;  // the record has begun
    const auto get = [this](char& c) {
        if (position_ == end_ && !fill()) return false;
        c = buffer_[position_++];
        return true;
    };
    const auto peek = [this](char& c) {
        if (position_ == end_ && !fill()) return false;
        c = buffer_[position_];
        return true;
    };
    char c = 0;
    while (get(c)) {
        if (!started) {
            started = true;
            recordLine_ = currentLine_;
        }
        if (inQuotes) {
            if (c == layout_.quote) {
                char after = 0;
                // A doubled quote stands for one: "a ""b""" gives a "b". Peeking may load the next
                // block, so a pair split between two blocks is still recognised.
                if (peek(after) && after == layout_.quote) {
                    ++position_;
                    field_ += c;
                } else {
                    inQuotes = false;
                }
                continue;
            }
            // A quoted field may span lines; counting here keeps the line numbers of later records
            // right.
            if (c == '\n') ++currentLine_;
            field_ += c;
            continue;
        }
        if (c == layout_.separator) {
            endField(fields);
            quoted = false;
            continue;
        }
        // Drops the carriage return of a CR LF pair; one that stands elsewhere is kept as text.
        if (c == '\r' && layout_.lineEnd == '\n') {
            char after = 0;
            if (peek(after) && after == '\n') continue;
        }
        if (c == layout_.lineEnd) {
            if (c == '\n' || layout_.lineEnd == '\r') ++currentLine_;
            // A line holding only "" is not blank, because quoted is set; it gives a record with
            // one empty field.
            if (fields.empty() && field_.empty() && !quoted) {
                started = false;  // a blank line
                continue;
            }
            endField(fields);
            return true;
        }
        // A quote opens a quoted field only at the field's start, so in 5" pipe it is plain text.
        if (c == layout_.quote && layout_.quote != '\0' && field_.empty() && !quoted) {
            inQuotes = quoted = true;
            continue;
        }
        field_ += c;
    }
    if (inQuotes)
        throw platform::Error(platform::formatText(platform::tr("%s, line %s: a quoted field is not closed before the file ends"),
                                                   {source_->name(), std::to_string(recordLine_)}),
                              source_->name());
    // A last record without a line end still counts; false means that nothing but blank lines was
    // left.
    if (!started || (fields.empty() && field_.empty() && !quoted)) return false;
    endField(fields);
    return true;
}

}  // namespace brindle::dwc
