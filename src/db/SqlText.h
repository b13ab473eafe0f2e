// Reading statement text as the servers read it: where quoted texts, quoted
// names and comments start and end, and what makes a name. Both backends
// rewrite a statement's function calls outside them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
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

// The new text of a called function's name, or empty to keep the name.
using CallRename = std::function<std::string(std::string_view name)>;
// Takes the character at pos (outside quotes and names): appends what it
// takes to out and returns the index after it, or pos to leave it as it is.
using OtherText = std::function<std::size_t(std::string_view sql, std::size_t pos, std::string& out)>;

// A copy of sql with the name of every function call outside quoted texts,
// quoted names and comments (a name not after "." and followed by "(") as
// rename gives it; other, when set, sees every other character there first.
std::string rewriteCalls(std::string_view sql, QuoteStyle style, const CallRename& rename,
                         const OtherText& other = {});

}  // namespace brindle::db
