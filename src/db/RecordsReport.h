// What a records host does before its report button can be pressed: it opens
// the records database and leaves the report in #Report_Output on that
// connection. The command line, the wizard on its own and the host stand-in
// are such hosts.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace brindle::db {

class Connection;

// Opens the records database read-only: Brindle never writes to the host's
// tables, while its temporary tables live on the connection. database is an
// SQLite file or a PostgreSQL URI (db/OpenConnection.h). Throws
// DatabaseError for a missing file, one that is not a database, or a server
// that cannot be reached or refuses the connection.
std::unique_ptr<Connection> openRecordsDatabase(const std::string& database);

// What keeps a program's --database value from naming a records database
// before anything is opened: empty for a PostgreSQL URI (the server is asked
// only when it is opened) and for a file that exists, else the reason.
std::string recordsDatabaseProblem(const std::string& database);

// --report all: every taxon occurrence, by Taxon_Occurrence_Key, in the order of the keys.
void fillReportOutputAll(Connection& connection);
// Fails as fillReportOutputAll would where the connection has no occurrences
// to read, without reading them: for a run that reads them itself.
void checkAllOccurrences(Connection& connection);

// --report-sql: the rows of the user's query with its own columns (the export
// needs Taxon_Occurrence_Key, or Occurrence_Key and Type). The query is run as
// given but refused unless it is one statement that changes nothing. Throws
// DatabaseError.
void fillReportOutputFromQuery(Connection& connection, std::string_view sql);

}  // namespace brindle::db
