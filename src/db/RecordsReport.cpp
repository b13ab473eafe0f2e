// The records host's own part of an export; see RecordsReport.h.
#include "db/RecordsReport.h"

#include "db/OpenConnection.h"
#include "db/PgConnection.h"
#include "db/Statements.h"
#include "platform/FileErrors.h"
#include "platform/I18n.h"


namespace brindle::db {

std::unique_ptr<Connection> openRecordsDatabase(const std::string& database) {
    return openConnection(database, OpenMode::ReadOnly);
}

std::string recordsDatabaseProblem(const std::string& database) {
    // A server address names no file, so it must leave before the file check, which would report
    // it as missing.
    if (isServerAddress(database)) return {};
    const std::string why = platform::whyNoFile(database);
    if (why.empty()) return {};
    return platform::formatText(platform::tr("The records database %s %s."), {database, why});
}

// The order matters: the old table has to go before its name can be used again, and the fill needs
// the new one. The texts come from the catalogue of the connection's own dialect.
void fillReportOutputAll(Connection& connection) {
    const auto& sql = statementCatalogue(connection.dialect()).report;
    connection.execute(sql.drop);
    connection.execute(sql.createWithTaxonOccurrenceKey);
    connection.execute(sql.fillWithAllOccurrences);
}

void checkAllOccurrences(Connection& connection) {
    // The answer of eof() is dropped, so having no rows is no failure here; only an exception
    // tells the caller anything.
    connection.query(statementCatalogue(connection.dialect()).report.probeAllOccurrences).eof();
}

void fillReportOutputFromQuery(Connection& connection, std::string_view sql) {
    const std::vector<std::string> columns = connection.readOnlyQueryColumns(sql);
    // Every row first, so that nothing the query did outlasts it.
    const std::vector<Parameters> rows = connection.queryReadOnlyRows(sql);
    // The old report is dropped only after both reads have succeeded, so a query that is refused
    // or fails does not reach the drop.
    const auto& report = statementCatalogue(connection.dialect()).report;
    connection.execute(report.drop);
    std::string create(report.createBegin);
    std::string insert(report.insertBegin);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        create += (i ? ", " : "") + quoteIdentifier(columns[i]) + std::string(report.columnType);
        // Placeholders grow in step with the columns, so three columns give "?, ?, ?" and each
        // row's values bind by position.
        insert += i ? ", ?" : "?";
    }
    connection.execute(create + ")");
    insert += ")";

    Transaction transaction(connection);
    // An insert that throws skips the commit; the table itself was created before this transaction
    // began.
    for (const Parameters& values : rows) connection.execute(insert, values);
    transaction.commit();
}

}  // namespace brindle::db
