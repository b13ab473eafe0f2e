// The records database schema as shipped in data/sql/: the host tables and
// columns Brindle reads, and the indexes a records database has on its keys.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace brindle::db {

class Connection;
class PgConnection;
class SqliteConnection;

// The CREATE TABLE statements (data/sql/records_schema.sql).
std::string_view recordsSchemaSql();
// The CREATE INDEX statements (data/sql/records_indexes.sql).
std::string_view recordsIndexesSql();

// The CREATE TABLE statements as a PostgreSQL server takes them: keys and
// texts as VARCHAR (CHAR would pad), BIT and TINYINT as SMALLINT, FLOAT as
// DOUBLE PRECISION.
std::string pgsqlRecordsSchemaSql();

// Creates the tables on an empty database in the connection's dialect; throws DatabaseError.
void createRecordsTables(Connection& connection);
// Creates the indexes, best after the rows are in; throws DatabaseError.
void createRecordsIndexes(Connection& connection);

// The nine host tables Brindle reads, in the order their rows are copied.
inline constexpr const char* kHostTables[] = {"Taxon", "Taxon_Version", "Taxon_List_Item", "Index_Taxon_Name",
                                              "Sample", "Taxon_Occurrence", "Taxon_Determination",
                                              "Taxon_Occurrence_Data", "Sample_Data"};

// The first of the host tables the connection's database holds; empty when it holds none.
std::string firstHostTable(const Connection& connection);

// A new SQLite file for a records database that nobody else sees until it is
// complete: it needs no journal and no sync of every page.
std::unique_ptr<SqliteConnection> openNewRecordsFile(const std::filesystem::path& file);

// The host tables of a new records database: created, filled by fill in one
// transaction, then their indexes and the planner's sampled statistics.
void fillRecordsDatabase(Connection& connection, const std::function<void()>& fill);

// In one transaction of the server, creates the host tables and copies every
// row of the file's into them (one COPY a table, in the file's order), then
// their indexes; then the planner's statistics. Throws DatabaseError.
void copyRecordsToServer(Connection& file, PgConnection& server);

}  // namespace brindle::db
