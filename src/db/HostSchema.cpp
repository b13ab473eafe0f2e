#include "db/HostSchema.h"

#include "db/Connection.h"

namespace brindle::db {
namespace {

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::string pgsqlRecordsSchemaSql() {
    std::string sql(recordsSchemaSql());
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

}  // namespace brindle::db
