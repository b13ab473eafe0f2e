// Checksums of table contents, to show that a run leaves the host's tables as
// they were.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace brindle::db {

class Connection;

// A checksum of every row of a table, independent of row order; equal tables
// give equal sums, and any changed, added or removed row changes it.
std::uint64_t tableChecksum(Connection& connection, std::string_view table);

// The checksums of the nine host tables Brindle reads, by table name.
std::map<std::string, std::uint64_t> hostTableChecksums(Connection& connection);

}  // namespace brindle::db
