// The records database schema as shipped in data/sql/: the host tables and
// columns Brindle reads, and the indexes a records database has on its keys.
#pragma once

#include <string>
#include <string_view>

namespace brindle::db {

class Connection;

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

}  // namespace brindle::db
