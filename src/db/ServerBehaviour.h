// What makes an SQLite connection behave like the host's database server: the
// server's default text comparison as the collation DATABASE_DEFAULT, and the
// T-SQL functions the statements and processing scripts use.
#pragma once

#include <string>
#include <string_view>

struct sqlite3;

namespace brindle::db {

// Name of the collation; "COLLATE Database_Default" of a T-SQL text finds it,
// since SQLite matches collation names without regard to letter case.
inline constexpr const char* kServerCollation = "DATABASE_DEFAULT";

// Registers the collation and the functions LEFT, RIGHT, LEN, SUBSTRING,
// CHARINDEX, ISNULL and CHAR with T-SQL semantics, and the aggregate
// ARG_MIN(value, key, ...): the value of the row whose keys, compared in turn
// as ORDER BY compares them without a collation, are least (of equal rows the
// first). Throws DatabaseError.
void registerServerBehaviour(sqlite3* connection);

// Compares as the server's default collation does: letter case ignored (ASCII
// and the Latin-1 and Latin Extended-A letters), trailing blanks ignored,
// accents significant. Negative, zero or positive.
int compareAsServer(std::string_view left, std::string_view right);

// One character as the server's comparison sees it: the letters of ASCII, of
// Latin-1 and of Latin Extended-A in lower case, every other one as it is.
char32_t foldAsServer(char32_t character);

// LEFT, RIGHT and ISNULL are keywords to SQLite's parser, so a call such as
// "LEFT(MTBQ, 4)" is written as "[LEFT](MTBQ, 4)" before it is prepared. Texts
// in quotes, quoted names and comments are left as they are.
std::string quoteKeywordFunctions(std::string_view sql);

}  // namespace brindle::db
