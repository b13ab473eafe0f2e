// Opening a records database; see OpenConnection.h.
#include "db/OpenConnection.h"

#include "db/PgConnection.h"
#include "db/SqliteConnection.h"

#include <filesystem>

namespace brindle::db {

// The address test comes first, so a server URI is not looked up as a path.
std::unique_ptr<Connection> openConnection(std::string_view text, OpenMode mode) {
    if (isServerAddress(text)) return PgConnection::open(text, mode);
    const std::filesystem::path file(text);
    // A directory counts as missing here too; with Create the test is skipped, since the file may
    // not exist yet.
    if (mode != OpenMode::Create && !std::filesystem::is_regular_file(file))
        throw DatabaseError("The records database " + file.string() + " does not exist");
    return SqliteConnection::open(file, mode);
}

}  // namespace brindle::db
