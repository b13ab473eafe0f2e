// The host server's behaviour in a PostgreSQL session: the T-SQL functions
// give what they give on an SQLite connection, texts compare as the server
// compares them, and every statement whose rows are read by position returns
// its declared columns.
#include "db/DeclaredColumns.h"
#include "db/HostSchema.h"
#include "db/PgConnection.h"
#include "db/ServerBehaviour.h"
#include "db/SqliteConnection.h"
#include "db/Statements.h"
#include "postgres/PgServer.h"

#include <gtest/gtest.h>


namespace brindle::db {
namespace {

using brindle_test::PgServer;

// Checks a PostgreSQL session against the host server's rules, using the project's own code as the
// yardstick: SQLite results for the T-SQL functions, compareAsServer for text order, and the
// declared columns for the statements. The first two tests share one connection, opened once for
// the suite; the third opens its own on a separate database. The suite setup also runs when there
// is no server, and then leaves the connection null for SetUp to skip each test before its body
// uses it.
class PgBehaviourTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!PgServer::instance()->missing().empty()) return;
        PgServer::instance()->createDatabase("behaviour");
        server_ = PgConnection::open(PgServer::instance()->uri("behaviour"));
    }
    // Lets go of the connection while the server is still running; test environments are torn down
    // only after the last suite.
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override { REQUIRE_PG_SERVER(); }
    static std::unique_ptr<PgConnection> server_;
};
std::unique_ptr<PgConnection> PgBehaviourTest::server_;

// The expression is pasted into the statement as it stands, so it must be valid SQL in the dialect
// of the connection.
Value evaluate(Connection& db, const std::string& expression) { return db.query("SELECT " + expression).field(0); }

TEST_F(PgBehaviourTest, TsqlFunctionsGiveWhatTheyGiveOnSqlite) {
    // CHAR is a type name to PostgreSQL, so the function has to be called quoted and with its
    // schema. The last case also needs a cast, because a number and a text cannot be added there.
    // It turns 3920325 into 39203B5: the sixth digit 2 gives 64 + 2 = 66, the letter B, between
    // the first five digits and the last.
    const struct {
        const char* tsql;
        const char* pgsql;  // where the server needs another spelling; nullptr: the same
    } cases[] = {
        {"LEFT('4321413', 4)", nullptr},   {"LEFT('43', 5)", nullptr},        {"left ('Süd', 2)", nullptr},
        {"LEFT(NULL, 2)", nullptr},        {"RIGHT('4321413', 3)", nullptr},  {"RIGHT('ab ', 2)", nullptr},
        {"RIGHT('ab', 9)", nullptr},       {"LEN('QQQ  ')", nullptr},         {"LEN('  ')", nullptr},
        {"LEN('')", nullptr},              {"LEN('Süd')", nullptr},           {"LEN(' x')", nullptr},
        {"LEN(NULL)", nullptr},            {"SUBSTRING('4321413', 3, 2)", nullptr},
        {"SUBSTRING('abc', 0, 2)", nullptr}, {"SUBSTRING('abc', -1, 3)", nullptr},
        {"SUBSTRING('abc', 2, 10)", nullptr}, {"SUBSTRING('abc', 5, 1)", nullptr},
        {"SUBSTRING('Grüße', 3, 2)", nullptr}, {"CHARINDEX('b', 'ABC')", nullptr},
        {"CHARINDEX('x', 'abc')", nullptr}, {"CHARINDEX('a', 'abca', 2)", nullptr},
        {"CHARINDEX('Ü', 'grün')", nullptr}, {"CHARINDEX('', 'abc')", nullptr},
        {"CHARINDEX('a', 'abc', 9)", nullptr}, {"CHARINDEX('a', 'abc', NULL)", nullptr},
        {"ISNULL(NULL, 'x')", nullptr},    {"ISNULL('y', 'x')", nullptr},     {"isnull ( NULL , 1 )", nullptr},
        {"'Bellis' || ISNULL(' ' || NULL, '')", nullptr},
        {"CHAR(65)", "pg_temp.\"char\"(65)"}, {"CHAR(64 + '2')", "pg_temp.\"char\"(64 + '2')"},
        {"CHAR(128)", "pg_temp.\"char\"(128)"}, {"CHAR(159)", "pg_temp.\"char\"(159)"},
        {"CHAR(300)", "pg_temp.\"char\"(300)"},
        {"LEFT('3920325', 5) || CHAR(64 + SUBSTRING('3920325', 6, 1)) || SUBSTRING('3920325', 7, 1)",
         "LEFT('3920325', 5) || pg_temp.\"char\"(64 + SUBSTRING('3920325', 6, 1)::integer) || "
         "SUBSTRING('3920325', 7, 1)"},
    };
    const auto sqlite = SqliteConnection::openInMemory();
    for (const auto& c : cases) {
        // The expected value is computed, not written down, so a change in the SQLite functions
        // moves the expectation for PostgreSQL with it.
        const Value expected = evaluate(*sqlite, c.tsql);
        EXPECT_EQ(evaluate(*server_, c.pgsql ? c.pgsql : c.tsql), expected) << c.tsql << " gives " << expected.asText();
    }
}

TEST_F(PgBehaviourTest, TextsCompareAndSortAsTheServerCompares) {
    const char* texts[] = {"qqq", "QQQ", "QQQ ", "QYX", "Ä", "ä", "a", " QQQ", "abc", "ABD", "", "  ", "Œ", "œ",
                           "Ł", "ł", "ab", "ß", "SS", "MüLLER", "müller", "Mu", "Mü", "Z", "_", "İ", "Ÿ", "ÿ"};
    // Each text meets every other in both orders, and itself, so 28 texts give 784 pairs. Taking
    // both orders means that testing for equal and less also covers greater.
    for (const char* left : texts) {
        for (const char* right : texts) {
            RowSet row = server_->query(
                "SELECT pg_temp.fold(?1) = pg_temp.fold(?2), pg_temp.fold(?1) < pg_temp.fold(?2)", {left, right});
            // Zero means equal and a negative value means that left sorts first; the two columns
            // of the row must say the same.
            const int sign = compareAsServer(left, right);
            EXPECT_EQ(row.field(0).asInteger() == 1, sign == 0) << left << " / " << right;
            EXPECT_EQ(row.field(1).asInteger() == 1, sign < 0) << left << " / " << right;
        }
    }
}

TEST_F(PgBehaviourTest, EverySelectReadByPositionReturnsItsDeclaredColumns) {
    // A separate database keeps the tables made here apart from those of the suite's shared
    // session.
    PgServer::instance()->createDatabase("layouts");
    const auto connection = PgConnection::open(PgServer::instance()->uri("layouts"));
    const StatementCatalogue& sql = statementCatalogue(Dialect::Postgresql);
    // Stops here if the catalogue is for another dialect, as the statements below would then prove
    // nothing about PostgreSQL.
    ASSERT_EQ(sql.dialect, Dialect::Postgresql);
    // PostgreSQL rejects a SELECT on a table that does not exist, so every table the catalogue's
    // statements read has to be created before the layouts are checked.
    createRecordsTables(*connection);
    connection->execute(sql.report.createWithTaxonOccurrenceKey);
    connection->execute(sql.interim.create);
    // What the processing scripts leave for the writers.
    connection->execute("CREATE TEMP TABLE \"#output\" (tlikey VARCHAR, grid VARCHAR, outputsys VARCHAR, "
                        "status VARCHAR, rast_un VARCHAR, records INTEGER, first_day BIGINT, last_day BIGINT, "
                        "seq BIGINT GENERATED ALWAYS AS IDENTITY)");
    connection->execute(sql.taxa.create);
    connection->execute(sql.gridCentres.create);
    connection->execute(sql.exclusions.create);
    testing::expectEveryDeclaredLayout(*connection, sql);
}

}  // namespace
}  // namespace brindle::db
