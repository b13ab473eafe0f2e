#include "db/ServerBehaviour.h"

#include "db/Connection.h"
#include "db/SqlText.h"
#include "platform/CodePage.h"
#include "platform/TextCompare.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace brindle::db {
namespace {

// --- UTF-8 ---------------------------------------------------------------

// Decodes one code point at text[pos] and advances pos. A byte that does not
// start valid UTF-8 stands for itself, so foreign bytes still compare stably.
char32_t decode(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    int extra = 0;
    char32_t cp = lead;
    if (lead >= 0xC2 && lead < 0xE0) { extra = 1; cp = lead & 0x1F; }
    else if (lead >= 0xE0 && lead < 0xF0) { extra = 2; cp = lead & 0x0F; }
    else if (lead >= 0xF0 && lead < 0xF5) { extra = 3; cp = lead & 0x07; }
    bool valid = extra > 0 && pos + static_cast<std::size_t>(extra) < text.size();
    for (int i = 1; valid && i <= extra; ++i) valid = pos + i < text.size() && (byte(pos + i) & 0xC0) == 0x80;
    if (!valid) {
        ++pos;
        return lead;
    }
    for (int i = 1; i <= extra; ++i) cp = (cp << 6) | (byte(pos + i) & 0x3F);
    pos += static_cast<std::size_t>(extra) + 1;
    return cp;
}

// The texts of the grid (references, codes, keys) are ASCII, where a byte is a
// character; the functions and the collation take that short way first.
using platform::isAscii;

// Number of code points; a function argument is counted as SQLite stores it.
std::size_t charCount(std::string_view text) {
    if (isAscii(text)) return text.size();
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) decode(text, pos);
    return count;
}

// Byte offset of the code point with 0-based index n (text.size() past the end).
std::size_t byteOffset(std::string_view text, std::size_t n) {
    if (isAscii(text)) return std::min(n, text.size());
    std::size_t pos = 0;
    for (std::size_t i = 0; i < n && pos < text.size(); ++i) decode(text, pos);
    return pos;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Lower case of the letters a Western code page holds.
char32_t fold(char32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp + 32;
    if (cp < 0xC0) return cp;
    if (cp <= 0xDE) return cp == 0xD7 ? cp : cp + 32;
    if (cp == 0x178) return 0xFF;
    if (cp >= 0x100 && cp <= 0x137) return cp % 2 == 0 ? cp + 1 : cp;
    if ((cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E)) return cp % 2 == 1 ? cp + 1 : cp;
    if (cp >= 0x14A && cp <= 0x177) return cp % 2 == 0 ? cp + 1 : cp;
    return cp;
}

// A plain loop: the collation calls it for both sides of every comparison.
std::string_view withoutTrailingBlanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// --- SQL functions -------------------------------------------------------

std::string_view textArg(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value))) : std::string_view{};
}

bool anyNull(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    return false;
}

void resultText(sqlite3_context* context, std::string_view text) {
    sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void invalidLength(sqlite3_context* context, const char* function) {
    const std::string message = std::string("Invalid length parameter passed to the ") + function + " function.";
    sqlite3_result_error(context, message.c_str(), -1);
}

void leftFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(context);
    const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) return invalidLength(context, "left");
    const std::string_view text = textArg(argv[0]);
    resultText(context, text.substr(0, byteOffset(text, static_cast<std::size_t>(n))));
}

void rightFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(context);
    const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) return invalidLength(context, "right");
    const std::string_view text = textArg(argv[0]);
    const std::size_t count = charCount(text);
    const std::size_t skip = static_cast<std::size_t>(n) >= count ? 0 : count - static_cast<std::size_t>(n);
    resultText(context, text.substr(byteOffset(text, skip)));
}

// Trailing blanks do not count, as on the server.
void lenFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(context);
    sqlite3_result_int64(context, static_cast<sqlite3_int64>(charCount(withoutTrailingBlanks(textArg(argv[0])))));
}

// SUBSTRING(text, start, length): characters start .. start+length-1, counted
// from 1; a start before 1 shortens the result instead of counting from the end.
void substringFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(context);
    const sqlite3_int64 start = sqlite3_value_int64(argv[1]);
    const sqlite3_int64 length = sqlite3_value_int64(argv[2]);
    if (length < 0) return invalidLength(context, "substring");
    const std::string_view text = textArg(argv[0]);
    const sqlite3_int64 first = start < 1 ? 1 : start;
    // Exclusive, 1-based; saturates, so a start near the largest integer lies beyond any text.
    constexpr sqlite3_int64 kLargest = std::numeric_limits<sqlite3_int64>::max();
    const sqlite3_int64 end = start > kLargest - length ? kLargest : start + length;
    if (end <= first) return resultText(context, "");
    const std::size_t from = byteOffset(text, static_cast<std::size_t>(first - 1));
    const std::size_t to = byteOffset(text, static_cast<std::size_t>(end - 1));
    resultText(context, text.substr(from, to - from));
}

std::u32string foldedCodePoints(std::string_view text) {
    std::u32string out;
    for (std::size_t pos = 0; pos < text.size();) out += fold(decode(text, pos));
    return out;
}

// CHARINDEX(find, text [, start]): 1-based position of find in text, letter
// case ignored as the default collation does; 0 when absent.
void charindexFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(context);
    const std::u32string find = foldedCodePoints(textArg(argv[0]));
    const std::u32string text = foldedCodePoints(textArg(argv[1]));
    sqlite3_int64 start = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    if (start < 1) start = 1;
    if (find.empty() || static_cast<std::size_t>(start - 1) > text.size())
        return sqlite3_result_int64(context, 0);
    const auto found = text.find(find, static_cast<std::size_t>(start - 1));
    sqlite3_result_int64(context, found == std::u32string::npos ? 0 : static_cast<sqlite3_int64>(found + 1));
}

void isnullFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    sqlite3_result_value(context, sqlite3_value_type(argv[0]) == SQLITE_NULL ? argv[1] : argv[0]);
}

// CHAR(code): the character of the Windows-1252 code page; NULL outside 0..255.
void charFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    static constexpr std::array<char16_t, 32> kCp1252High = {
        0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021, 0x2C6,  0x2030, 0x160,
        0x2039, 0x152,  0x8D,   0x17D,  0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};
    if (anyNull(argc, argv)) return sqlite3_result_null(context);
    const sqlite3_int64 code = sqlite3_value_int64(argv[0]);
    if (code < 0 || code > 255) return sqlite3_result_null(context);
    const char32_t cp = code >= 0x80 && code < 0xA0 ? kCp1252High[code - 0x80] : static_cast<char32_t>(code);
    std::string out;
    appendUtf8(out, cp);
    resultText(context, out);
}

int collationCompare(void*, int leftSize, const void* left, int rightSize, const void* right) {
    return compareAsServer(std::string_view(static_cast<const char*>(left), static_cast<std::size_t>(leftSize)),
                           std::string_view(static_cast<const char*>(right), static_cast<std::size_t>(rightSize)));
}

using SqlFunction = void (*)(sqlite3_context*, int, sqlite3_value**);

void registerFunction(sqlite3* connection, const char* name, int argc, SqlFunction function) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    if (sqlite3_create_function_v2(connection, name, argc, flags, nullptr, function, nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        throw DatabaseError(sqlite3_errmsg(connection));
}

// --- ARG_MIN -------------------------------------------------------------

// ARG_MIN(value, key1, key2, ...): the value of the row whose keys are least,
// compared one after the other as ORDER BY compares them without a collation;
// of rows with equal keys the first. One pass keeps the row that ranks first,
// without building a text per row to rank it by.
struct LeastRow {
    std::vector<sqlite3_value*> values;  // the kept value, then its keys; owned

    LeastRow() = default;
    LeastRow(const LeastRow&) = delete;
    LeastRow& operator=(const LeastRow&) = delete;
    ~LeastRow() { clear(); }
    void clear() {
        for (sqlite3_value* value : values) sqlite3_value_free(value);
        values.clear();
    }
};

// The storage class rank of ORDER BY: NULL, numbers, texts, blobs.
int classRank(int type) {
    switch (type) {
        case SQLITE_NULL: return 0;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT: return 1;
        case SQLITE_TEXT: return 2;
        default: return 3;
    }
}

int compareValues(sqlite3_value* left, sqlite3_value* right) {
    const int leftType = sqlite3_value_type(left);
    const int rightType = sqlite3_value_type(right);
    const int leftClass = classRank(leftType);
    const int rightClass = classRank(rightType);
    if (leftClass != rightClass) return leftClass < rightClass ? -1 : 1;
    if (leftClass == 0) return 0;
    if (leftClass == 1) {
        if (leftType == SQLITE_INTEGER && rightType == SQLITE_INTEGER) {
            const sqlite3_int64 a = sqlite3_value_int64(left);
            const sqlite3_int64 b = sqlite3_value_int64(right);
            return a < b ? -1 : (a > b ? 1 : 0);
        }
        const double a = sqlite3_value_double(left);
        const double b = sqlite3_value_double(right);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    // Texts and blobs byte by byte, the shorter first where one begins the other.
    const void* a = leftClass == 2 ? static_cast<const void*>(sqlite3_value_text(left)) : sqlite3_value_blob(left);
    const int aSize = sqlite3_value_bytes(left);
    const void* b = leftClass == 2 ? static_cast<const void*>(sqlite3_value_text(right)) : sqlite3_value_blob(right);
    const int bSize = sqlite3_value_bytes(right);
    const int common = std::min(aSize, bSize);
    if (common > 0) {
        if (const int order = std::memcmp(a, b, static_cast<std::size_t>(common)); order != 0) return order;
    }
    return aSize < bSize ? -1 : (aSize > bSize ? 1 : 0);
}

bool ranksBefore(int argc, sqlite3_value** argv, const LeastRow& kept) {
    for (int i = 1; i < argc; ++i)
        if (const int order = compareValues(argv[i], kept.values[static_cast<std::size_t>(i)]); order != 0)
            return order < 0;
    return false;
}

LeastRow* leastRowOf(sqlite3_context* context, bool create) {
    auto** slot = static_cast<LeastRow**>(sqlite3_aggregate_context(context, create ? sizeof(LeastRow*) : 0));
    if (slot == nullptr) return nullptr;
    if (*slot == nullptr && create) *slot = new LeastRow();
    return *slot;
}

void argMinStep(sqlite3_context* context, int argc, sqlite3_value** argv) {
    LeastRow* kept = leastRowOf(context, true);
    if (kept == nullptr) return sqlite3_result_error_nomem(context);
    if (!kept->values.empty() && !ranksBefore(argc, argv, *kept)) return;
    kept->clear();
    for (int i = 0; i < argc; ++i) {
        sqlite3_value* copy = sqlite3_value_dup(argv[i]);
        if (copy == nullptr) {
            kept->clear();
            return sqlite3_result_error_nomem(context);
        }
        kept->values.push_back(copy);
    }
}

void argMinFinal(sqlite3_context* context) {
    LeastRow* kept = leastRowOf(context, false);
    if (kept == nullptr || kept->values.empty()) {
        sqlite3_result_null(context);
    } else {
        sqlite3_result_value(context, kept->values.front());
    }
    delete kept;
}

void registerArgMin(sqlite3* connection) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    // -1: any number of keys after the value; a call with the value alone keeps the first row.
    if (sqlite3_create_function_v2(connection, "ARG_MIN", -1, flags, nullptr, nullptr, argMinStep, argMinFinal,
                                   nullptr) != SQLITE_OK)
        throw DatabaseError(sqlite3_errmsg(connection));
}

// --- keyword functions ---------------------------------------------------

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

bool isKeywordFunction(std::string_view word) {
    return equalsNoCase(word, "LEFT") || equalsNoCase(word, "RIGHT") || equalsNoCase(word, "ISNULL");
}

// The rest of a comparison from byte i on, where both texts agree before it,
// character by character; kept out of line, so that the ASCII loop before it
// stays light.
[[gnu::noinline]] int compareDecoding(std::string_view left, std::string_view right, std::size_t i) {
    std::size_t j = i;
    while (i < left.size() && j < right.size()) {
        const char32_t a = fold(decode(left, i));
        const char32_t b = fold(decode(right, j));
        if (a != b) return a < b ? -1 : 1;
    }
    if (i < left.size()) return 1;
    if (j < right.size()) return -1;
    return 0;
}

}  // namespace

char32_t foldAsServer(char32_t character) { return fold(character); }

int compareAsServer(std::string_view left, std::string_view right) {
    left = withoutTrailingBlanks(left);
    right = withoutTrailingBlanks(right);
    // Byte by byte while both sides are ASCII, where folding is one addition;
    // the first other byte hands over to decoding.
    std::size_t i = 0;
    for (const std::size_t n = std::min(left.size(), right.size()); i < n; ++i) {
        const auto a = static_cast<unsigned char>(left[i]);
        const auto b = static_cast<unsigned char>(right[i]);
        if ((a | b) >= 0x80) break;
        if (a == b) continue;
        const char x = platform::foldCase(left[i]);
        const char y = platform::foldCase(right[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return compareDecoding(left, right, i);
}

std::string quoteKeywordFunctions(std::string_view sql) {
    return rewriteCalls(sql, QuoteStyle::Sqlite, [](std::string_view name) {
        return isKeywordFunction(name) ? "[" + std::string(name) + "]" : std::string();
    });
}

void registerServerBehaviour(sqlite3* connection) {
    if (sqlite3_create_collation_v2(connection, kServerCollation, SQLITE_UTF8, nullptr, collationCompare, nullptr) !=
        SQLITE_OK)
        throw DatabaseError(sqlite3_errmsg(connection));
    registerFunction(connection, "LEFT", 2, leftFunction);
    registerFunction(connection, "RIGHT", 2, rightFunction);
    registerFunction(connection, "LEN", 1, lenFunction);
    registerFunction(connection, "SUBSTRING", 3, substringFunction);
    registerFunction(connection, "CHARINDEX", 2, charindexFunction);
    registerFunction(connection, "CHARINDEX", 3, charindexFunction);
    registerFunction(connection, "ISNULL", 2, isnullFunction);
    registerFunction(connection, "CHAR", 1, charFunction);
    registerArgMin(connection);
}

}  // namespace brindle::db
