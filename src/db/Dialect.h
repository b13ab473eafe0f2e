// The SQL dialects of the statement catalogues: `sqlite` runs here, `tsql` is
// kept for a SQL Server host.
#pragma once

namespace brindle::db {

enum class Dialect { Sqlite, Tsql };

}  // namespace brindle::db
