// The SQLite backend of the host database connection; see SqliteConnection.h.
#include "db/SqliteConnection.h"

#include "db/ServerBehaviour.h"
#include "platform/I18n.h"
#include "platform/TextCompare.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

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
// Page cache per schema: the temporary tables of a large run fit in it. The
// run writes and scans its temporary tables whole, row by row: pages twice
// the usual size take half the reads and writes of what spills to the file.
// Set before the first temporary table, which fixes the size.
constexpr const char* kCachePragmas =
    "PRAGMA temp.page_size=8192; PRAGMA cache_size=-32768; PRAGMA temp.cache_size=-65536;";
constexpr int kBusyTimeoutMs = 5000;
// A few thousand steps take some tens of microseconds; the check runs at most
// every 20 ms, often enough for a window to repaint and see a click.
constexpr int kStepsBetweenClockReadings = 4000;
constexpr auto kInterruptCheckInterval = std::chrono::milliseconds(20);

// Lets the statement cache be searched with a string_view, without a copy per call.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The text without trailing blanks and semicolons, for wrapping in a count.
std::string_view statementBody(std::string_view sql) {
    const auto last = sql.find_last_not_of(" \t\r\n;");
    return last == std::string_view::npos ? std::string_view{} : sql.substr(0, last + 1);
}

void readColumn(sqlite3_stmt* statement, int index, Value& value) {
    switch (sqlite3_column_type(statement, index)) {
        case SQLITE_INTEGER: value = Value(static_cast<std::int64_t>(sqlite3_column_int64(statement, index))); return;
        case SQLITE_FLOAT: value = Value(sqlite3_column_double(statement, index)); return;
        case SQLITE_NULL: value = Value(); return;
        default: {
            const auto* text = static_cast<const char*>(sqlite3_column_blob(statement, index));
            const int size = sqlite3_column_bytes(statement, index);
            value.assignText(std::string_view(text ? text : "", static_cast<std::size_t>(size)));
        }
    }
}

// The folder SQLite keeps its temporary tables in, as it chooses it: the
// first of these that is a folder it may write to.
std::string temporaryFolder() {
    std::vector<std::string> candidates;
    for (const char* variable : {"SQLITE_TMPDIR", "TMPDIR"})
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') candidates.emplace_back(value);
    for (const char* folder : {"/var/tmp", "/usr/tmp", "/tmp"}) candidates.emplace_back(folder);
    for (const std::string& folder : candidates) {
        struct stat info {};
        if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && ::access(folder.c_str(), W_OK | X_OK) == 0)
            return folder;
    }
    return ".";
}

}  // namespace

// --- SqliteConnection::Impl ------------------------------------------------

struct SqliteConnection::Impl {
    DatabasePtr database;
    std::string lastError;
    std::unordered_map<std::string, StatementPtr, TextHash, std::equal_to<>> cache;
    InterruptCheck interruptCheck;
    std::chrono::steady_clock::time_point lastAsked;
    bool interrupted = false;

    [[noreturn]] void fail(const std::string& message) {
        if (interrupted) {
            interrupted = false;
            lastError = Interrupted().what();
            throw Interrupted();
        }
        lastError = message;
        throw DatabaseError(message);
    }

    // SQLite's progress handler: a clock reading every few thousand virtual
    // machine steps, the check itself only every kInterruptCheckInterval.
    static int onProgress(void* self) {
        auto& impl = *static_cast<Impl*>(self);
        const auto now = std::chrono::steady_clock::now();
        if (now - impl.lastAsked < kInterruptCheckInterval) return 0;
        impl.lastAsked = now;
        try {
            impl.interrupted = impl.interruptCheck();
        } catch (...) {
            impl.interrupted = true;  // nothing may cross SQLite's C frames
        }
        return impl.interrupted ? 1 : 0;
    }
    [[noreturn]] void failFromDatabase() { fail(errorText()); }

    // The last error in words. A records database is only read: what fills up
    // is the temporary space.
    std::string errorText() {
        if ((sqlite3_extended_errcode(database.get()) & 0xff) == SQLITE_FULL) return temporarySpaceFull();
        return sqlite3_errmsg(database.get());
    }

    // Where the run's working tables ran out of room, and how large they had grown.
    std::string temporarySpaceFull() {
        sqlite3_int64 pages = 0;
        sqlite3_int64 pageSize = 0;
        for (auto [pragma, value] : {std::pair{"PRAGMA temp.page_count", &pages}, {"PRAGMA temp.page_size", &pageSize}}) {
            sqlite3_stmt* raw = nullptr;
            if (sqlite3_prepare_v2(database.get(), pragma, -1, &raw, nullptr) != SQLITE_OK) continue;
            const StatementPtr statement(raw);
            if (sqlite3_step(statement.get()) == SQLITE_ROW) *value = sqlite3_column_int64(statement.get(), 0);
        }
        const double megabytes = static_cast<double>(pages) * static_cast<double>(pageSize) / 1e6;
        return platform::formatText(
            platform::tr("The temporary space in %s ran out when the run's working tables had grown to %s MB. "
                         "Point SQLITE_TMPDIR at a folder with more free space and run again."),
            {temporaryFolder(), std::to_string(static_cast<long long>(megabytes + 0.5))});
    }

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
            std::string message = errorText();
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
            fail(message);
        }
    }
};

// --- the cursor -----------------------------------------------------------

namespace {

class SqliteCursor final : public Cursor {
public:
    SqliteCursor(SqliteConnection::Impl& connection, std::string sql, Parameters parameters);

    bool eof() const override { return atEnd_; }
    void next() override { step(); }
    int fieldCount() const override { return columns_; }
    std::string fieldName(int index) const override {
        checkPosition(index);
        return sqlite3_column_name(statement_.get(), index);
    }
    const Value& field(int index) const override;
    long recordCount() override {
        if (count_ < 0) count_ = countRows();
        return count_;
    }

private:
    void step();
    void checkPosition(int index) const {
        if (index < 0 || index >= columns_)
            throw DatabaseError("The row set has no field at position " + std::to_string(index));
    }
    long countRows();

    SqliteConnection::Impl& connection_;
    std::string sql_;
    Parameters parameters_;
    StatementPtr statement_;
    int columns_ = 0;
    bool atEnd_ = false;
    long count_ = -1;
    // The current row's values, read from the statement when first asked for.
    mutable std::vector<Value> row_;
    mutable std::vector<std::uint64_t> loadedAt_;
    std::uint64_t rowNumber_ = 1;
};

SqliteCursor::SqliteCursor(SqliteConnection::Impl& connection, std::string sql, Parameters parameters)
    : connection_(connection), sql_(std::move(sql)), parameters_(std::move(parameters)) {
    statement_ = connection_.prepareOne(sql_);
    connection_.bind(statement_.get(), parameters_);
    columns_ = sqlite3_column_count(statement_.get());
    row_.resize(static_cast<std::size_t>(columns_));
    loadedAt_.assign(static_cast<std::size_t>(columns_), 0);
    step();
}

void SqliteCursor::step() {
    const int rc = sqlite3_step(statement_.get());
    if (rc == SQLITE_ROW) {
        ++rowNumber_;
        return;
    }
    atEnd_ = true;
    if (rc != SQLITE_DONE) {
        std::string message = connection_.errorText();
        sqlite3_reset(statement_.get());
        connection_.fail(message);
    }
    // Releases the statement's hold on its tables, so they can be dropped.
    sqlite3_reset(statement_.get());
}

const Value& SqliteCursor::field(int index) const {
    if (atEnd_) throw DatabaseError("There is no current row: the row set is at its end");
    checkPosition(index);
    const auto i = static_cast<std::size_t>(index);
    if (loadedAt_[i] != rowNumber_) {
        readColumn(statement_.get(), index, row_[i]);
        loadedAt_[i] = rowNumber_;
    }
    return row_[i];
}

long SqliteCursor::countRows() {
    const std::string wrapped = "SELECT COUNT(*) FROM (\n" + std::string(statementBody(sql_)) + "\n)";
    sqlite3_stmt* raw = nullptr;
    StatementPtr counter;
    if (sqlite3_prepare_v2(connection_.database.get(), wrapped.c_str(), -1, &raw, nullptr) == SQLITE_OK && raw) {
        counter.reset(raw);
        connection_.bind(counter.get(), parameters_);
        if (sqlite3_step(counter.get()) != SQLITE_ROW) connection_.failFromDatabase();
        return static_cast<long>(sqlite3_column_int64(counter.get(), 0));
    }
    // Not a SELECT that can be nested (a PRAGMA, say): walk a second copy.
    counter.reset(raw);
    counter = connection_.prepareOne(sql_);
    connection_.bind(counter.get(), parameters_);
    long rows = 0;
    int rc;
    while ((rc = sqlite3_step(counter.get())) == SQLITE_ROW) ++rows;
    if (rc != SQLITE_DONE) connection_.failFromDatabase();
    return rows;
}

}  // namespace

// --- SqliteConnection ------------------------------------------------------

SqliteConnection::SqliteConnection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SqliteConnection::~SqliteConnection() = default;

namespace {

// SQLite counts every allocation under a process-wide lock unless told not
// to, which costs a run a few per cent of its time; nothing here reads the
// counts. The setting only takes before SQLite's first use in the process;
// should another library have used it first, the counts stay, and so does
// everything else.
void skipMemoryCounts() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

std::unique_ptr<SqliteConnection::Impl> openImpl(const std::string& name, int flags, const std::string& shownName) {
    skipMemoryCounts();
    sqlite3* raw = nullptr;
    // A connection is used by one thread at a time, so SQLite's own locking is not needed.
    const int rc = sqlite3_open_v2(name.c_str(), &raw, flags | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX, nullptr);
    DatabasePtr database(raw);
    if (rc != SQLITE_OK)
        throw DatabaseError("Cannot open the database " + shownName + ": " +
                            (database ? sqlite3_errmsg(database.get()) : sqlite3_errstr(rc)));
    auto impl = std::make_unique<SqliteConnection::Impl>();
    impl->database = std::move(database);
    sqlite3_busy_timeout(impl->database.get(), kBusyTimeoutMs);
    registerServerBehaviour(impl->database.get());
    // Reading the schema tells an SQLite file from any other file.
    if (sqlite3_exec(impl->database.get(), "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        // A hot journal: only a connection that may write rolls it back, and this one only reads.
        if (sqlite3_extended_errcode(impl->database.get()) == SQLITE_READONLY_ROLLBACK)
            throw DatabaseError(platform::formatText(
                platform::tr("Cannot open the database %s: the records database has an unfinished transaction of "
                             "another program, kept in %s-journal. Open it once in that program (or any SQLite tool "
                             "that may write it), which rolls the transaction back, then export again."),
                {shownName, shownName}));
        throw DatabaseError("Cannot open the database " + shownName + ": " +
                            sqlite3_errmsg(impl->database.get()));
    }
    sqlite3_exec(impl->database.get(), kCachePragmas, nullptr, nullptr, nullptr);
    return impl;
}

}  // namespace

std::unique_ptr<SqliteConnection> SqliteConnection::open(const std::filesystem::path& file, OpenMode mode) {
    int flags = SQLITE_OPEN_READWRITE;
    if (mode == OpenMode::ReadOnly) flags = SQLITE_OPEN_READONLY;
    if (mode == OpenMode::Create) flags |= SQLITE_OPEN_CREATE;
    auto impl = openImpl(file.string(), flags, file.string());
    // No statement on a records database read-only may attach another
    // database or copy this one (VACUUM INTO attaches its target): the file
    // is all that is ever opened, and nothing is written anywhere from it.
    if (mode == OpenMode::ReadOnly) sqlite3_limit(impl->database.get(), SQLITE_LIMIT_ATTACHED, 0);
    return std::unique_ptr<SqliteConnection>(new SqliteConnection(std::move(impl)));
}

std::unique_ptr<SqliteConnection> SqliteConnection::openInMemory() {
    return std::unique_ptr<SqliteConnection>(
        new SqliteConnection(openImpl(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "in memory")));
}

void SqliteConnection::setInterruptCheck(InterruptCheck check) {
    impl_->interruptCheck = std::move(check);
    impl_->interrupted = false;
    if (impl_->interruptCheck)
        sqlite3_progress_handler(impl_->database.get(), kStepsBetweenClockReadings, &Impl::onProgress, impl_.get());
    else
        sqlite3_progress_handler(impl_->database.get(), 0, nullptr, nullptr);
}

void SqliteConnection::execute(std::string_view sql, const Parameters& parameters) {
    sqlite3_stmt* statement = impl_->cached(sql);
    impl_->bind(statement, parameters);
    impl_->runToEnd(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    impl_->lastError.clear();
}

void SqliteConnection::executeScript(std::string_view sql) {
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

RowSet SqliteConnection::query(std::string_view sql, const Parameters& parameters) {
    auto cursor = std::make_unique<SqliteCursor>(*impl_, quoteKeywordFunctions(sql), parameters);
    impl_->lastError.clear();
    return RowSet(std::move(cursor));
}

std::vector<std::string> SqliteConnection::readOnlyQueryColumns(std::string_view sql) {
    StatementPtr check = impl_->prepareOne(sql);
    if (!sqlite3_stmt_readonly(check.get()))
        impl_->fail(platform::formatText(platform::tr(kQueryWouldChange), {std::string(sql)}));
    const int columns = sqlite3_column_count(check.get());
    if (columns == 0) impl_->fail(platform::formatText(platform::tr(kQueryWithoutColumns), {std::string(sql)}));
    std::vector<std::string> names;
    for (int i = 0; i < columns; ++i) names.emplace_back(sqlite3_column_name(check.get(), i));
    impl_->lastError.clear();
    return names;
}

std::vector<Parameters> SqliteConnection::queryReadOnlyRows(std::string_view sql) {
    readOnlyQueryColumns(sql);
    std::vector<Parameters> rows;
    for (RowSet result = query(sql); !result.eof(); result.next()) {
        Parameters values(static_cast<std::size_t>(result.fieldCount()));
        for (int i = 0; i < result.fieldCount(); ++i) values[static_cast<std::size_t>(i)] = result.field(i);
        rows.push_back(std::move(values));
    }
    return rows;
}

std::string SqliteConnection::firstErrorDescription() const { return impl_->lastError; }

bool SqliteConnection::tableExists(std::string_view name) const {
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

}  // namespace brindle::db
