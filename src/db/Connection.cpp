#include "db/Connection.h"

#include "db/ServerBehaviour.h"

#include <sqlite3.h>

#include <cstdint>
#include <unordered_map>

namespace brindle::db {
namespace {

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

struct DatabaseDeleter {
    void operator()(sqlite3* database) const { sqlite3_close_v2(database); }
};
using DatabasePtr = std::unique_ptr<sqlite3, DatabaseDeleter>;

// Statements kept for repeated execute() calls; beyond this many distinct
// texts the cache starts afresh (the statements of one run are far fewer).
constexpr std::size_t kStatementCacheSize = 64;
// Page cache per schema: the temporary tables of a large run fit in it.
constexpr const char* kCachePragmas = "PRAGMA cache_size=-32768; PRAGMA temp.cache_size=-65536;";
constexpr int kBusyTimeoutMs = 5000;

// Lets the statement cache be searched with a string_view, without a copy per call.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

bool sameNameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// The text without trailing blanks and semicolons, for wrapping in a count.
std::string_view statementBody(std::string_view sql) {
    const auto last = sql.find_last_not_of(" \t\r\n;");
    return last == std::string_view::npos ? std::string_view{} : sql.substr(0, last + 1);
}

Value columnValue(sqlite3_stmt* statement, int index) {
    switch (sqlite3_column_type(statement, index)) {
        case SQLITE_INTEGER: return Value(static_cast<std::int64_t>(sqlite3_column_int64(statement, index)));
        case SQLITE_FLOAT: return Value(sqlite3_column_double(statement, index));
        case SQLITE_NULL: return Value();
        default: {
            const auto* text = static_cast<const char*>(sqlite3_column_blob(statement, index));
            const int size = sqlite3_column_bytes(statement, index);
            return Value(std::string(text ? text : "", static_cast<std::size_t>(size)));
        }
    }
}

}  // namespace

// --- Connection::Impl ----------------------------------------------------

struct Connection::Impl {
    DatabasePtr database;
    std::string lastError;
    std::unordered_map<std::string, StatementPtr, TextHash, std::equal_to<>> cache;

    [[noreturn]] void fail(const std::string& message) {
        lastError = message;
        throw DatabaseError(message);
    }
    [[noreturn]] void failFromDatabase() { fail(sqlite3_errmsg(database.get())); }

    // Whether only blanks and comments follow the first statement.
    bool nothingAfter(const char* tail) {
        while (tail && *tail) {
            sqlite3_stmt* raw = nullptr;
            const char* next = nullptr;
            const int rc = sqlite3_prepare_v2(database.get(), tail, -1, &raw, &next);
            StatementPtr statement(raw);
            if (rc != SQLITE_OK || statement) return false;
            if (next == tail) return true;
            tail = next;
        }
        return true;
    }

    StatementPtr prepareOne(std::string_view sql) {
        const std::string text = quoteKeywordFunctions(sql);
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(database.get(), text.c_str(), static_cast<int>(text.size() + 1), &raw,
                                          &tail);
        StatementPtr statement(raw);
        if (rc != SQLITE_OK) failFromDatabase();
        if (!statement) fail("The statement text is empty");
        if (!nothingAfter(tail)) fail("Only one statement can be run at a time: " + std::string(sql));
        return statement;
    }

    void bind(sqlite3_stmt* statement, const Parameters& parameters) {
        const int expected = sqlite3_bind_parameter_count(statement);
        if (expected != static_cast<int>(parameters.size()))
            fail("The statement takes " + std::to_string(expected) + " parameters, " +
                 std::to_string(parameters.size()) + " were given");
        for (int i = 0; i < expected; ++i) {
            const Value& value = parameters[static_cast<std::size_t>(i)];
            int rc = SQLITE_OK;
            if (value.isNull()) rc = sqlite3_bind_null(statement, i + 1);
            else if (value.isInteger()) rc = sqlite3_bind_int64(statement, i + 1, value.asInteger());
            else if (value.isFloat()) rc = sqlite3_bind_double(statement, i + 1, value.asFloat());
            // The parameters outlive the statement's use of them, so no copy is needed.
            else rc = sqlite3_bind_text(statement, i + 1, value.text().data(), static_cast<int>(value.text().size()),
                                        SQLITE_STATIC);
            if (rc != SQLITE_OK) failFromDatabase();
        }
    }

    sqlite3_stmt* cached(std::string_view sql) {
        if (auto found = cache.find(sql); found != cache.end()) return found->second.get();
        StatementPtr statement = prepareOne(sql);
        if (cache.size() >= kStatementCacheSize) cache.clear();
        return cache.emplace(std::string(sql), std::move(statement)).first->second.get();
    }

    // Steps a statement to its end, ignoring any rows.
    void runToEnd(sqlite3_stmt* statement) {
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {}
        if (rc != SQLITE_DONE) {
            // The statement's own message: sqlite3_reset returns the error too.
            std::string message = sqlite3_errmsg(database.get());
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
            fail(message);
        }
    }
};

// --- RowSet::Impl --------------------------------------------------------

struct RowSet::Impl {
    Connection::Impl* connection = nullptr;
    std::string sql;
    Parameters parameters;
    StatementPtr statement;
    int columns = 0;
    bool atEnd = false;
    long rowPosition = 1;
    long count = -1;
    // The current row's values, read from the statement when first asked for.
    mutable std::vector<Value> row;
    mutable std::vector<std::uint64_t> loadedAt;
    std::uint64_t rowNumber = 1;

    void step() {
        const int rc = sqlite3_step(statement.get());
        if (rc == SQLITE_ROW) {
            ++rowNumber;
            return;
        }
        atEnd = true;
        if (rc != SQLITE_DONE) {
            std::string message = sqlite3_errmsg(connection->database.get());
            sqlite3_reset(statement.get());
            connection->fail(message);
        }
        // Releases the statement's hold on its tables, so they can be dropped.
        sqlite3_reset(statement.get());
    }

    void requireRow() const {
        if (atEnd) throw DatabaseError("There is no current row: the row set is at its end");
    }

    const Value& value(int index) const {
        requireRow();
        if (index < 0 || index >= columns)
            throw DatabaseError("The row set has no field at position " + std::to_string(index));
        const auto i = static_cast<std::size_t>(index);
        if (loadedAt[i] != rowNumber) {
            row[i] = columnValue(statement.get(), index);
            loadedAt[i] = rowNumber;
        }
        return row[i];
    }

    long countRows() {
        const std::string wrapped = "SELECT COUNT(*) FROM (\n" + std::string(statementBody(sql)) + "\n)";
        sqlite3_stmt* raw = nullptr;
        StatementPtr counter;
        if (sqlite3_prepare_v2(connection->database.get(), wrapped.c_str(), -1, &raw, nullptr) == SQLITE_OK && raw) {
            counter.reset(raw);
            connection->bind(counter.get(), parameters);
            if (sqlite3_step(counter.get()) != SQLITE_ROW) connection->failFromDatabase();
            return static_cast<long>(sqlite3_column_int64(counter.get(), 0));
        }
        // Not a SELECT that can be nested (a PRAGMA, say): walk a second copy.
        counter.reset(raw);
        counter = connection->prepareOne(sql);
        connection->bind(counter.get(), parameters);
        long rows = 0;
        int rc;
        while ((rc = sqlite3_step(counter.get())) == SQLITE_ROW) ++rows;
        if (rc != SQLITE_DONE) connection->failFromDatabase();
        return rows;
    }
};

RowSet::RowSet(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RowSet::RowSet(RowSet&&) noexcept = default;
RowSet& RowSet::operator=(RowSet&&) noexcept = default;
RowSet::~RowSet() = default;

bool RowSet::eof() const { return impl_->atEnd; }

void RowSet::next() {
    impl_->requireRow();
    ++impl_->rowPosition;
    impl_->step();
}

int RowSet::fieldCount() const { return impl_->columns; }

std::string RowSet::fieldName(int index) const {
    if (index < 0 || index >= impl_->columns)
        throw DatabaseError("The row set has no field at position " + std::to_string(index));
    return sqlite3_column_name(impl_->statement.get(), index);
}

const Value& RowSet::field(int index) const { return impl_->value(index); }

const Value& RowSet::field(std::string_view name) const {
    for (int i = 0; i < impl_->columns; ++i)
        if (sameNameNoCase(sqlite3_column_name(impl_->statement.get(), i), name)) return impl_->value(i);
    throw DatabaseError("The row set has no field named " + std::string(name));
}

long RowSet::recordCount() {
    if (impl_->count < 0) impl_->count = impl_->countRows();
    return impl_->count;
}

long RowSet::position() const { return impl_->rowPosition; }

// --- Connection ----------------------------------------------------------

Connection::Connection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;
Connection::~Connection() = default;

namespace {

std::unique_ptr<Connection::Impl> openImpl(const std::string& name, int flags, const std::string& shownName) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &raw, flags | SQLITE_OPEN_EXRESCODE, nullptr);
    DatabasePtr database(raw);
    if (rc != SQLITE_OK)
        throw DatabaseError("Cannot open the database " + shownName + ": " +
                            (database ? sqlite3_errmsg(database.get()) : sqlite3_errstr(rc)));
    auto impl = std::make_unique<Connection::Impl>();
    impl->database = std::move(database);
    sqlite3_busy_timeout(impl->database.get(), kBusyTimeoutMs);
    registerServerBehaviour(impl->database.get());
    // Reading the schema tells an SQLite file from any other file.
    if (sqlite3_exec(impl->database.get(), "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        throw DatabaseError("Cannot open the database " + shownName + ": " +
                            sqlite3_errmsg(impl->database.get()));
    sqlite3_exec(impl->database.get(), kCachePragmas, nullptr, nullptr, nullptr);
    return impl;
}

}  // namespace

Connection Connection::open(const std::filesystem::path& file, OpenMode mode) {
    int flags = SQLITE_OPEN_READWRITE;
    if (mode == OpenMode::ReadOnly) flags = SQLITE_OPEN_READONLY;
    if (mode == OpenMode::Create) flags |= SQLITE_OPEN_CREATE;
    return Connection(openImpl(file.string(), flags, file.string()));
}

Connection Connection::openInMemory() {
    return Connection(openImpl(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "in memory"));
}

void Connection::execute(std::string_view sql, const Parameters& parameters) {
    sqlite3_stmt* statement = impl_->cached(sql);
    impl_->bind(statement, parameters);
    impl_->runToEnd(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    impl_->lastError.clear();
}

void Connection::executeScript(std::string_view sql) {
    const std::string text = quoteKeywordFunctions(sql);
    const char* pos = text.c_str();
    while (pos && *pos) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(impl_->database.get(), pos, -1, &raw, &tail);
        StatementPtr statement(raw);
        if (rc != SQLITE_OK) impl_->failFromDatabase();
        if (statement) impl_->runToEnd(statement.get());
        if (tail == pos) break;
        pos = tail;
    }
    impl_->lastError.clear();
}

RowSet Connection::query(std::string_view sql, const Parameters& parameters) {
    auto rows = std::make_unique<RowSet::Impl>();
    rows->connection = impl_.get();
    rows->sql = quoteKeywordFunctions(sql);
    rows->parameters = parameters;
    rows->statement = impl_->prepareOne(sql);
    impl_->bind(rows->statement.get(), rows->parameters);
    rows->columns = sqlite3_column_count(rows->statement.get());
    rows->row.resize(static_cast<std::size_t>(rows->columns));
    rows->loadedAt.assign(static_cast<std::size_t>(rows->columns), 0);
    rows->step();
    impl_->lastError.clear();
    return RowSet(std::move(rows));
}

std::vector<std::string> Connection::readOnlyQueryColumns(std::string_view sql) {
    StatementPtr check = impl_->prepareOne(sql);
    if (!sqlite3_stmt_readonly(check.get()))
        impl_->fail("The query must only read data; it would change the database: " + std::string(sql));
    const int columns = sqlite3_column_count(check.get());
    if (columns == 0) impl_->fail("The query returns no columns: " + std::string(sql));
    std::vector<std::string> names;
    for (int i = 0; i < columns; ++i) names.emplace_back(sqlite3_column_name(check.get(), i));
    impl_->lastError.clear();
    return names;
}

RowSet Connection::queryReadOnly(std::string_view sql) {
    readOnlyQueryColumns(sql);
    return query(sql);
}

std::string Connection::firstErrorDescription() const { return impl_->lastError; }

bool Connection::tableExists(std::string_view name) const {
    const bool temporary = !name.empty() && name.front() == '#';
    const char* sql = temporary
                          ? "SELECT 1 FROM temp.sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE"
                          : "SELECT 1 FROM temp.sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE "
                            "UNION ALL SELECT 1 FROM main.sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE";
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(impl_->database.get(), sql, -1, &raw, nullptr) != SQLITE_OK)
        throw DatabaseError(sqlite3_errmsg(impl_->database.get()));
    StatementPtr statement(raw);
    sqlite3_bind_text(statement.get(), 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw DatabaseError(sqlite3_errmsg(impl_->database.get()));
    return rc == SQLITE_ROW;
}

long Connection::changes() const { return static_cast<long>(sqlite3_changes64(impl_->database.get())); }

std::string quoteLiteral(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

std::string quoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (const char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

Transaction::Transaction(Connection& connection) : connection_(connection) { connection_.execute("BEGIN"); }

Transaction::~Transaction() {
    if (!open_) return;
    try {
        connection_.execute("ROLLBACK");
    } catch (...) {
        // A failed statement may already have ended the transaction.
    }
}

void Transaction::commit() {
    connection_.execute("COMMIT");
    open_ = false;
}

}  // namespace brindle::db
