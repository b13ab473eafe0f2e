#include "cli/Host.h"

#include "cli/AddinFolder.h"
#include "db/Connection.h"

namespace brindle::cli {
namespace {

constexpr const char* kDropReport = "DROP TABLE IF EXISTS temp.[#Report_Output]";

// A folder text as the host keeps it: ending in a separator.
std::string folderText(const std::filesystem::path& folder) {
    std::string text = folder.string();
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

}  // namespace

db::Connection openRecordsDatabase(const std::filesystem::path& file) {
    if (!std::filesystem::is_regular_file(file))
        throw db::DatabaseError("The records database " + file.string() + " does not exist");
    return db::Connection::open(file, db::OpenMode::ReadOnly);
}

void fillReportOutputAll(db::Connection& connection) {
    connection.execute(kDropReport);
    // Keys compare as stored, like the host's own key columns.
    connection.execute("CREATE TEMP TABLE [#Report_Output] (Taxon_Occurrence_Key CHAR(16))");
    connection.execute("INSERT INTO [#Report_Output] (Taxon_Occurrence_Key) "
                       "SELECT Taxon_Occurrence_Key FROM Taxon_Occurrence");
}

void fillReportOutputFromQuery(db::Connection& connection, std::string_view sql) {
    const std::vector<std::string> columns = connection.readOnlyQueryColumns(sql);
    connection.execute(kDropReport);
    std::string create = "CREATE TEMP TABLE [#Report_Output] (";
    std::string insert = "INSERT INTO [#Report_Output] VALUES (";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        create += (i ? ", " : "") + db::quoteIdentifier(columns[i]);
        insert += i ? ", ?" : "?";
    }
    connection.execute(create + ")");
    insert += ")";

    // The query runs inside the transaction that takes its rows: a statement
    // that began reading outside it would be aborted by a rollback.
    db::Transaction transaction(connection);
    db::RowSet rows = connection.queryReadOnly(sql);
    db::Parameters values(columns.size());
    for (; !rows.eof(); rows.next()) {
        for (std::size_t i = 0; i < columns.size(); ++i) values[i] = rows.field(static_cast<int>(i));
        connection.execute(insert, values);
    }
    transaction.commit();
}

platform::Registry hostRegistry(platform::Registry registry, const std::string& addinPathFlag) {
    using platform::kHostMachineKey;
    using platform::kHostUserSettingsKey;
    const std::string folder = folderText(addinPathFlag.empty() ? builtAddinFolder() : std::filesystem::path(addinPathFlag));
    for (const char* key : {kHostMachineKey, kHostUserSettingsKey}) {
        const auto current = registry.readString(key, "Addin Path");
        const bool missing = !current || current->empty();
        if (!addinPathFlag.empty() || missing) registry.writeString(key, "Addin Path", folder);
    }
    if (!registry.readDword(kHostUserSettingsKey, "Use Recommended Taxon Names") &&
        !registry.readString(kHostUserSettingsKey, "Use Recommended Taxon Names"))
        registry.writeDword(kHostUserSettingsKey, "Use Recommended Taxon Names", 0);
    return registry;
}

}  // namespace brindle::cli
