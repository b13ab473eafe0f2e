// T-SQL functions and the server's text comparison on an SQLite connection.
#include "db/SqliteConnection.h"
#include "db/ServerBehaviour.h"

#include <gtest/gtest.h>

namespace brindle::db {
namespace {

// Checks that an SQLite connection gives the server's results for text functions and text
// comparison, and that its ARG_MIN aggregate picks the right row. Single expressions go through
// evaluate, which puts them after SELECT and takes the first column of the result. Tests that need
// a database open their own in memory, so no table reaches another test. The tests of
// quoteKeywordFunctions compare rewritten SQL text first and then run a statement that needs the
// rewriting to leave joins alone.
Value evaluate(Connection& db, const std::string& expression) {
    return db.query("SELECT " + expression).field(0);
}

struct FunctionCase {
    const char* expression;
    // A default Value() expects NULL, which differs from the empty text: LEFT(NULL, 2) gives NULL,
    // SUBSTRING('abc', 5, 1) gives "".
    Value expected;
};

class FunctionTest : public ::testing::TestWithParam<FunctionCase> {};

TEST_P(FunctionTest, GivesTheServersResult) {
    const auto db = SqliteConnection::openInMemory();
    EXPECT_EQ(evaluate(*db, GetParam().expression), GetParam().expected) << GetParam().expression;
}

// SUBSTRING counts positions from 1 and spends its length on positions before the text too: from 0
// with length 2 it asks for positions 0 and 1, so 'abc' gives "a". LEN leaves out trailing blanks
// but counts leading ones, and counts letters, not bytes, so 'Süd' is 3. CHARINDEX ignores letter
// case and counts from the start of the text even with a start position. In the letter form the
// sixth digit 2 becomes CHAR(66), "B"; a text of six digits has nothing at position 7, so it ends
// there.
INSTANTIATE_TEST_SUITE_P(
    TsqlFunctions, FunctionTest,
    ::testing::Values(
        FunctionCase{"LEFT('4321413', 4)", "4321"}, FunctionCase{"LEFT('43', 5)", "43"},
        FunctionCase{"left ('Süd', 2)", "Sü"}, FunctionCase{"LEFT(NULL, 2)", Value()},
        FunctionCase{"LEFT(4321413, 2)", "43"}, FunctionCase{"RIGHT('4321413', 3)", "413"},
        FunctionCase{"RIGHT('ab ', 2)", "b "}, FunctionCase{"RIGHT('ab', 9)", "ab"},
        FunctionCase{"LEN('QQQ  ')", 3}, FunctionCase{"LEN('  ')", 0}, FunctionCase{"LEN('')", 0},
        FunctionCase{"LEN('Süd')", 3}, FunctionCase{"LEN(' x')", 2}, FunctionCase{"LEN(NULL)", Value()},
        FunctionCase{"SUBSTRING('4321413', 3, 2)", "21"}, FunctionCase{"SUBSTRING('abc', 0, 2)", "a"},
        FunctionCase{"SUBSTRING('abc', -1, 3)", "a"}, FunctionCase{"SUBSTRING('abc', 2, 10)", "bc"},
        FunctionCase{"SUBSTRING('abc', 5, 1)", ""}, FunctionCase{"SUBSTRING('Grüße', 3, 2)", "üß"},
        // Starts and lengths near the largest integer: no overflow, only what the text holds.
        FunctionCase{"SUBSTRING('abc', 9223372036854775807, 10)", ""},
        FunctionCase{"SUBSTRING('abc', 2, 9223372036854775807)", "bc"},
        FunctionCase{"SUBSTRING('abc', -9223372036854775807, 9223372036854775807)", ""},
        FunctionCase{"CHARINDEX('b', 'ABC')", 2}, FunctionCase{"CHARINDEX('x', 'abc')", 0},
        FunctionCase{"CHARINDEX('a', 'abca', 2)", 4}, FunctionCase{"CHARINDEX('Ü', 'grün')", 3},
        FunctionCase{"ISNULL(NULL, 'x')", "x"}, FunctionCase{"ISNULL('y', 'x')", "y"},
        FunctionCase{"isnull ( NULL , 1 )", 1}, FunctionCase{"'Bellis' || ISNULL(' ' || NULL, '')", "Bellis"},
        FunctionCase{"CHAR(65)", "A"}, FunctionCase{"CHAR(64 + '2')", "B"}, FunctionCase{"CHAR(128)", "€"},
        FunctionCase{"CHAR(300)", Value()},
        // The QYX letter form, as the preparation writes it.
        FunctionCase{"LEFT('3920325', 5) || CHAR(64 + SUBSTRING('3920325', 6, 1)) || SUBSTRING('3920325', 7, 1)",
                     "39203B5"},
        FunctionCase{"LEFT('392032', 5) || CHAR(64 + SUBSTRING('392032', 6, 1)) || SUBSTRING('392032', 7, 1)",
                     "39203B"}));

// A negative length fails, while a negative start, as in SUBSTRING('abc', -1, 3) above, is valid.
TEST(FunctionErrorTest, ANegativeLengthIsAnErrorAsOnTheServer) {
    const auto db = SqliteConnection::openInMemory();
    for (const char* expression : {"LEFT('abc', -1)", "RIGHT('abc', -1)", "SUBSTRING('abc', 1, -1)"})
        EXPECT_THROW(evaluate(*db, expression), DatabaseError) << expression;
}

// ARG_MIN over a few rows (name, then its keys): the name of the row ranked
// first, with the same rows ranked by ORDER BY as a check of the expectation.
struct ArgMinCase {
    const char* rows;  // VALUES rows of (name, a, b)
    const char* expected;
};

class ArgMinTest : public ::testing::TestWithParam<ArgMinCase> {};

// The expected name is checked twice, against the case and against ORDER BY on the same rows, so a
// wrong expectation in the table shows up as well.
TEST_P(ArgMinTest, KeepsTheValueOfTheRowThatOrderByPutsFirst) {
    const auto db = SqliteConnection::openInMemory();
    // SQLite itself names the columns of a VALUES list column1, column2, column3.
    const std::string rows = std::string("(VALUES ") + GetParam().rows + ")";
    // The outer parentheses make the query a scalar subquery, which evaluate can put after its own
    // SELECT.
    const Value kept = evaluate(*db, "(SELECT ARG_MIN(column1, column2, column3) FROM " + rows + ")");
    const Value first = evaluate(*db, "(SELECT column1 FROM " + rows + " ORDER BY column2, column3 LIMIT 1)");
    EXPECT_EQ(kept, Value(GetParam().expected)) << GetParam().rows;
    EXPECT_EQ(kept, first) << GetParam().rows;
}

// Apart from the case of equal keys, the winning row never stands first, so an aggregate that just
// kept its first row would fail. With keys (1, 5), (1, 2) and (1, 7) the second key 2 wins, which
// is 'b'. Byte order puts 'B' (0x42) before 'a' (0x61).
INSTANTIATE_TEST_SUITE_P(
    RankedRows, ArgMinTest,
    ::testing::Values(
        ArgMinCase{"('a', 2, 1), ('b', 1, 9), ('c', 3, 0)", "b"},
        // The second key decides between equal first keys.
        ArgMinCase{"('a', 1, 5), ('b', 1, 2), ('c', 1, 7)", "b"},
        // Of rows with equal keys the first.
        ArgMinCase{"('a', 1, 1), ('b', 1, 1)", "a"},
        // NULL before numbers before texts before blobs.
        ArgMinCase{"('text', 'x', 0), ('blob', X'00', 0), ('null', NULL, 0), ('number', 7, 0)", "null"},
        ArgMinCase{"('text', 'x', 0), ('blob', X'00', 0), ('number', 7, 0)", "number"},
        ArgMinCase{"('blob', X'00', 0), ('text', 'x', 0)", "text"},
        // Integers and reals by value; texts byte by byte, a beginning before the longer text.
        ArgMinCase{"('int', 2, 0), ('real', 1.5, 0), ('big', 9223372036854775807, 0)", "real"},
        ArgMinCase{"('ab', 'ab', 0), ('a', 'a', 0), ('B', 'B', 0)", "B"},
        ArgMinCase{"('long', 'x', 'ab'), ('short', 'x', 'a')", "short"}));

// The rows of the two groups alternate, so a state shared between groups would mix them. Group 1
// has keys 3 and 2 and keeps 'z'; group 2 has keys 1 and 5 and keeps 'y'.
TEST(ArgMinGroupTest, EachGroupKeepsItsOwnRowAndAnEmptyOneHasNone) {
    const auto db = SqliteConnection::openInMemory();
    auto rows = db->query(
        "SELECT column1, ARG_MIN(column2, column3) FROM (VALUES (1, 'x', 3), (2, 'y', 1), (1, 'z', 2), (2, 'w', 5)) "
        "GROUP BY column1 ORDER BY column1");
    ASSERT_FALSE(rows.eof());
    EXPECT_EQ(rows.field(1), Value("z"));
    rows.next();
    EXPECT_EQ(rows.field(1), Value("y"));
    // An aggregate without GROUP BY returns one row even when WHERE lets nothing through, so there
    // is a field to read, and it is NULL.
    EXPECT_EQ(evaluate(*db, "(SELECT ARG_MIN(1, 2) WHERE 0)"), Value());
}

// A word counts as a call when a parenthesis follows it, with or without blanks between. In LEFT
// OUTER JOIN (SELECT 1) the parenthesis follows JOIN, so LEFT stays; t.left stays because of the
// dot before it, and LEFTOVER because it is a longer word. The doubled quote in 'it''s LEFT(' does
// not end the literal, so the LEFT after the literal is the one quoted. Letter case and spacing
// are kept.
TEST(KeywordFunctionTest, OnlyCallsOutsideQuotesAndCommentsAreQuoted) {
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"SELECT LEFT(MTBQ, 4)", "SELECT [LEFT](MTBQ, 4)"},
        {"SELECT Left (a,1), right(b,2), IsNull(c,'')", "SELECT [Left] (a,1), [right](b,2), [IsNull](c,'')"},
        {"FROM a LEFT JOIN b ON a.x=b.x", "FROM a LEFT JOIN b ON a.x=b.x"},
        {"FROM a LEFT OUTER JOIN (SELECT 1) b", "FROM a LEFT OUTER JOIN (SELECT 1) b"},
        {"SELECT 'LEFT(x)', \"LEFT(\", [LEFT](x)", "SELECT 'LEFT(x)', \"LEFT(\", [LEFT](x)"},
        {"SELECT 'it''s LEFT(' , LEFT(x,1)", "SELECT 'it''s LEFT(' , [LEFT](x,1)"},
        {"-- LEFT(x)\nSELECT /* RIGHT(y) */ 1", "-- LEFT(x)\nSELECT /* RIGHT(y) */ 1"},
        {"SELECT t.left(1), LEFTOVER(2), x ISNULL", "SELECT t.left(1), LEFTOVER(2), x ISNULL"},
        // Backticks quote a name; a dollar sign quotes nothing in SQLite.
        {"SELECT `LEFT(`, $x$ LEFT(x,1) $x$", "SELECT `LEFT(`, $x$ [LEFT](x,1) $x$"},
    };
    for (const auto& c : cases) EXPECT_EQ(quoteKeywordFunctions(c.sql), c.expected);
}

// Uses LEFT both as function and as join in one statement. The condition 1 = 0 matches no row, so
// a left join still returns the row of a, with NULL for b.x.
TEST(KeywordFunctionTest, LeftJoinsStillWork) {
    const auto db = SqliteConnection::openInMemory();
    RowSet rows = db->query("SELECT LEFT(a.x, 1), b.x FROM (SELECT 'ab' x) a LEFT JOIN (SELECT 'cd' x) b ON 1 = 0");
    EXPECT_EQ(rows.field(0).asText(), "a");
    EXPECT_TRUE(rows.field(1).isNull());
}

struct ComparisonCase {
    const char* left;
    const char* right;
    int expected;  // sign
};

TEST(ServerCollationTest, LetterCaseAndTrailingBlanksAreIgnoredButAccentsAndLeadingBlanksCount) {
    // Folding to lower case shows in the order of "Z" and "_": z (0x7A) comes after the underscore
    // (0x5F), while an upper-case Z (0x5A) would come before it.
    const ComparisonCase cases[] = {
        {"qqq", "QQQ", 0},   {"QQQ ", "QQQ", 0},  {"QYX", "QQQ", 1},   {"Ä", "ä", 0},   {"a", "ä", -1},
        {" QQQ", "QQQ", -1}, {"abc", "ABD", -1},  {"", "  ", 0},       {"Œ", "œ", 0},   {"Ł", "ł", 0},
        {"ab", "abc", -1},   {"\xff", "\xff", 0}, {"ß", "SS", 1},
        // An ASCII start hands over to the letters after it; letters fold to lower case.
        {"MüLLER", "müller", 0}, {"abÄ x", "ABä x  ", 0}, {"Mu", "Mü", -1}, {"Z", "_", 1},
    };
    const auto db = SqliteConnection::openInMemory();
    for (const auto& c : cases) {
        const int sign = compareAsServer(c.left, c.right);
        // The size of the result carries no meaning, so it is reduced to -1, 0 or 1 before
        // comparing.
        EXPECT_EQ((sign > 0) - (sign < 0), c.expected) << c.left << " / " << c.right;
        // The same pairs go through the collation in SQL, which must agree with the function on
        // equality. Bound parameters spare the texts any quoting.
        const bool equal =
            db->query("SELECT ? = ? COLLATE Database_Default", {c.left, c.right}).field(0).asInteger() == 1;
        EXPECT_EQ(equal, c.expected == 0) << c.left << " / " << c.right;
    }
}

TEST(ServerCollationTest, TemporaryColumnsThatDeclareItCompareAsTheServer) {
    const auto db = SqliteConnection::openInMemory();
    db->executeScript(
        "CREATE TEMP TABLE [#interim] (SPATREFSYS VARCHAR(4) COLLATE Database_Default,"
        " RAST_UN VARCHAR(1) COLLATE DATABASE_DEFAULT);"
        "INSERT INTO [#interim] VALUES ('qqq ', 'n'), ('QYX', 'e'), ('LTLN', ' '), ('UTM', 'X');");
    EXPECT_EQ(db->query("SELECT * FROM [#interim] WHERE SPATREFSYS IN ('QYX','QQQ')").recordCount(), 2);
    EXPECT_EQ(db->query("SELECT * FROM [#interim] WHERE RAST_UN = 'E'").recordCount(), 1);
    // 'n' equals 'N' and the single blank equals '', so both drop out; 'e' and 'X' remain.
    EXPECT_EQ(db->query("SELECT * FROM [#interim] WHERE RAST_UN NOT IN ('N','O','S','W','U','')").recordCount(), 2);
}

TEST(ServerCollationTest, AHostColumnWithoutItComparesAsStoredUnlessTheStatementNamesIt) {
    const auto db = SqliteConnection::openInMemory();
    db->executeScript("CREATE TABLE Taxon (Language VARCHAR(2)); INSERT INTO Taxon VALUES ('la'), ('La'), ('de');");
    // Without the collation 'La' differs from 'la', so 'La' and 'de' are counted; with it in the
    // next statement just 'de' is.
    EXPECT_EQ(db->query("SELECT * FROM Taxon WHERE Language <> 'la'").recordCount(), 2);
    EXPECT_EQ(db->query("SELECT * FROM Taxon WHERE Language COLLATE DATABASE_DEFAULT <> 'la'").recordCount(), 1);
}

TEST(ServerCollationTest, DistinctAndGroupingFollowTheDeclaredCollation) {
    const auto db = SqliteConnection::openInMemory();
    db->executeScript(
        "CREATE TEMP TABLE [#output] (grid VARCHAR(8) COLLATE DATABASE_DEFAULT PRIMARY KEY);"
        "INSERT INTO [#output] VALUES ('39203B5');"
        "CREATE TEMP TABLE [#interim] (OUTPUTSYS VARCHAR(3) COLLATE DATABASE_DEFAULT);"
        "INSERT INTO [#interim] VALUES ('QQQ'), ('qqq '), ('QYX');");
    // The index of the primary key follows the collation of its column, so '39203b5 ' is a
    // duplicate of '39203B5'.
    EXPECT_THROW(db->execute("INSERT INTO [#output] VALUES ('39203b5 ')"), DatabaseError);
    // 'QQQ' and 'qqq ' fall together, which leaves two values beside three rows.
    EXPECT_EQ(db->query("SELECT COUNT(DISTINCT OUTPUTSYS) FROM [#interim]").field(0).asInteger(), 2);
    EXPECT_EQ(db->query("SELECT OUTPUTSYS FROM [#interim] GROUP BY OUTPUTSYS").recordCount(), 2);
}

}  // namespace
}  // namespace brindle::db
