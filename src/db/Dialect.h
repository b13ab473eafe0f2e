// The SQL dialects a connection speaks; each has its statement catalogue and
// its processing scripts.
#pragma once

namespace brindle::db {

// Sqlite: the embedded file; Postgresql: a server reached through libpq.
enum class Dialect { Sqlite, Postgresql };

}  // namespace brindle::db
