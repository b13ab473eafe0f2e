// The host server's behaviour in a PostgreSQL session; see PgServerBehaviour.h.
#include "db/PgServerBehaviour.h"

#include "db/Connection.h"
#include "db/ServerBehaviour.h"
#include "db/SqlText.h"

#include <array>

namespace brindle::db {
namespace {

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

// lower() with the "C" collation folds ASCII only; translate() takes the
// letters beyond it exactly as the comparison of the SQLite backend does.
// A text of ASCII only (as many bytes as characters), the usual case of a
// code or reference, skips the translation.
std::string foldFunctionBody(const std::string& text) {
    std::string from;
    std::string to;
    for (char32_t cp = 0x80; cp < 0x180; ++cp) {
        const char32_t folded = foldAsServer(cp);
        if (folded == cp) continue;
        appendUtf8(from, cp);
        appendUtf8(to, folded);
    }
    const std::string lower = "pg_catalog.lower(" + text + " COLLATE \"C\")";
    return "SELECT CASE WHEN pg_catalog.octet_length($1) = pg_catalog.length($1) THEN " + lower +
           " ELSE pg_catalog.translate(" + lower + ", " + quoteLiteral(from) + ", " + quoteLiteral(to) + ") END";
}

// Windows-1252 at 128 ... 159, as the server's CHAR gives them.
constexpr std::array<int, 32> kCp1252High = {
    0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021, 0x2C6,  0x2030, 0x160,
    0x2039, 0x152,  0x8D,   0x17D,  0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};

std::string charFunctionBody() {
    std::string body = "SELECT CASE WHEN $1 BETWEEN 1 AND 255 THEN pg_catalog.chr(CASE WHEN $1 BETWEEN 128 AND 159 "
                       "THEN (ARRAY[";
    for (std::size_t i = 0; i < kCp1252High.size(); ++i) {
        if (i) body += ',';
        body += std::to_string(kCp1252High[i]);
    }
    body += "])[$1 - 127] ELSE $1 END) END";
    return body;
}

// Immutable SQL functions of one expression: the planner inlines them, so a
// comparison through them costs no function call per row.
std::string function(const std::string& signature, const std::string& result, const std::string& body) {
    return "CREATE FUNCTION pg_temp." + signature + " RETURNS " + result +
           " LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $body$ " + body + " $body$";
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

// The lower-case name a T-SQL call is written with in pg_temp, or empty.
std::string_view tsqlFunction(std::string_view word) {
    for (const std::string_view name : {"len", "charindex", "isnull"})
        if (equalsNoCase(word, name)) return name;
    return {};
}

}  // namespace

std::string pgSessionSetupSql() {
    std::string sql =
        // The run's temporary tables (a few hundred MB for a million
        // occurrences) stay in the session's buffers; settable only before a
        // temporary table is first used.
        "SET temp_buffers = '256MB';\n"
        // Shortest texts that read back as the same double, whatever the server's default.
        "SET extra_float_digits = 1;\n"
        // DROP ... IF EXISTS of a table that is not there is no news.
        "SET client_min_messages = warning;\n"
        // A run joins and sorts a million rows at a time: in memory rather
        // than in batches on disk, and without compiling each big statement
        // first, which costs more than it saves here.
        "SET work_mem = '128MB';\n"
        "SET jit = off;\n";
    const std::string statements[] = {
        function("lower_as_server(text)", "text", foldFunctionBody("$1")),
        // Written out rather than through lower_as_server: a function whose
        // argument is an expression used more than once is not inlined.
        function("fold(text)", "text", foldFunctionBody("pg_catalog.rtrim($1, ' ')")),
        function("len(text)", "integer", "SELECT pg_catalog.length(pg_catalog.rtrim($1, ' '))"),
        function("charindex(text, text)", "integer",
                 "SELECT CASE WHEN $1 = '' THEN 0 ELSE "
                 "pg_catalog.strpos(pg_temp.lower_as_server($2), pg_temp.lower_as_server($1)) END"),
        function("charindex(text, text, integer)", "integer",
                 "SELECT CASE WHEN $3 IS NULL THEN NULL "
                 "WHEN $1 = '' OR GREATEST($3, 1) - 1 > pg_catalog.length($2) THEN 0 "
                 "ELSE COALESCE(NULLIF(pg_catalog.strpos(pg_temp.lower_as_server(pg_catalog.substr($2, "
                 "GREATEST($3, 1))), pg_temp.lower_as_server($1)), 0) + GREATEST($3, 1) - 1, "
                 "0) END"),
        function("isnull(anycompatible, anycompatible)", "anycompatible", "SELECT COALESCE($1, $2)"),
        function("\"char\"(integer)", "text", charFunctionBody()),
    };
    for (const auto& statement : statements) sql += statement + ";\n";
    return sql;
}

std::string pgsqlText(std::string_view sql, bool parameters) {
    const auto inPgTemp = [](std::string_view word) {
        const std::string_view name = tsqlFunction(word);
        return name.empty() ? std::string() : "pg_temp." + std::string(name);
    };
    if (!parameters) return rewriteCalls(sql, QuoteStyle::Postgresql, inPgTemp);
    int nextParameter = 1;
    // "?" and "?NNN" become "$n" and "$NNN".
    const auto numbered = [&nextParameter](std::string_view text, std::size_t pos, std::string& out) {
        if (text[pos] != '?') return pos;
        std::size_t end = pos + 1;
        while (end < text.size() && isDigit(text[end])) ++end;
        if (end > pos + 1) {
            out += '$';
            out.append(text.substr(pos + 1, end - pos - 1));
        } else {
            out += '$' + std::to_string(nextParameter++);
        }
        return end;
    };
    return rewriteCalls(sql, QuoteStyle::Postgresql, inPgTemp, numbered);
}

std::vector<std::string> splitPgScript(std::string_view script) {
    std::vector<std::string> statements;
    std::size_t start = 0;
    bool hasCode = false;
    std::size_t pos = 0;
    const auto finish = [&](std::size_t end) {
        if (hasCode) statements.emplace_back(script.substr(start, end - start));
        start = end + 1;
        hasCode = false;
    };
    while (pos < script.size()) {
        const char c = script[pos];
        if (const std::size_t end = skipQuoted(script, pos, QuoteStyle::Postgresql); end != pos) {
            // A comment alone does not make a statement; a quoted text does.
            if (c != '-' && c != '/') hasCode = true;
            pos = end;
            continue;
        }
        if (c == ';') {
            finish(pos);
        } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            hasCode = true;
        }
        ++pos;
    }
    finish(script.size());
    return statements;
}

}  // namespace brindle::db
