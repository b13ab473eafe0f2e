// The PostgreSQL connection against a real server: values and parameters,
// temporary tables per session, row sets walked while other statements run,
// read-only queries, the interrupt check, and errors in words.
#include "db/PgConnection.h"
#include "db/PgServerBehaviour.h"
#include "db/PgValues.h"
#include "db/RecordsReport.h"
#include "db/SqliteConnection.h"
#include "postgres/PgServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace brindle::db {
namespace {

using brindle_test::PgServer;

class PgConnectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (PgServer::instance()->missing().empty()) PgServer::instance()->createDatabase("connection");
    }
    void SetUp() override {
        REQUIRE_PG_SERVER();
        db = PgConnection::open(PgServer::instance()->uri("connection"));
    }
    std::unique_ptr<PgConnection> db;
};

TEST_F(PgConnectionTest, ParametersComeBackAsTheKindsTheyWentInAs) {
    db->execute("CREATE TEMP TABLE \"#values\" (i BIGINT, f DOUBLE PRECISION, t VARCHAR, n INTEGER)");
    const Value cases[][4] = {
        {std::int64_t{9007199254740993}, 51.573675933460113, "O'Brien \"Süd\" \\ \t;", Value()},
        {-1, 0.1, "", 0},
        {0, -1e-300, "?", std::int64_t{2147483647}},
    };
    for (const auto& row : cases) db->execute("INSERT INTO \"#values\" VALUES (?, ?, ?, ?)", {row[0], row[1], row[2], row[3]});
    RowSet rows = db->query("SELECT i, f, t, n FROM \"#values\"");
    for (const auto& row : cases) {
        ASSERT_FALSE(rows.eof());
        for (int i = 0; i < 4; ++i) EXPECT_EQ(rows.field(i), row[i]) << i;
        rows.next();
    }
    EXPECT_TRUE(rows.eof());
    // Counts and sums are whole numbers, as SQLite gives them.
    EXPECT_EQ(db->query("SELECT COUNT(*), SUM(i) FROM \"#values\"").field(1), Value(std::int64_t{9007199254740992}));
}

TEST_F(PgConnectionTest, NumberedParametersMayRepeat) {
    EXPECT_EQ(db->query("SELECT ?2::integer + ?1::integer * ?2::integer", {3, 4}).field(0), Value(16));
}

TEST_F(PgConnectionTest, ExecuteRefusesASecondStatement) {
    db->execute("CREATE TEMP TABLE \"#one\" (a INTEGER)");
    EXPECT_THROW(db->execute("INSERT INTO \"#one\" VALUES (1); INSERT INTO \"#one\" VALUES (2)"), DatabaseError);
    EXPECT_FALSE(db->firstErrorDescription().empty());
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM \"#one\"").field(0), Value(0));
    db->execute("INSERT INTO \"#one\" VALUES (1)");
    EXPECT_EQ(db->firstErrorDescription(), "");
}

TEST_F(PgConnectionTest, AScriptKeepsTheEffectsOfTheStatementsBeforeAFailingOne) {
    EXPECT_THROW(db->executeScript("CREATE TEMP TABLE \"#kept\" (a VARCHAR);\n"
                                   "INSERT INTO \"#kept\" VALUES ('a;b'); -- a comment; with a semicolon\n"
                                   "INSERT INTO \"#missing\" VALUES (1);\n"
                                   "INSERT INTO \"#kept\" VALUES ('never');"),
                 DatabaseError);
    RowSet rows = db->query("SELECT a FROM \"#kept\"");
    EXPECT_EQ(rows.recordCount(), 1);
    EXPECT_EQ(rows.field(0).asText(), "a;b");
}

TEST_F(PgConnectionTest, TemporaryTablesBelongToTheirSessionAndHostTablesAreFoundInAnyCase) {
    db->executeScript("CREATE TABLE IF NOT EXISTS Taxon_Occurrence (k VARCHAR(16));"
                      "CREATE TEMP TABLE \"#interim\" (k VARCHAR); INSERT INTO \"#interim\" VALUES ('mine');");
    const auto other = PgConnection::open(PgServer::instance()->uri("connection"));
    other->executeScript("CREATE TEMP TABLE \"#interim\" (k VARCHAR); INSERT INTO \"#interim\" VALUES ('theirs');");
    EXPECT_EQ(db->query("SELECT k FROM \"#interim\"").field(0).asText(), "mine");
    EXPECT_EQ(other->query("SELECT k FROM \"#interim\"").field(0).asText(), "theirs");

    const auto third = PgConnection::open(PgServer::instance()->uri("connection"));
    EXPECT_FALSE(third->tableExists("#interim"));
    EXPECT_TRUE(db->tableExists("#Interim"));
    EXPECT_TRUE(third->tableExists("TAXON_OCCURRENCE"));
    EXPECT_FALSE(third->tableExists("#Taxon_Occurrence"));  // a "#" name is only a temporary table
    EXPECT_FALSE(third->tableExists("Sample"));
}

TEST_F(PgConnectionTest, ARowSetIsWalkedInBatchesWhileOtherStatementsRun) {
    constexpr int kRows = 25'003;  // more than two batches
    db->execute("CREATE TEMP TABLE \"#walked\" (n INTEGER)");
    RowSet rows = db->query("SELECT n, n * 0.5 AS half FROM pg_catalog.generate_series(1, ?) n", {kRows});
    EXPECT_EQ(rows.recordCount(), kRows);
    EXPECT_EQ(rows.fieldName(1), "half");
    EXPECT_EQ(rows.fieldIndex("HALF"), 1);
    long sum = 0;
    for (; !rows.eof(); rows.next()) {
        EXPECT_EQ(rows.position(), rows.field(0).asInteger());
        sum += rows.field(0).asInteger();
        if (rows.position() % 5000 == 0) db->execute("INSERT INTO \"#walked\" VALUES (?)", {rows.field(0)});
    }
    EXPECT_EQ(sum, static_cast<long>(kRows) * (kRows + 1) / 2);
    EXPECT_EQ(rows.position(), kRows + 1);
    EXPECT_THROW(rows.field(0), DatabaseError);
    EXPECT_THROW(rows.next(), DatabaseError);
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM \"#walked\"").field(0), Value(5));
}

TEST_F(PgConnectionTest, InsertsSentTogetherInATransactionAreInBeforeTheNextStatement) {
    db->execute("CREATE TEMP TABLE \"#walk\" (n INTEGER NOT NULL)");
    {
        Transaction transaction(*db);
        for (int n = 1; n <= 1234; ++n) db->execute("INSERT INTO \"#walk\" (n) VALUES (?)", {n});
        EXPECT_EQ(db->query("SELECT COUNT(*), SUM(n) FROM \"#walk\"").field(1), Value(1234 * 1235 / 2));
        transaction.commit();
    }
    // A failing insert among them fails the statement after it, and the transaction with it.
    Transaction transaction(*db);
    db->execute("INSERT INTO \"#walk\" (n) VALUES (?)", {0});
    db->execute("INSERT INTO \"#walk\" (n) VALUES (?)", {Value()});
    EXPECT_THROW(transaction.commit(), DatabaseError);
    EXPECT_NE(db->firstErrorDescription().find("null value"), std::string::npos) << db->firstErrorDescription();
    db->execute("ROLLBACK");
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM \"#walk\"").field(0), Value(1234));
}

// Waiting inserts go as multi-row statements: every row in its order, NULLs,
// parameters in any order in the tuple, and a statement whose VALUES hold more
// than its parameters (sent one by one) between them.
TEST_F(PgConnectionTest, InsertsSentTogetherKeepTheirOrderAndTheirValues) {
    db->execute("CREATE TEMP TABLE \"#walk2\" (seq INTEGER GENERATED ALWAYS AS IDENTITY, a TEXT, b INTEGER)");
    std::vector<std::string> expected;
    {
        Transaction transaction(*db);
        for (int n = 1; n <= 1100; ++n) {
            if (n % 400 == 0) {
                db->execute("INSERT INTO \"#walk2\" (a, b) VALUES ('literal', ?)", {n});
                expected.push_back("literal|" + std::to_string(n));
                continue;
            }
            const Value a = n % 7 == 0 ? Value() : Value("t" + std::to_string(n));
            db->execute("INSERT INTO \"#walk2\" (b, a) VALUES (?, ?)", {n, a});
            expected.push_back((a.isNull() ? std::string("NULL") : a.asText()) + "|" + std::to_string(n));
        }
        transaction.commit();
    }
    std::vector<std::string> got;
    for (RowSet rows = db->query("SELECT COALESCE(a, 'NULL'), b FROM \"#walk2\" ORDER BY seq"); !rows.eof();
         rows.next())
        got.push_back(rows.field(0).asText() + "|" + rows.field(1).asText());
    EXPECT_EQ(got, expected);
}

TEST_F(PgConnectionTest, ARowSetCountedHalfwayGoesOnWhereItWas) {
    RowSet rows = db->query("SELECT n FROM pg_catalog.generate_series(1, 12000) n");
    for (int i = 0; i < 10500; ++i) rows.next();
    EXPECT_EQ(rows.field(0), Value(10501));
    EXPECT_EQ(rows.recordCount(), 12000);
    rows.next();
    EXPECT_EQ(rows.field(0), Value(10502));
}

TEST_F(PgConnectionTest, AnEmptyResultIsAtItsEndAndKeepsItsColumns) {
    RowSet rows = db->query("SELECT 1 AS \"One\" WHERE false");
    EXPECT_TRUE(rows.eof());
    EXPECT_EQ(rows.recordCount(), 0);
    EXPECT_EQ(rows.fieldName(0), "One");
}

TEST_F(PgConnectionTest, AUsersQueryIsRunOnlyWhenItChangesNothing) {
    db->executeScript("CREATE TABLE IF NOT EXISTS Sample (Sample_Key VARCHAR(16));"
                      "DELETE FROM Sample; INSERT INTO Sample VALUES ('S1');");
    EXPECT_EQ(db->readOnlyQueryColumns("SELECT Sample_Key, 1 AS \"Type\" FROM Sample"),
              (std::vector<std::string>{"sample_key", "Type"}));
    for (const char* refused : {"DELETE FROM Sample", "SELECT 1; DELETE FROM Sample", "CREATE TABLE x (a INTEGER)"})
        EXPECT_THROW(db->readOnlyQueryColumns(refused), DatabaseError) << refused;
    // A write hidden in a query is stopped by the read-only transaction it runs in.
    EXPECT_THROW(db->queryReadOnlyRows("WITH gone AS (DELETE FROM Sample RETURNING Sample_Key) SELECT * FROM gone"),
                 DatabaseError);
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM Sample").field(0), Value(1));
    EXPECT_EQ(db->queryReadOnlyRows("SELECT Sample_Key FROM Sample"), std::vector<Parameters>{{Value("S1")}});
}

// Whatever a report query calls, nothing of it stays in the database: what a
// rollback undoes is undone, a sequence may not move, advisory locks are let
// go. Run as a reader with only the rights an export needs, and a sequence it
// may use.
TEST(PgReportQueryTest, NothingAReportQueryDoesStaysInTheDatabase) {
    REQUIRE_PG_SERVER();
    PgServer& server = *PgServer::instance();
    server.createDatabase("hostile_reports");
    const auto admin = PgConnection::open(server.uri("hostile_reports"));
    admin->executeScript("CREATE TABLE Taxon_Occurrence (Taxon_Occurrence_Key VARCHAR(16));"
                         "INSERT INTO Taxon_Occurrence VALUES ('OCC1');"
                         "CREATE SEQUENCE counter; GRANT USAGE, UPDATE, SELECT ON SEQUENCE counter TO reader;");
    server.grantReading("hostile_reports");
    const auto largeObjects = [&] {
        return admin->query("SELECT COUNT(*) FROM pg_catalog.pg_largeobject_metadata").field(0).asInteger();
    };
    const auto counter = [&] { return admin->query("SELECT last_value FROM counter").field(0).asInteger(); };
    const std::int64_t objectsBefore = largeObjects();
    const std::int64_t counterBefore = counter();

    const auto reader = PgConnection::open(server.uri("hostile_reports", "reader"));
    for (const char* sql : {
             "SELECT lo_from_bytea(0, convert_to('x', 'UTF8'))::text AS taxon_occurrence_key",
             "SELECT lo_create(0)::text AS taxon_occurrence_key",
             "SELECT nextval('counter')::text AS taxon_occurrence_key",
             "SELECT setval('counter', 4242)::text AS taxon_occurrence_key",
             "SELECT pg_advisory_lock(17)::text AS taxon_occurrence_key",
             "SELECT pg_notify('brindle', 'x') AS taxon_occurrence_key",
             "SELECT set_config('search_path', 'nowhere', false) AS taxon_occurrence_key",
         }) {
        SCOPED_TRACE(sql);
        try {
            fillReportOutputFromQuery(*reader, sql);
        } catch (const DatabaseError&) {
            // Refused outright is as good as undone.
        }
        EXPECT_EQ(largeObjects(), objectsBefore);
        EXPECT_EQ(counter(), counterBefore);
        EXPECT_EQ(admin->query("SELECT COUNT(*) FROM pg_catalog.pg_locks WHERE locktype = 'advisory'").field(0),
                  Value(0));
        // The session goes on as it was, its own tables readable as before.
        EXPECT_EQ(reader->query("SELECT COUNT(*) FROM Taxon_Occurrence").field(0), Value(1));
    }
    // A report of the rows it reads is taken whole.
    fillReportOutputFromQuery(*reader, "SELECT Taxon_Occurrence_Key FROM Taxon_Occurrence");
    EXPECT_EQ(reader->query("SELECT COUNT(*) FROM \"#Report_Output\"").field(0), Value(1));
}

TEST_F(PgConnectionTest, TheInterruptCheckCancelsARunningStatement) {
    db->execute("CREATE TEMP TABLE \"#slow\" (a INTEGER)");
    std::atomic<int> asked{0};
    const auto started = std::chrono::steady_clock::now();
    db->setInterruptCheck([&] {
        ++asked;
        return std::chrono::steady_clock::now() - started > std::chrono::milliseconds(200);
    });
    // Were the statement not cancelled, it would insert its row after 30 s.
    EXPECT_THROW(db->execute("INSERT INTO \"#slow\" SELECT 1 FROM pg_catalog.pg_sleep(30)"), Interrupted);
    EXPECT_GT(asked.load(), 1);
    db->setInterruptCheck({});
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM \"#slow\"").field(0), Value(0));
}

TEST_F(PgConnectionTest, CopiedRowsArriveAsTheyWere) {
    const auto file = SqliteConnection::openInMemory();
    file->execute("CREATE TABLE source (k VARCHAR, n INTEGER, f DOUBLE PRECISION)");
    db->execute("CREATE TEMP TABLE \"#target\" (k VARCHAR, n INTEGER, f DOUBLE PRECISION)");
    const Value rows[][3] = {{"tab\there\nline\\", 1, 0.30000000000000004}, {Value(), Value(), Value()}, {"", -5, 1e300}};
    for (const auto& row : rows) file->execute("INSERT INTO source VALUES (?, ?, ?)", {row[0], row[1], row[2]});
    RowSet source = file->query("SELECT k, n, f FROM source ORDER BY rowid");
    db->copyRows("#target", {"k", "n", "f"}, source);
    RowSet copied = db->query("SELECT k, n, f FROM \"#target\"");
    for (const auto& row : rows) {
        for (int i = 0; i < 3; ++i) EXPECT_EQ(copied.field(i), row[i]) << i;
        copied.next();
    }
    EXPECT_TRUE(copied.eof());
}

// --- errors in words ------------------------------------------------------------

std::string openingError(const std::string& uri) {
    try {
        PgConnection::open(uri);
    } catch (const DatabaseError& error) {
        return error.what();
    }
    return "(opened)";
}

TEST(PgConnectionErrorTest, EachFailureToConnectSaysWhatWentWrongWithoutThePassword) {
    REQUIRE_PG_SERVER();
    PgServer& server = *PgServer::instance();
    server.createDatabase("refusals");
    const std::string socket = server.socketFolder().string();
    const std::string password = brindle_test::kSecretPassword;
    const struct {
        std::string uri;
        std::string start;
    } cases[] = {
        {"postgresql://guarded:wrong-" + password + "@/refusals?host=" + socket,
         "The PostgreSQL server refused the connection to postgresql://guarded@/refusals?host=" + socket},
        {"postgresql:///refusals?host=" + socket + "&user=guarded&password=wrong-" + password,
         "The PostgreSQL server refused the connection to postgresql:///refusals?host=" + socket + "&user=guarded"},
        {"postgresql:///no_such_database?host=" + socket, "The PostgreSQL server refused the connection"},
        {"postgresql://someone:" + password + "@/refusals?host=" + socket + "/nowhere",
         "Cannot reach the PostgreSQL server of postgresql://someone@/refusals?host=" + socket + "/nowhere"},
        {"postgresql:///refusals?host=" + socket + "&user=notemp",
         "The database role of postgresql:///refusals?host=" + socket +
             "&user=notemp may not create temporary tables (it needs the TEMPORARY privilege"},
    };
    for (const auto& c : cases) {
        const std::string message = openingError(c.uri);
        EXPECT_EQ(message.substr(0, c.start.size()), c.start) << message;
        EXPECT_EQ(message.find(password), std::string::npos) << message;
    }
    const auto guarded = PgConnection::open("postgresql://guarded:" + password + "@/refusals?host=" + socket);
    EXPECT_EQ(guarded->shownAddress(), "postgresql://guarded@/refusals?host=" + socket);
}

// libpq quotes an address it cannot read; no message may show its password,
// and the scheme is read in any letter case.
TEST(PgConnectionErrorTest, NoMessageShowsThePasswordOfAnAddressLibpqCannotRead) {
    REQUIRE_PG_SERVER();
    PgServer& server = *PgServer::instance();
    server.createDatabase("any_case");
    const std::string socket = server.socketFolder().string();
    const std::string password = brindle_test::kSecretPassword;
    for (const std::string& uri : {"postgresql://guarded:" + password + "@[::1/records",
                                   "postgresql://guarded:" + password + "@/records?host=" + socket + "&bad%zzparam=1",
                                   "postgresql:///records?host=" + socket + "&password=" + password + "&sslmode=nonsense",
                                   "POSTGRESQL://guarded:wrong" + password + "@/any_case?host=" + socket}) {
        const std::string message = openingError(uri);
        EXPECT_NE(message, "(opened)");
        EXPECT_EQ(message.find(password), std::string::npos) << message;
    }
    const auto opened = PgConnection::open("PostgreSQL://guarded:" + password + "@/any_case?host=" + socket);
    EXPECT_EQ(opened->shownAddress(), "postgresql://guarded@/any_case?host=" + socket);
}

TEST(PgConnectionErrorTest, AMissingTableAndATimeoutAreNamed) {
    REQUIRE_PG_SERVER();
    PgServer::instance()->createDatabase("empty_records");
    const auto db = PgConnection::open(PgServer::instance()->uri("empty_records") +
                                       "&options=-c%20statement_timeout%3D300");
    try {
        db->query("SELECT Sample_Key FROM Sample");
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(), "A table the statement reads does not exist: relation \"sample\" does not exist");
        EXPECT_EQ(db->firstErrorDescription(), error.what());
    }
    try {
        db->execute("SELECT pg_catalog.pg_sleep(5)");
        ADD_FAILURE() << "no error";
    } catch (const Interrupted&) {
        ADD_FAILURE() << "a timeout is not the user's interruption";
    } catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(),
                     "The server stopped the statement: it ran longer than the statement_timeout of the session "
                     "allows (canceling statement due to statement timeout)");
    }
}

TEST(PgAddressTest, ThePasswordIsLeftOutWhereverTheUriHoldsIt) {
    const struct {
        const char* uri;
        const char* shown;
    } cases[] = {
        {"postgresql://ann:secret@db.example:5433/records", "postgresql://ann@db.example:5433/records"},
        {"postgres://ann@db.example/records?sslmode=require", "postgres://ann@db.example/records?sslmode=require"},
        {"postgresql:///records?host=/tmp/s&password=secret&user=ann", "postgresql:///records?host=/tmp/s&user=ann"},
        {"postgresql:///records?password=secret", "postgresql:///records"},
        {"postgresql://ann:p%40ss@h", "postgresql://ann@h"},
        {"postgresql://", "postgresql://"},
    };
    for (const auto& c : cases) EXPECT_EQ(addressWithoutPassword(c.uri), c.shown) << c.uri;
    EXPECT_TRUE(isServerAddress("PostgreSQL://h/db"));
    EXPECT_TRUE(isServerAddress("postgres://h/db"));
    EXPECT_FALSE(isServerAddress("records.db"));
    EXPECT_FALSE(isServerAddress("postgresql.db"));
}

TEST(PgTextTest, ParametersAreNumberedAndTsqlCallsQualifiedOutsideQuotesAndComments) {
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"SELECT ? + ?", "SELECT $1 + $2"},
        {"WHERE a = ?12 AND b = ?3", "WHERE a = $12 AND b = $3"},
        {"SELECT '?', \"?\", $x$ ? $x$ -- ?\n", "SELECT '?', \"?\", $x$ ? $x$ -- ?\n"},
        {"SELECT LEN(a), Charindex ('b', a), isnull(c, '')", "SELECT pg_temp.len(a), pg_temp.charindex ('b', a), pg_temp.isnull(c, '')"},
        {"SELECT t.len(1), LENGTH(a), x ISNULL, 'LEN(' /* LEN( */", "SELECT t.len(1), LENGTH(a), x ISNULL, 'LEN(' /* LEN( */"},
        {"SELECT 'it''s ?', ?", "SELECT 'it''s ?', $1"},
        {"SELECT $1, pg_temp.len(a)", "SELECT $1, pg_temp.len(a)"},
    };
    for (const auto& c : cases) EXPECT_EQ(pgsqlText(c.sql), c.expected) << c.sql;
    EXPECT_EQ(pgsqlText("SELECT ? FROM t", false), "SELECT ? FROM t");
}

TEST(PgTextTest, AnInsertOfOneTupleOfItsParametersBecomesOneOfManyRows) {
    EXPECT_EQ(multiRowInsert("INSERT INTO t (a, b) VALUES ($1, $2)", 2, 3),
              "INSERT INTO t (a, b) VALUES ($1, $2), ($3, $4), ($5, $6)");
    EXPECT_EQ(multiRowInsert("insert into t (b, a) values\n($2,$1);", 2, 2),
              "insert into t (b, a) values\n($2, $1), ($4, $3)");
    // Anything but the parameters, each once, stays one row per statement.
    for (const char* sql : {"INSERT INTO t (a, b) VALUES ('x', $1)", "INSERT INTO t (a, b) VALUES ($1, $1)",
                            "INSERT INTO t (a) SELECT $1", "INSERT INTO t (a, b) VALUES ($1, $3)",
                            "INSERT INTO t (a) VALUES ($1) RETURNING a"})
        EXPECT_EQ(multiRowInsert(sql, 2, 2), "") << sql;
}

TEST(PgTextTest, AScriptSplitsAtTheSemicolonsThatEndItsStatements) {
    const auto pieces = splitPgScript(
        "-- heading; still a comment\nDROP TABLE a;\n"
        "CREATE FUNCTION f() RETURNS text LANGUAGE sql AS $$ SELECT 'x;y' $$;\n"
        "INSERT INTO \"t;\" VALUES ('a;''b') /* ; */;\n\n;  -- trailing\n");
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], "-- heading; still a comment\nDROP TABLE a");
    EXPECT_EQ(pieces[1], "\nCREATE FUNCTION f() RETURNS text LANGUAGE sql AS $$ SELECT 'x;y' $$");
    EXPECT_EQ(pieces[2], "\nINSERT INTO \"t;\" VALUES ('a;''b') /* ; */");
}

}  // namespace
}  // namespace brindle::db
