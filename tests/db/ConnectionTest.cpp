// The connection on SQLite: statements, row sets, errors, temporary tables.
#include "db/SqliteConnection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace brindle::db {
namespace {

// GoogleTest builds a new fixture object for each test, so each starts with its own database in
// memory and the same three samples.
class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // executeScript, because execute takes a single statement. S3 has neither a reference nor
        // a latitude, and the key is unique, which the test of a duplicate insert relies on.
        db->executeScript(
            "CREATE TABLE Sample (Sample_Key CHAR(16) PRIMARY KEY, Spatial_Ref VARCHAR(40), Lat FLOAT);"
            "INSERT INTO Sample VALUES ('S1', '4321413', 52.5), ('S2', '3920/325', 51.25), ('S3', NULL, NULL);");
    }
    const std::unique_ptr<SqliteConnection> db = SqliteConnection::openInMemory();
};

TEST_F(ConnectionTest, ParametersOfEveryKindGoInAndComeBackWithTheirKind) {
    // Columns without a type have no affinity in SQLite, so the values are stored with the kind
    // they were bound with.
    db->execute("CREATE TABLE t (a, b, c, d)");
    // Value() stands for NULL. The quote in O'Brien needs no doubling, as it is bound and not part
    // of the statement.
    db->execute("INSERT INTO t VALUES (?, ?, ?, ?)", {Value(), 42, 1.5, "O'Brien"});
    RowSet rows = db->query("SELECT a, b, c, d FROM t");
    EXPECT_TRUE(rows.field(0).isNull());
    EXPECT_EQ(rows.field(1), Value(42));
    EXPECT_EQ(rows.field(2), Value(1.5));
    EXPECT_EQ(rows.field(3), Value("O'Brien"));
}

TEST_F(ConnectionTest, FieldsAreFoundByPositionAndByNameWhateverTheLetterCase) {
    RowSet rows = db->query("SELECT Sample_Key, Lat AS lat FROM Sample WHERE Sample_Key = ?", {"S2"});
    ASSERT_EQ(rows.fieldCount(), 2);
    EXPECT_EQ(rows.fieldName(0), "Sample_Key");
    EXPECT_EQ(rows.field("SAMPLE_KEY").asText(), "S2");
    EXPECT_EQ(rows.field("LAT").asFloat(), 51.25);
    // The addresses are compared: both ways of asking lead to the same field object, not to two
    // equal copies.
    EXPECT_EQ(&rows.field(1), &rows.field("Lat"));
}

TEST_F(ConnectionTest, RecordCountIsKnownBeforeTheWalkAndPositionCountsFromOne) {
    // The semicolon at the end must not disturb the count, which is asked for before the first
    // step.
    RowSet rows = db->query("SELECT Sample_Key FROM Sample WHERE Sample_Key <> ? ORDER BY Sample_Key;", {"S3"});
    EXPECT_EQ(rows.recordCount(), 2);
    EXPECT_EQ(rows.position(), 1);
    EXPECT_EQ(rows.field(0).asText(), "S1");
    rows.next();
    EXPECT_EQ(rows.position(), 2);
    EXPECT_EQ(rows.field(0).asText(), "S2");
    rows.next();
    EXPECT_TRUE(rows.eof());
    // Past the end the position is one more than the count, here 3 for two rows.
    EXPECT_EQ(rows.position(), rows.recordCount() + 1);
}

TEST_F(ConnectionTest, AnEmptyResultIsAtItsEndAtOnce) {
    RowSet rows = db->query("SELECT * FROM Sample WHERE 1 = 0");
    EXPECT_TRUE(rows.eof());
    EXPECT_EQ(rows.recordCount(), 0);
    // The same rule with no rows: 0 + 1.
    EXPECT_EQ(rows.position(), 1);
}

TEST_F(ConnectionTest, RecordCountCopesWithTrailingCommentsAndStatementsThatCannotBeNested) {
    // Put inside an outer SELECT COUNT(*) on the same line, the comment would swallow the closing
    // bracket.
    EXPECT_EQ(db->query("SELECT * FROM Sample -- every sample").recordCount(), 3);
    EXPECT_EQ(db->query("PRAGMA table_info(Sample)").recordCount(), 3);
}

TEST_F(ConnectionTest, TheCountOfALargeResultComesFromTheDatabase) {
    // The limit is a bound parameter, so the count is right only if it is taken with the same
    // value.
    RowSet rows = db->query(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) SELECT i FROM n", {250000});
    EXPECT_EQ(rows.recordCount(), 250000);
    long walked = 0;
    // Walks the rows after the count was asked for, which shows that counting neither used up the
    // row set nor moved it.
    for (; !rows.eof(); rows.next()) ++walked;
    EXPECT_EQ(walked, 250000);
}

TEST_F(ConnectionTest, FieldsOutsideTheRowAreErrors) {
    RowSet rows = db->query("SELECT Sample_Key FROM Sample WHERE Sample_Key = 'S1'");
    // One past the last column, a negative position and a column that exists in the table but was
    // not selected.
    EXPECT_THROW(rows.field(1), DatabaseError);
    EXPECT_THROW(rows.field(-1), DatabaseError);
    EXPECT_THROW(rows.field("Spatial_Ref"), DatabaseError);
    // Steps past the single row. From then on there is no current row to read and nowhere further
    // to go.
    rows.next();
    EXPECT_THROW(rows.field(0), DatabaseError);
    EXPECT_THROW(rows.next(), DatabaseError);
}

TEST_F(ConnectionTest, AFailedStatementCarriesTheDatabaseMessageUntilTheNextSuccess) {
    try {
        db->execute("INSERT INTO Sample (Sample_Key) VALUES ('S1')");
        FAIL() << "duplicate key accepted";
    } catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(), "UNIQUE constraint failed: Sample.Sample_Key");
    }
    // The description outlives the exception. The next failure replaces it, and the next statement
    // that succeeds empties it.
    EXPECT_EQ(db->firstErrorDescription(), "UNIQUE constraint failed: Sample.Sample_Key");
    EXPECT_THROW(db->query("SELECT missing_column FROM Sample"), DatabaseError);
    EXPECT_EQ(db->firstErrorDescription(), "no such column: missing_column");
    db->execute("DELETE FROM Sample WHERE Sample_Key = 'S3'");
    EXPECT_EQ(db->firstErrorDescription(), "");
}

TEST_F(ConnectionTest, ExecuteRefusesASecondStatementAndRunsNothing) {
    // The first statement alone would be valid, so the count of 3 below shows that the text is
    // refused before its first part runs.
    EXPECT_THROW(db->execute("DELETE FROM Sample WHERE Sample_Key = 'S1'; DELETE FROM Sample"), DatabaseError);
    EXPECT_EQ(db->query("SELECT * FROM Sample").recordCount(), 3);
    // Two placeholders and one value: a missing parameter is an error and is not taken as NULL.
    EXPECT_THROW(db->execute("UPDATE Sample SET Lat = ? WHERE Sample_Key = ?", {1.0}), DatabaseError);
}

TEST_F(ConnectionTest, AFailingScriptKeepsTheEffectsOfItsEarlierStatements) {
    // The statements take effect one by one, without a transaction around them. S1 is deleted, the
    // insert fails, and the last DELETE is not reached, which leaves 2 of 3 rows.
    EXPECT_THROW(db->executeScript("DELETE FROM Sample WHERE Sample_Key = 'S1';\r\n"
                                  "INSERT INTO Nowhere VALUES (1);\r\n"
                                  "DELETE FROM Sample;"),
                 DatabaseError);
    EXPECT_EQ(db->firstErrorDescription(), "no such table: Nowhere");
    EXPECT_EQ(db->query("SELECT * FROM Sample").recordCount(), 2);
}

TEST_F(ConnectionTest, TemporaryTablesKeepTheirHashAndAreFoundByIt) {
    // The brackets are needed because # cannot begin a plain identifier in SQLite. The sign is
    // part of the name, so the table is not found without it, and an ordinary table is not found
    // with it.
    db->execute("CREATE TEMP TABLE [#interim] (MTBQ VARCHAR(8))");
    EXPECT_TRUE(db->tableExists("#interim"));
    EXPECT_TRUE(db->tableExists("#INTERIM"));
    EXPECT_FALSE(db->tableExists("interim"));
    EXPECT_FALSE(db->tableExists("#output"));
    EXPECT_TRUE(db->tableExists("Sample"));
    EXPECT_FALSE(db->tableExists("#Sample"));
    db->execute("DROP TABLE [#interim]");
    EXPECT_FALSE(db->tableExists("#interim"));
}

TEST_F(ConnectionTest, AStatementRunOnceMoreAfterItsTableChangedIsPreparedAfresh) {
    db->execute("CREATE TEMP TABLE [#convertor] (fromRef VARCHAR(3), toref VARCHAR(3))");
    db->execute("INSERT INTO [#convertor] VALUES (?, ?)", {"11", "111"});
    db->execute("DROP TABLE [#convertor]");
    // The same text as the insert before, now without its table: a statement kept from the first
    // run must not hide that.
    EXPECT_THROW(db->execute("INSERT INTO [#convertor] VALUES (?, ?)", {"12", "114"}), DatabaseError);
    // The columns have changed places. Values go in by position, so "12" now belongs to fromRef,
    // as the query at the end confirms.
    db->execute("CREATE TEMP TABLE [#convertor] (toref VARCHAR(3), fromRef VARCHAR(3))");
    db->execute("INSERT INTO [#convertor] VALUES (?, ?)", {"114", "12"});
    EXPECT_EQ(db->query("SELECT fromRef FROM [#convertor]").field(0).asText(), "12");
}

TEST_F(ConnectionTest, AWalkedOutRowSetNoLongerHoldsItsTable) {
    db->execute("CREATE TEMP TABLE [#gridcenter] (grid VARCHAR(8))");
    RowSet rows = db->query("SELECT grid FROM [#gridcenter]");
    // rows is still alive when the table is dropped. SQLite refuses to drop a table that an
    // unfinished statement is reading, so reaching the end must be enough to let it go.
    ASSERT_TRUE(rows.eof());
    db->execute("DROP TABLE [#gridcenter]");
    EXPECT_FALSE(db->tableExists("#gridcenter"));
}

TEST(QuoteLiteralTest, EmbeddedQuotesAreDoubledAndTheLiteralReadsBackAsTheText) {
    const struct {
        const char* text;
        // Each quote is doubled and one is put at either end: two quotes become four and then six.
        const char* literal;
    } cases[] = {{"QQQ", "'QQQ'"}, {"O'Brien", "'O''Brien'"}, {"''", "''''''"}, {"", "''"},
                 {"'); DROP TABLE Sample; --", "'''); DROP TABLE Sample; --'"}};
    const auto db = SqliteConnection::openInMemory();
    for (const auto& c : cases) {
        EXPECT_EQ(quoteLiteral(c.text), c.literal);
        // SQLite itself reads the literal, which proves more than the comparison of the text; the
        // last case would otherwise end the string early and start a second statement.
        EXPECT_EQ(db->query("SELECT " + quoteLiteral(c.text)).field(0).asText(), c.text);
    }
    // Identifiers follow the same pattern with double quotes.
    EXPECT_EQ(quoteIdentifier("Occurrence \"Key\""), "\"Occurrence \"\"Key\"\"\"");
}

TEST_F(ConnectionTest, AReadOnlyQueryRefusesEverythingThatWrites) {
    db->execute("CREATE TEMP TABLE [#interim] (x)");
    // Temporary tables are covered as well as the permanent one, and so is a harmless SELECT
    // followed by a second statement that writes.
    for (const char* sql : {"DELETE FROM Sample", "INSERT INTO Sample (Sample_Key) VALUES ('S9')",
                            "DROP TABLE [#interim]", "UPDATE Sample SET Lat = 0",
                            "SELECT * FROM Sample; DELETE FROM Sample", "CREATE TEMP TABLE x (y)"}) {
        EXPECT_THROW(db->queryReadOnlyRows(sql), DatabaseError) << sql;
    }
    EXPECT_EQ(db->query("SELECT * FROM Sample").recordCount(), 3);
    EXPECT_TRUE(db->tableExists("#interim"));
    // A query may begin with WITH, so the first word being SELECT cannot be the test for reading.
    EXPECT_EQ(db->queryReadOnlyRows("WITH s AS (SELECT * FROM Sample) SELECT Sample_Key FROM s").size(), 3u);
}

TEST_F(ConnectionTest, ATransactionNotCommittedIsRolledBack) {
    {
        // The transaction ends with its scope: leaving the block without commit() undoes the
        // DELETE, so the braces are part of the test.
        Transaction transaction(*db);
        db->execute("DELETE FROM Sample");
    }
    EXPECT_EQ(db->query("SELECT * FROM Sample").recordCount(), 3);
    {
        Transaction transaction(*db);
        db->execute("DELETE FROM Sample WHERE Sample_Key = 'S3'");
        transaction.commit();
    }
    EXPECT_EQ(db->query("SELECT * FROM Sample").recordCount(), 2);
}

class ConnectionFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test, named after it, so that the tests do not find each other's files.
        // It is emptied before the test and not after it.
        folder = std::filesystem::path(BRINDLE_BINARY_DIR) / "test-output" / "db-connection" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    std::filesystem::path folder;
};

TEST_F(ConnectionFileTest, AReadOnlyConnectionHasTemporaryTablesButCannotWriteTheFile) {
    const auto file = folder / "records.db";
    {
        // The inner scope closes this connection before the file is opened again for reading.
        const auto db = SqliteConnection::open(file, OpenMode::Create);
        db->execute("CREATE TABLE Sample (Sample_Key CHAR(16))");
        db->execute("INSERT INTO Sample VALUES ('S1')");
    }
    const auto db = SqliteConnection::open(file, OpenMode::ReadOnly);
    // SQLite keeps temporary tables in a database apart from the opened file, so they can be
    // created and changed although the file is read-only.
    db->execute("CREATE TEMP TABLE [#interim] AS SELECT Sample_Key FROM Sample");
    db->execute("UPDATE [#interim] SET Sample_Key = 'S2'");
    EXPECT_EQ(db->query("SELECT Sample_Key FROM [#interim]").field(0).asText(), "S2");
    EXPECT_THROW(db->execute("DELETE FROM Sample"), DatabaseError);
    EXPECT_EQ(db->firstErrorDescription(), "attempt to write a readonly database");
}

TEST_F(ConnectionFileTest, MissingFilesAndOtherFilesAreNotOpened) {
    // Without a mode, open does not create a missing file, which the next line confirms on disk.
    EXPECT_THROW(SqliteConnection::open(folder / "missing.db"), DatabaseError);
    EXPECT_FALSE(std::filesystem::exists(folder / "missing.db"));
    // The temporary stream closes the file at once, so the text is on disk before open looks at
    // it.
    std::ofstream(folder / "notes.txt") << "not a database, but long enough to look like one's header......\n";
    try {
        // SQLite can open such a file and complain at the first read; here open itself must
        // already report it.
        SqliteConnection::open(folder / "notes.txt", OpenMode::ReadOnly);
        FAIL() << "a text file opened as a database";
    } catch (const DatabaseError& error) {
        EXPECT_NE(std::string(error.what()).find("file is not a database"), std::string::npos) << error.what();
    }
}

TEST_F(ConnectionTest, AnEndlessStatementStopsWhenTheInterruptCheckSaysSoAndTheConnectionGoesOn) {
    const char* endless = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT COUNT(*) FROM n";
    int asked = 0;
    // Says stop at the third question. Checking that asked is exactly 3 shows that the statement
    // ended there and was not asked about again.
    db->setInterruptCheck([&asked] { return ++asked >= 3; });
    EXPECT_THROW(db->query(endless), Interrupted);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(db->firstErrorDescription(), "The statement was interrupted.");
    // Without the reset the check would say stop at its first question, since 4 >= 3. Now execute
    // has to be interrupted in the same way as query, after the earlier interrupt left the
    // connection usable.
    asked = 0;
    EXPECT_THROW(db->execute("CREATE TEMP TABLE t AS " + std::string(endless)), Interrupted);

    // A check that never says so lets a long statement finish; an empty one is never asked.
    db->setInterruptCheck([&asked] { return ++asked < 0; });
    // Bounded at 3000000 steps, so it ends by itself but is long enough for the check to be asked
    // along the way, which asked > 0 confirms.
    const char* long_ = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000000) "
                        "SELECT COUNT(*) FROM n";
    EXPECT_EQ(db->query(long_).field(0).asInteger(), 3000000);
    EXPECT_GT(asked, 0);
    db->setInterruptCheck({});
    EXPECT_EQ(db->query(long_).field(0).asInteger(), 3000000);
}

}  // namespace
}  // namespace brindle::db
