// A query of the server backend as a cursor of the session; for the server
// backend's own files (includes libpq through PgSession.h).
#pragma once

#include "db/Connection.h"

#include <memory>
#include <string>

namespace brindle::db {

class PgSession;

// Declares the cursor for sql (in the server's own text) and fetches its first batch.
std::unique_ptr<Cursor> openPgCursor(PgSession& session, const std::string& sql, const Parameters& parameters);

}  // namespace brindle::db
