// Opening the records database a user names: a PostgreSQL server's database
// by its libpq URI, any other text an SQLite file. The one place the command
// line, the wizard and the host stand-in open a records database.
#pragma once

#include "db/Connection.h"

#include <memory>
#include <string_view>

namespace brindle::db {

// "postgresql://..." or "postgres://..." opens a server database
// (PgConnection); any other text is the path of an SQLite file, which must
// exist unless mode is Create. Throws DatabaseError in words; a message never
// shows a URI's password.
std::unique_ptr<Connection> openConnection(std::string_view text, OpenMode mode);

}  // namespace brindle::db
