// Values and statement texts as libpq takes and gives them; see PgValues.h.
#include "db/PgValues.h"

#include "db/PgServerBehaviour.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

namespace brindle::db {
namespace {

// Type OIDs of the server's built-in types (pg_type.h), as libpq reports them.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
              kNumeric = 1700;

// The special values go first because the server's spellings, "NaN" and "Infinity", differ from
// what std::to_chars writes. NaN is the one value that is unequal to itself, which is what the
// first test relies on.
std::string numberText(double value) {
    if (value != value) return "NaN";
    if (value == 1.0 / 0.0) return "Infinity";
    if (value == -1.0 / 0.0) return "-Infinity";
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;  // shortest exact, no locale
    // std::to_chars writes no terminating zero, so the string is built from the range it filled.
    return std::string(buffer, end);
}

// Compares ASCII ranges, so the locale has no say in which letters count. The empty check has to
// come first, as the last line reads name[0].
bool isPlainName(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return !(name[0] >= '0' && name[0] <= '9');
}

}  // namespace

// Takes off line feeds and blanks in any mixture at the end, but stops at a tab or carriage
// return.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

std::optional<std::string> parameterText(const Value& value) {
    if (value.isNull()) return std::nullopt;
    if (value.isInteger()) return std::to_string(value.asInteger());
    if (value.isFloat()) return numberText(value.asFloat());
    return value.text();
}

// There is no branch for NULL, so the caller has to sort such fields out first. A type without a
// case, or a number that does not parse, ends at the last line and comes back as text.
Value fieldValue(const char* text, int length, Oid type) {
    const char* end = text + length;
    switch (type) {
        case kInt2: case kInt4: case kInt8: case kOid: {
            std::int64_t number = 0;
            if (std::from_chars(text, end, number).ec == std::errc()) return Value(number);
            break;
        }
        // Reads the first character without looking at length, so the field must not be empty.
        case kBool: return Value(std::int64_t{text[0] == 't' ? 1 : 0});
        case kNumeric: {
            std::int64_t number = 0;
            const auto [stop, error] = std::from_chars(text, end, number);
            // An integer only if the whole field was used up: "12" gives 12, while "12.50" stops
            // at the point and falls through to become 12.5. A whole number too large for 64 bits
            // also falls through and is read as a double.
            if (error == std::errc() && stop == end) return Value(number);
            [[fallthrough]];
        }
        case kFloat4: case kFloat8: {
            double number = 0;
            if (std::from_chars(text, end, number).ec == std::errc()) return Value(number);
            const std::string_view word(text, static_cast<std::size_t>(length));
            if (word == "Infinity") return Value(1.0 / 0.0);
            if (word == "-Infinity") return Value(-1.0 / 0.0);
            break;
        }
        default: break;
    }
    return Value(std::string(text, static_cast<std::size_t>(length)));
}

void appendCopyField(std::string& out, const Value& value) {
    if (value.isNull()) {
        // A text made of the same two characters stays distinct from this mark, because its
        // backslash is doubled below.
        out += "\\N";
        return;
    }
    if (!value.isText()) {
        out += value.isInteger() ? std::to_string(value.asInteger()) : numberText(value.asFloat());
        return;
    }
    for (const char c : value.text()) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
}

std::string sqlName(std::string_view name) { return isPlainName(name) ? std::string(name) : quoteIdentifier(name); }

// Each round of the loop skips one blank, bracket or comment, so they may come in any mixture:
// "(-- note", a line end and "SELECT 1" give "select". A comment that never closes uses up the
// text, and the result is empty.
std::string firstWord(std::string_view sql) {
    std::size_t pos = 0;
    while (pos < sql.size()) {
        const char c = sql[pos];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(') {
            ++pos;
        } else if (sql.substr(pos, 2) == "--") {
            const auto end = sql.find('\n', pos);
            pos = end == std::string_view::npos ? sql.size() : end + 1;
        } else if (sql.substr(pos, 2) == "/*") {
            const auto end = sql.find("*/", pos + 2);
            pos = end == std::string_view::npos ? sql.size() : end + 2;
        } else {
            break;
        }
    }
    std::string word;
    while (pos < sql.size() && std::isalpha(static_cast<unsigned char>(sql[pos])))
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(sql[pos++])));
    return word;
}

// Works by position: finds the last "values", checks that one bracketed list follows it up to the
// end, then repeats that list with shifted numbers. Row r (from 0) takes parameters r * columns +
// 1 onwards, so the caller has to supply the values row after row.
std::string multiRowInsert(const std::string& sql, int columns, int rows) {
    std::string lower(sql);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Lowering byte by byte keeps the length, so a position found in lower also holds in sql.
    const auto values = lower.rfind("values");
    if (values == std::string::npos) return {};
    const auto open = sql.find_first_not_of(" \t\r\n", values + 6);
    const auto close = sql.find_last_not_of(" \t\r\n;");
    if (open == std::string::npos || sql[open] != '(' || close == std::string::npos || sql[close] != ')') return {};
    // The tuple's parameter numbers, in their order; anything but $n, commas and blanks: no.
    std::vector<int> numbers;
    for (std::size_t i = open + 1; i < close;) {
        const char c = sql[i];
        if (c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '$') return {};
        std::size_t end = i + 1;
        while (end < close && std::isdigit(static_cast<unsigned char>(sql[end]))) ++end;
        if (end == i + 1) return {};
        numbers.push_back(std::stoi(sql.substr(i + 1, end - i - 1)));
        i = end;
    }
    std::vector<int> sorted(numbers);
    std::sort(sorted.begin(), sorted.end());
    // Sorted, the numbers must read 1, 2, ... columns, which rules out gaps and repeats. The size
    // is compared first, so sorted[n] is not read past the end.
    for (int n = 0; n < columns; ++n)
        if (sorted.size() != static_cast<std::size_t>(columns) || sorted[n] != n + 1) return {};
    std::string out = sql.substr(0, open);
    for (int row = 0; row < rows; ++row) {
        out += row ? ", (" : "(";
        for (std::size_t k = 0; k < numbers.size(); ++k) {
            if (k) out += ", ";
            // The order inside the tuple is kept: with two columns and two rows, "($2, $1)"
            // becomes "($2, $1), ($4, $3)".
            out += "$" + std::to_string(numbers[k] + row * columns);
        }
        out += ")";
    }
    return out;
}

}  // namespace brindle::db
