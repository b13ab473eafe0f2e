// What makes a PostgreSQL session behave like the host's database server,
// without changing the database: functions created in the session's own
// temporary schema (pg_temp), which vanish with the session and need no right
// beyond the TEMPORARY privilege a run needs for its tables anyway.
//
//  - The server's comparison (letter case and trailing blanks ignored) is
//    pg_temp.fold(text): a text as that comparison sees it, with the "C"
//    collation. Statements compare fold(a) = fold(b) and sort by fold(x). A
//    nondeterministic ICU collation would do the same, but a collation cannot
//    be temporary, and creating one in the database needs a right a reader
//    should not have.
//  - The T-SQL functions: pg_temp.left, right, len, charindex, isnull and
//    "char" with the server's results. PostgreSQL never looks up a function in
//    pg_temp unless the call names the schema, so the connection writes the
//    unqualified calls LEFT(, RIGHT(, LEN(, CHARINDEX( and ISNULL( with it
//    (pgsqlText). CHAR( stays as written, since CHAR(16) is also a type;
//    statements call pg_temp."char"( by its full name. SUBSTRING is the
//    server's own: PostgreSQL's gives the same characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brindle::db {

// The statements that create the functions; run once per session.
std::string pgSessionSetupSql();

// A statement as the server takes it: "?" parameters numbered "$1", "$2", ...
// in order and "?NNN" as "$NNN" (when parameters is true), and the T-SQL calls
// qualified with pg_temp. Texts in quotes, quoted names, dollar-quoted bodies
// and comments are left as they are.
std::string pgsqlText(std::string_view sql, bool parameters = true);

// A script split at the semicolons that end its statements (not those in
// quotes or comments); blank pieces and pieces of comments only are left out.
std::vector<std::string> splitPgScript(std::string_view script);

}  // namespace brindle::db
