// The SQL dialects a connection speaks; each has its statement catalogue and
// its processing scripts.
#pragma once

namespace brindle::db {

enum class Dialect { Sqlite };

}  // namespace brindle::db
