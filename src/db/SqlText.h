// Reading statement text as the servers read it: where quoted texts, quoted
// names and comments start and end, and what makes a name. Both backends
// rewrite a statement's function calls outside them.
#pragma once

#include <cstddef>
#include <string_view>

namespace brindle::db {

// The quotes a dialect knows besides '...', "..." and comments: SQLite's
// [name] and `name`, or PostgreSQL's dollar-quoted $tag$ ... $tag$ bodies.
enum class QuoteStyle { Sqlite, Postgresql };

// Index just past the quoted text, quoted name, dollar-quoted body or comment
// that starts at pos; pos itself when none starts there. One left open runs to
// the end of the text.
std::size_t skipQuoted(std::string_view sql, std::size_t pos, QuoteStyle style);

inline bool isNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
inline bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '$'; }

// The index of the first character after pos that is not a blank or a line end.
std::size_t skipBlanks(std::string_view sql, std::size_t pos);

}  // namespace brindle::db
