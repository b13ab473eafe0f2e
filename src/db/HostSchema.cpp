/*
 * Builds a records database in either dialect from one SQLite-style schema text, which is
 * rewritten by plain text replacement for PostgreSQL. Tables come first, then rows, then indexes,
 * then planner statistics, whether the rows come from a caller's function or are copied from a
 * file to a server.
 */
#include "db/HostSchema.h"

#include "db/Connection.h"
#include "db/PgConnection.h"
#include "db/SqliteConnection.h"

#include <vector>

namespace brindle::db {
namespace {

// The search resumes behind the inserted text, so a replacement is not itself searched again.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::string pgsqlRecordsSchemaSql() {
    std::string sql(recordsSchemaSql());
    // The leading blank in each pattern keeps a match to a whole type word: " CHAR(" does not
    // occur inside " VARCHAR(".
    replaceAll(sql, " CHAR(", " VARCHAR(");
    replaceAll(sql, " BIT ", " SMALLINT ");
    replaceAll(sql, " TINYINT ", " SMALLINT ");
    replaceAll(sql, " FLOAT", " DOUBLE PRECISION");
    return sql;
}

void createRecordsTables(Connection& connection) {
    if (connection.dialect() == Dialect::Postgresql) connection.executeScript(pgsqlRecordsSchemaSql());
    else connection.executeScript(recordsSchemaSql());
}

void createRecordsIndexes(Connection& connection) { connection.executeScript(recordsIndexesSql()); }

std::string firstHostTable(const Connection& connection) {
    for (const char* table : kHostTables)
        if (connection.tableExists(table)) return table;
    return {};
}

std::unique_ptr<SqliteConnection> openNewRecordsFile(const std::filesystem::path& file) {
    auto connection = SqliteConnection::open(file, OpenMode::Create);
    connection->executeScript("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    return connection;
}

void fillRecordsDatabase(Connection& connection, const std::function<void()>& fill) {
    createRecordsTables(connection);
    Transaction transaction(connection);
    fill();
    createRecordsIndexes(connection);
    transaction.commit();
    // Sampled statistics: the planner needs the shape of the data, not exact counts.
    connection.executeScript("PRAGMA analysis_limit=1000; ANALYZE;");
}

void copyRecordsToServer(Connection& file, PgConnection& server) {
    // Begun before the tables are created, so a failed copy takes them away again as well.
    Transaction transaction(server);
    createRecordsTables(server);
    for (const char* table : kHostTables) {
        RowSet rows = file.query(std::string("SELECT * FROM ") + table + " ORDER BY rowid");
        // The column names come from the query itself, so names and values reach copyRows in the
        // same order.
        std::vector<std::string> columns;
        for (int i = 0; i < rows.fieldCount(); ++i) columns.push_back(rows.fieldName(i));
        server.copyRows(table, columns, rows);
    }
    createRecordsIndexes(server);
    transaction.commit();
    // The planner needs the shape of the data.
    for (const char* table : kHostTables) server.execute(std::string("ANALYZE ") + table);
}

}  // namespace brindle::db
