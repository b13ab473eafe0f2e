#include "db/HostSchema.h"

#include "db/Connection.h"

namespace brindle::db {

void createRecordsTables(Connection& connection) { connection.executeScript(recordsSchemaSql()); }

void createRecordsIndexes(Connection& connection) { connection.executeScript(recordsIndexesSql()); }

}  // namespace brindle::db
