// The command-line tool as its own host: it opens the records database, leaves
// the report in #Report_Output on that connection as a records host does, and
// answers the host's registry values where the registry file lacks them.
#pragma once

#include "platform/Registry.h"
#include "wizard/HostInterfaces.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace brindle::db { class Connection; }

namespace brindle::cli {

// A program as the records host of the wizard: its settings object hands out
// the connection to the records database, which must outlive it.
class RecordsHost final : public wizard::IHostApplication,
                          public wizard::IRecorder2000,
                          public wizard::IHostDataAccess {
public:
    explicit RecordsHost(db::Connection& connection) : connection_(connection) {}
    // The host itself, owned by whoever made it.
    std::shared_ptr<wizard::IRecorder2000> CreateAutoApplicationSettings() override {
        return std::shared_ptr<wizard::IRecorder2000>(this, [](wizard::IRecorder2000*) {});
    }
    wizard::IHostDataAccess& GetDataAccess() override { return *this; }
    db::Connection& GetConnection() override { return connection_; }

private:
    db::Connection& connection_;
};

// Opens the records database read-only: Brindle never writes to the host's
// tables, while its temporary tables live on the connection. database is an
// SQLite file or a PostgreSQL URI (db/OpenConnection.h). Throws
// db::DatabaseError for a missing file, one that is not a database, or a
// server that cannot be reached or refuses the connection.
std::unique_ptr<db::Connection> openRecordsDatabase(const std::string& database);

// --report all: every taxon occurrence, by Taxon_Occurrence_Key.
void fillReportOutputAll(db::Connection& connection);

// --report-sql: the rows of the user's query with its own columns (the export
// needs Taxon_Occurrence_Key, or Occurrence_Key and Type). The query is run as
// given but refused unless it is one statement that changes nothing. Throws
// db::DatabaseError.
void fillReportOutputFromQuery(db::Connection& connection, std::string_view sql);

// The registry the tool hosts the add-in with, in memory only (never save it).
// --addin-path, when given, sets both "Addin Path" values; otherwise a value
// the file lacks becomes the build's add-in folder. A missing "Use Recommended
// Taxon Names" becomes 0. Any value of the file wins over a default.
platform::Registry hostRegistry(platform::Registry registry, const std::string& addinPathFlag = {});

}  // namespace brindle::cli
