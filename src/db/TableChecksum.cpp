#include "db/TableChecksum.h"

#include "db/Connection.h"
#include "db/HostSchema.h"

namespace brindle::db {
namespace {

constexpr std::uint64_t kFnvOffset = 1469598103934665603ULL;
constexpr std::uint64_t kFnvPrime = 1099511628211ULL;

void mix(std::uint64_t& hash, std::string_view bytes) {
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= kFnvPrime;
    }
}

// The kind goes in too, so that NULL, "" and 0 differ.
char kindOf(const Value& value) {
    if (value.isNull()) return 'N';
    if (value.isInteger()) return 'I';
    if (value.isFloat()) return 'F';
    return 'T';
}

// A plain name stays unquoted, so that a server that folds names finds the
// table as it was created.
bool isPlainName(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    for (const char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

}  // namespace

std::uint64_t tableChecksum(Connection& connection, std::string_view table) {
    RowSet rows =
        connection.query("SELECT * FROM " + (isPlainName(table) ? std::string(table) : quoteIdentifier(table)));
    std::uint64_t sum = 0;
    std::uint64_t count = 0;
    for (; !rows.eof(); rows.next()) {
        std::uint64_t hash = kFnvOffset;
        for (int i = 0; i < rows.fieldCount(); ++i) {
            const Value& value = rows.field(i);
            const char kind = kindOf(value);
            mix(hash, std::string_view(&kind, 1));
            mix(hash, value.asText());
            mix(hash, std::string_view("\x1f", 1));
        }
        // Summing row hashes makes the order of the rows irrelevant.
        sum += hash * kFnvPrime + 1;
        ++count;
    }
    return sum ^ (count * 0x9E3779B97F4A7C15ULL);
}

std::map<std::string, std::uint64_t> hostTableChecksums(Connection& connection) {
    std::map<std::string, std::uint64_t> sums;
    for (const char* table : kHostTables) sums[table] = tableChecksum(connection, table);
    return sums;
}

}  // namespace brindle::db
