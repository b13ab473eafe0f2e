/*
 * Prepares what an export takes from its host: an open records connection, a report table on that
 * connection and a registry with its gaps filled. The two fill functions each drop the report
 * table and create it anew, one with the catalogue's fixed statements, the other with columns
 * taken from a query. Their SQL comes from the statement catalogue for the connection's dialect.
 * The table is made on the connection passed in, so the same connection has to serve whoever reads
 * the report.
 */
#include "cli/Host.h"

#include "cli/AddinFolder.h"
#include "db/OpenConnection.h"
#include "db/Statements.h"

namespace brindle::cli {
namespace {

// A folder text as the host keeps it: ending in a separator.
std::string folderText(const std::filesystem::path& folder) {
    std::string text = folder.string();
    // The empty test comes first because back() on an empty string is undefined. "/opt/addin"
    // becomes "/opt/addin/", and "/opt/addin/" stays as it is.
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

}  // namespace

std::unique_ptr<db::Connection> openRecordsDatabase(const std::string& database) {
    return db::openConnection(database, db::OpenMode::ReadOnly);
}

void fillReportOutputAll(db::Connection& connection) {
    const auto& sql = db::statementCatalogue(connection.dialect()).report;
    connection.execute(sql.drop);
    connection.execute(sql.createWithTaxonOccurrenceKey);
    connection.execute(sql.fillWithAllOccurrences);
}

void fillReportOutputFromQuery(db::Connection& connection, std::string_view sql) {
    // Asked for before the drop: if this throws, the earlier report table is still there.
    const std::vector<std::string> columns = connection.readOnlyQueryColumns(sql);
    const auto& report = db::statementCatalogue(connection.dialect()).report;
    connection.execute(report.drop);
    std::string create(report.createBegin);
    std::string insert(report.insertBegin);
    // Both texts grow in step, so column i and placeholder i belong together: two columns give two
    // quoted names in the one and "?, ?" in the other.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        create += (i ? ", " : "") + db::quoteIdentifier(columns[i]) + std::string(report.columnType);
        insert += i ? ", ?" : "?";
    }
    connection.execute(create + ")");
    insert += ")";

    // The query runs inside the transaction that takes its rows: a statement
    // that began reading outside it would be aborted by a rollback.
    db::Transaction transaction(connection);
    db::RowSet rows = connection.queryReadOnly(sql);
    // One buffer serves all rows; each pass overwrites every slot, so nothing carries over from
    // the row before.
    db::Parameters values(columns.size());
    for (; !rows.eof(); rows.next()) {
        for (std::size_t i = 0; i < columns.size(); ++i) values[i] = rows.field(static_cast<int>(i));
        connection.execute(insert, values);
    }
    // Drop and create ran before the transaction began, so a rollback takes back the inserted rows
    // but not the new table.
    transaction.commit();
}

platform::Registry hostRegistry(platform::Registry registry, const std::string& addinPathFlag) {
    using platform::kHostMachineKey;
    using platform::kHostUserSettingsKey;
    const std::string folder = folderText(addinPathFlag.empty() ? builtAddinFolder() : std::filesystem::path(addinPathFlag));
    for (const char* key : {kHostMachineKey, kHostUserSettingsKey}) {
        const auto current = registry.readString(key, "Addin Path");
        // An empty text counts as missing. Without the flag each key is judged alone, so one can
        // keep its value while the other gets the folder.
        const bool missing = !current || current->empty();
        if (!addinPathFlag.empty() || missing) registry.writeString(key, "Addin Path", folder);
    }
    // Both types are looked up, so a setting stored as text also counts as present and is not
    // replaced by 0.
    if (!registry.readDword(kHostUserSettingsKey, "Use Recommended Taxon Names") &&
        !registry.readString(kHostUserSettingsKey, "Use Recommended Taxon Names"))
        registry.writeDword(kHostUserSettingsKey, "Use Recommended Taxon Names", 0);
    return registry;
}

}  // namespace brindle::cli
