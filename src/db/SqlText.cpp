// Reading statement text; see SqlText.h.
#include "db/SqlText.h"

namespace brindle::db {
namespace {

// Expects pos on the opening quote and returns the index after the closing one, or the text's size
// when it is left open. With doubled set, 'it''s' is passed whole: the pair at 3 and 4 is skipped,
// and the quote at 6 gives 7.
std::size_t pastQuote(std::string_view sql, std::size_t pos, char close, bool doubled) {
    for (std::size_t i = pos + 1; i < sql.size(); ++i) {
        if (sql[i] != close) continue;
        if (doubled && i + 1 < sql.size() && sql[i + 1] == close) {  // a doubled quote stands for itself
            ++i;
            continue;
        }
        return i + 1;
    }
    return sql.size();
}

// $tag$ ... $tag$; "$1" is a parameter, not a tag.
std::size_t pastDollarQuote(std::string_view sql, std::size_t pos) {
    // A dollar sign right after a name character belongs to that name, so it opens no body.
    if (pos > 0 && isNameChar(sql[pos - 1])) return pos;
    std::size_t end = pos + 1;
    while (end < sql.size() && isNameChar(sql[end]) && sql[end] != '$') ++end;
    if (end >= sql.size() || sql[end] != '$') return pos;
    // The length test lets the empty tag $$ through.
    if (end > pos + 1 && sql[pos + 1] >= '0' && sql[pos + 1] <= '9') return pos;
    // The tag keeps both dollar signs, so $f$ is closed only by another $f$: in "$f$ x $f$" the
    // search starts at 3, finds 6 and returns 9.
    const std::string_view tag = sql.substr(pos, end - pos + 1);
    const auto close = sql.find(tag, end + 1);
    return close == std::string_view::npos ? sql.size() : close + tag.size();
}

}  // namespace

// pos must lie inside sql, as its character is read unchecked. Any result other than pos is
// greater, so rewriteCalls moves forward with each one.
std::size_t skipQuoted(std::string_view sql, std::size_t pos, QuoteStyle style) {
    const char c = sql[pos];
    const char next = pos + 1 < sql.size() ? sql[pos + 1] : '\0';
    if (c == '-' && next == '-') {
        const auto end = sql.find('\n', pos);
        return end == std::string_view::npos ? sql.size() : end + 1;
    }
    if (c == '/' && next == '*') {
        const auto end = sql.find("*/", pos + 2);
        return end == std::string_view::npos ? sql.size() : end + 2;
    }
    if (c == '\'' || c == '"') return pastQuote(sql, pos, c, true);
    if (style == QuoteStyle::Sqlite) {
        if (c == '[') return pastQuote(sql, pos, ']', false);
        if (c == '`') return pastQuote(sql, pos, '`', true);
    } else if (c == '$') {
        return pastDollarQuote(sql, pos);
    }
    return pos;
}

std::size_t skipBlanks(std::string_view sql, std::size_t pos) {
    while (pos < sql.size() && (sql[pos] == ' ' || sql[pos] == '\t' || sql[pos] == '\r' || sql[pos] == '\n')) ++pos;
    return pos;
}

std::string rewriteCalls(std::string_view sql, QuoteStyle style, const CallRename& rename, const OtherText& other) {
    std::string out;
    out.reserve(sql.size() + 16);
    std::size_t pos = 0;
    while (pos < sql.size()) {
        const char c = sql[pos];
        if (const std::size_t end = skipQuoted(sql, pos, style); end != pos) {
            out.append(sql.substr(pos, end - pos));
            pos = end;
            continue;
        }
        if (!isNameStart(c)) {
            if (other) {
                // The callback writes to out itself; when it returns pos, the character is copied
                // below.
                if (const std::size_t end = other(sql, pos, out); end != pos) {
                    pos = end;
                    continue;
                }
            }
            out += c;
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < sql.size() && isNameChar(sql[end])) ++end;
        const std::string_view word = sql.substr(pos, end - pos);
        const std::size_t next = skipBlanks(sql, end);
        const bool called = next < sql.size() && sql[next] == '(' && !(pos > 0 && sql[pos - 1] == '.');
        const std::string renamed = called ? rename(word) : std::string();
        if (renamed.empty())
            out.append(word);
        else
            out += renamed;
        // Resumes at the end of the name, not at next: for "LEFT (x)" that is 4, so the blank
        // before the parenthesis is still copied.
        pos = end;
    }
    return out;
}

}  // namespace brindle::db
