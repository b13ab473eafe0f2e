// The PostgreSQL backend of the host database connection; see PgConnection.h.
#include "db/PgConnection.h"

#include "db/PgServerBehaviour.h"

#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_map>
#include <utility>

namespace brindle::db {
namespace {

struct ConnDeleter {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
using ConnPtr = std::unique_ptr<PGconn, ConnDeleter>;

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;

struct CancelDeleter {
    void operator()(PGcancel* cancel) const { PQfreeCancel(cancel); }
};

// Rows a cursor fetches at a time: few round trips, little memory.
constexpr int kFetchRows = 10000;
// Named prepared statements kept per session; beyond this the cache starts afresh.
constexpr std::size_t kPreparedLimit = 64;
// How often the interrupt check is asked while the server works.
constexpr int kInterruptCheckMs = 20;
// Inserts sent together in one pipeline (see insertLater).
constexpr std::size_t kBatchedInserts = 500;
// The most parameters the server takes in one statement.
constexpr int kMaxParameters = 65535;
// COPY data is sent in pieces of about this size.
constexpr std::size_t kCopyChunk = 1 << 20;

// Type OIDs of the server's built-in types (pg_type.h), as libpq reports them.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
              kNumeric = 1700;

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

std::string numberText(double value) {
    if (value != value) return "NaN";
    if (value == 1.0 / 0.0) return "Infinity";
    if (value == -1.0 / 0.0) return "-Infinity";
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;  // shortest exact, no locale
    return std::string(buffer, end);
}

// A value as the server reads it in text form; nullopt for NULL.
std::optional<std::string> parameterText(const Value& value) {
    if (value.isNull()) return std::nullopt;
    if (value.isInteger()) return std::to_string(value.asInteger());
    if (value.isFloat()) return numberText(value.asFloat());
    return value.text();
}

// A field in the server's text form as a Value of the kind SQLite would give.
Value fieldValue(const char* text, int length, Oid type) {
    const char* end = text + length;
    switch (type) {
        case kInt2: case kInt4: case kInt8: case kOid: {
            std::int64_t number = 0;
            if (std::from_chars(text, end, number).ec == std::errc()) return Value(number);
            break;
        }
        case kBool: return Value(std::int64_t{text[0] == 't' ? 1 : 0});
        case kNumeric: {
            std::int64_t number = 0;
            const auto [stop, error] = std::from_chars(text, end, number);
            if (error == std::errc() && stop == end) return Value(number);
            [[fallthrough]];
        }
        case kFloat4: case kFloat8: {
            double number = 0;
            if (std::from_chars(text, end, number).ec == std::errc()) return Value(number);
            const std::string_view word(text, static_cast<std::size_t>(length));
            if (word == "Infinity") return Value(1.0 / 0.0);
            if (word == "-Infinity") return Value(-1.0 / 0.0);
            break;
        }
        default: break;
    }
    return Value(std::string(text, static_cast<std::size_t>(length)));
}

// The texts of COPY's text format: backslash, tab and line ends escaped.
void appendCopyField(std::string& out, const Value& value) {
    if (value.isNull()) {
        out += "\\N";
        return;
    }
    if (!value.isText()) {
        out += value.isInteger() ? std::to_string(value.asInteger()) : numberText(value.asFloat());
        return;
    }
    for (const char c : value.text()) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
}

bool isPlainName(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return !(name[0] >= '0' && name[0] <= '9');
}

// A program's table or column name: plain names stay unquoted, so that the
// server folds them as it folded them at creation.
std::string sqlName(std::string_view name) { return isPlainName(name) ? std::string(name) : quoteIdentifier(name); }

// The first word of a statement, after blanks, comments and opening brackets, in lower case.
std::string firstWord(std::string_view sql) {
    std::size_t pos = 0;
    while (pos < sql.size()) {
        const char c = sql[pos];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(') {
            ++pos;
        } else if (sql.substr(pos, 2) == "--") {
            const auto end = sql.find('\n', pos);
            pos = end == std::string_view::npos ? sql.size() : end + 1;
        } else if (sql.substr(pos, 2) == "/*") {
            const auto end = sql.find("*/", pos + 2);
            pos = end == std::string_view::npos ? sql.size() : end + 2;
        } else {
            break;
        }
    }
    std::string word;
    while (pos < sql.size() && std::isalpha(static_cast<unsigned char>(sql[pos])))
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(sql[pos++])));
    return word;
}

// "INSERT ... VALUES ($1, $2)" as one INSERT of rows rows: "... VALUES ($1,
// $2), ($3, $4), ...". Empty when its VALUES are not one tuple of its columns
// parameters, each once, at the end of the text.
std::string multiRowInsert(const std::string& sql, int columns, int rows) {
    std::string lower(sql);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto values = lower.rfind("values");
    if (values == std::string::npos) return {};
    const auto open = sql.find_first_not_of(" \t\r\n", values + 6);
    const auto close = sql.find_last_not_of(" \t\r\n;");
    if (open == std::string::npos || sql[open] != '(' || close == std::string::npos || sql[close] != ')') return {};
    // The tuple's parameter numbers, in their order; anything but $n, commas and blanks: no.
    std::vector<int> numbers;
    for (std::size_t i = open + 1; i < close;) {
        const char c = sql[i];
        if (c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '$') return {};
        std::size_t end = i + 1;
        while (end < close && std::isdigit(static_cast<unsigned char>(sql[end]))) ++end;
        if (end == i + 1) return {};
        numbers.push_back(std::stoi(sql.substr(i + 1, end - i - 1)));
        i = end;
    }
    std::vector<int> sorted(numbers);
    std::sort(sorted.begin(), sorted.end());
    for (int n = 0; n < columns; ++n)
        if (sorted.size() != static_cast<std::size_t>(columns) || sorted[n] != n + 1) return {};
    std::string out = sql.substr(0, open);
    for (int row = 0; row < rows; ++row) {
        out += row ? ", (" : "(";
        for (std::size_t k = 0; k < numbers.size(); ++k) {
            if (k) out += ", ";
            out += "$" + std::to_string(numbers[k] + row * columns);
        }
        out += ")";
    }
    return out;
}

// The texts of a statement's parameters as libpq takes them; null for NULL.
class ParameterTexts {
public:
    explicit ParameterTexts(const Parameters& parameters) {
        texts_.reserve(parameters.size());
        for (const Value& value : parameters) texts_.push_back(parameterText(value));
    }
    int count() const { return static_cast<int>(texts_.size()); }
    // Valid as long as this object lives unchanged.
    const char* const* values() const {
        values_.clear();
        for (const auto& text : texts_) values_.push_back(text ? text->c_str() : nullptr);
        return values_.data();
    }

private:
    std::vector<std::optional<std::string>> texts_;
    mutable std::vector<const char*> values_;
};

}  // namespace

bool isServerAddress(std::string_view text) {
    return startsWithNoCase(text, "postgresql://") || startsWithNoCase(text, "postgres://");
}

std::string addressWithoutPassword(std::string_view uri) {
    const auto scheme = uri.find("://");
    if (scheme == std::string_view::npos) return std::string(uri);
    std::string out(uri.substr(0, scheme + 3));
    std::string_view rest = uri.substr(scheme + 3);
    const auto authorityEnd = rest.find_first_of("/?");
    const std::string_view authority = rest.substr(0, authorityEnd);
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view user = authority.substr(0, at);
        out.append(user.substr(0, user.find(':')));
        out.append(authority.substr(at));
    } else {
        out.append(authority);
    }
    if (authorityEnd == std::string_view::npos) return out;
    rest = rest.substr(authorityEnd);
    const auto query = rest.find('?');
    out.append(rest.substr(0, query));
    if (query == std::string_view::npos) return out;
    // The parameters, less any password.
    std::string_view parameters = rest.substr(query + 1);
    char separator = '?';
    while (!parameters.empty()) {
        const auto amp = parameters.find('&');
        const std::string_view parameter = parameters.substr(0, amp);
        if (!startsWithNoCase(parameter, "password=")) {
            out += separator;
            out.append(parameter);
            separator = '&';
        }
        if (amp == std::string_view::npos) break;
        parameters = parameters.substr(amp + 1);
    }
    return out;
}

// --- PgConnection::Impl ----------------------------------------------------

struct PgConnection::Impl {
    ConnPtr connection;
    std::string shown;
    std::string lastError;
    InterruptCheck interruptCheck;
    bool cancelSent = false;
    std::unordered_map<std::string, std::string> prepared;  // text -> statement name
    std::uint64_t nextName = 0;
    struct PendingInsert {
        std::string sql;
        ParameterTexts parameters;
    };
    std::vector<PendingInsert> pending;  // sent by sendPending

    PGconn* raw() const { return connection.get(); }

    [[noreturn]] void fail(const std::string& message) {
        lastError = message;
        throw DatabaseError(message);
    }

    [[noreturn]] void failConnection() {
        fail("The connection to the PostgreSQL server " + shown + " was lost: " + trimmed(PQerrorMessage(raw())));
    }

    // The server's error in words a user can act on.
    [[noreturn]] void failFrom(const PGresult* result, bool interrupted = false) {
        const char* stateField = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        const std::string state = stateField ? stateField : "";
        const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
        const std::string message = primary ? primary : trimmed(PQresultErrorMessage(result));
        if (interrupted && state == "57014") {
            lastError = Interrupted().what();
            throw Interrupted();
        }
        if (state == "57014")
            fail("The server stopped the statement: it ran longer than the statement_timeout of the session "
                 "allows (" + message + ")");
        if (state == "42P01") fail("A table the statement reads does not exist: " + message);
        if (state == "42501") fail("The database role lacks a right the statement needs: " + message);
        if (state.rfind("08", 0) == 0 || PQstatus(raw()) == CONNECTION_BAD)
            fail("The connection to the PostgreSQL server " + shown + " was lost: " + message);
        fail(message);
    }

    void askInterruptCheck() {
        if (!interruptCheck || cancelSent) return;
        bool stop = false;
        try {
            stop = interruptCheck();
        } catch (...) {
            stop = true;
        }
        if (!stop) return;
        cancelSent = true;
        std::unique_ptr<PGcancel, CancelDeleter> cancel(PQgetCancel(raw()));
        char error[256];
        // When the request cannot be sent the statement simply runs to its end.
        if (cancel) PQcancel(cancel.get(), error, sizeof error);
    }

    // Waits for the server's answer to what was sent, asking the interrupt
    // check meanwhile; the last result, or DatabaseError for the first error.
    ResultPtr await() {
        ResultPtr last;
        ResultPtr error;
        for (;;) {
            ResultPtr result = nextResult();
            if (!result) break;
            const ExecStatusType status = PQresultStatus(result.get());
            if (status == PGRES_COPY_IN) return result;
            if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE) {
                if (!error) error = std::move(result);
            } else {
                last = std::move(result);
            }
        }
        const bool interrupted = std::exchange(cancelSent, false);
        if (error) failFrom(error.get(), interrupted);
        // The statement ended before the cancel arrived: the user still asked to stop.
        if (interrupted) {
            lastError = Interrupted().what();
            throw Interrupted();
        }
        return last;
    }

    // The next result of what was sent (null after the last of a
    // statement), asking the interrupt check while the server works.
    ResultPtr nextResult() {
        while (PQisBusy(raw())) {
            pollfd socket{PQsocket(raw()), POLLIN, 0};
            const int ready = ::poll(&socket, 1, interruptCheck ? kInterruptCheckMs : -1);
            if (ready <= 0) {
                if (ready < 0 && errno != EINTR) failConnection();
                askInterruptCheck();
                continue;
            }
            if (!PQconsumeInput(raw())) failConnection();
        }
        return ResultPtr(PQgetResult(raw()));
    }

    // One statement in the server's own text, with parameters.
    ResultPtr run(const std::string& sql, const Parameters& parameters = {}) {
        sendPending();
        lastError.clear();
        const ParameterTexts texts(parameters);
        const std::string* name = nullptr;
        if (!parameters.empty()) name = &preparedName(sql);
        const int sent =
            name ? PQsendQueryPrepared(raw(), name->c_str(), texts.count(), texts.values(), nullptr, nullptr, 0)
                 : PQsendQueryParams(raw(), sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        if (!sent) failConnection();
        return await();
    }

    // Inside a transaction, an INSERT of one row after another (a walk that
    // records each row it reads) is sent in batches, one round trip for many
    // rows. Its error comes with the next call; the transaction fails anyway.
    void insertLater(const std::string& sql, const Parameters& parameters) {
        // Preparing takes a round trip of its own (and may drop the earlier
        // statements): the waiting inserts go first.
        if (!prepared.contains(sql)) {
            sendPending();
            preparedName(sql);
        }
        pending.push_back({sql, ParameterTexts(parameters)});
        if (pending.size() >= kBatchedInserts) sendPending();
    }

    // Sends the waiting inserts in one pipeline and reads their results.
    void sendPending() {
        if (pending.empty()) return;
        std::vector<PendingInsert> batch;
        batch.swap(pending);
        lastError.clear();
        if (!PQenterPipelineMode(raw())) failConnection();
        ResultPtr error;
        try {
            for (auto run = batch.begin(); run != batch.end();) {
                auto end = std::find_if(run, batch.end(), [&](const PendingInsert& insert) {
                    return insert.sql != run->sql || insert.parameters.count() != run->parameters.count();
                });
                sendInserts(run, end);
                run = end;
            }
            if (!PQpipelineSync(raw())) failConnection();
            // Each insert's results end with a null; the sync ends the batch.
            for (;;) {
                ResultPtr result = nextResult();
                if (!result) continue;
                const ExecStatusType status = PQresultStatus(result.get());
                if (status == PGRES_PIPELINE_SYNC) break;
                if ((status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE) && !error) error = std::move(result);
            }
        } catch (...) {
            PQexitPipelineMode(raw());
            throw;
        }
        PQexitPipelineMode(raw());
        const bool interrupted = std::exchange(cancelSent, false);
        if (error) failFrom(error.get(), interrupted);
        if (interrupted) {
            lastError = Interrupted().what();
            throw Interrupted();
        }
    }

    // Consecutive inserts of one statement: as multi-row INSERTs where its values
    // are a plain tuple of its parameters, since the server runs one statement
    // of many rows far quicker than as many statements of one; else one by one.
    template <typename Iterator>
    void sendInserts(Iterator first, Iterator last) {
        const int columns = first->parameters.count();
        const auto rowsPerStatement = static_cast<std::ptrdiff_t>(kMaxParameters / std::max(columns, 1));
        std::vector<const char*> values;
        while (first != last) {
            const auto rows = std::min(last - first, rowsPerStatement);
            const std::string sql = rows > 1 ? multiRowInsert(first->sql, columns, static_cast<int>(rows)) : "";
            if (sql.empty()) {
                if (!PQsendQueryPrepared(raw(), prepared.at(first->sql).c_str(), columns,
                                         first->parameters.values(), nullptr, nullptr, 0))
                    failConnection();
                ++first;
                continue;
            }
            values.clear();
            for (auto insert = first; insert != first + rows; ++insert)
                values.insert(values.end(), insert->parameters.values(), insert->parameters.values() + columns);
            if (!PQsendQueryParams(raw(), sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                   nullptr, nullptr, 0))
                failConnection();
            first += rows;
        }
    }

    // A statement with parameters is prepared once per session and text.
    const std::string& preparedName(const std::string& sql) {
        if (const auto found = prepared.find(sql); found != prepared.end()) return found->second;
        if (prepared.size() >= kPreparedLimit) {
            if (!PQsendQueryParams(raw(), "DEALLOCATE ALL", 0, nullptr, nullptr, nullptr, nullptr, 0))
                failConnection();
            await();
            prepared.clear();
        }
        std::string name = "brindle_s" + std::to_string(++nextName);
        if (!PQsendPrepare(raw(), name.c_str(), sql.c_str(), 0, nullptr)) failConnection();
        await();
        return prepared.emplace(sql, std::move(name)).first->second;
    }

    std::string newCursorName() { return "brindle_c" + std::to_string(++nextName); }
};

// --- the cursor -------------------------------------------------------------

namespace {

// A cursor of the session held across transactions (WITH HOLD), fetched in
// batches: the connection stays free for other statements between them.
class PgCursor final : public Cursor {
public:
    PgCursor(PgConnection::Impl& connection, const std::string& sql, const Parameters& parameters)
        : connection_(connection), name_(connection.newCursorName()) {
        connection_.run("DECLARE " + name_ + " SCROLL CURSOR WITH HOLD FOR " + sql, parameters);
        open_ = true;
        fetch();
        columns_ = PQnfields(batch_.get());
        for (int i = 0; i < columns_; ++i) {
            names_.emplace_back(PQfname(batch_.get(), i));
            types_.push_back(PQftype(batch_.get(), i));
        }
        row_.resize(static_cast<std::size_t>(columns_));
        loadedAt_.assign(static_cast<std::size_t>(columns_), 0);
    }

    ~PgCursor() override {
        try {
            close();
        } catch (...) {
            // A failed transaction has closed it already.
        }
    }

    bool eof() const override { return atEnd_; }

    void next() override {
        if (atEnd_) throw DatabaseError("There is no current row: the row set is at its end");
        ++rowNumber_;
        if (++index_ < batchRows_) return;
        if (exhausted_) {
            finish();
        } else {
            fetch();
        }
    }

    int fieldCount() const override { return columns_; }

    std::string fieldName(int index) const override {
        checkPosition(index);
        return names_[static_cast<std::size_t>(index)];
    }

    const Value& field(int index) const override {
        if (atEnd_) throw DatabaseError("There is no current row: the row set is at its end");
        checkPosition(index);
        const auto i = static_cast<std::size_t>(index);
        if (loadedAt_[i] != rowNumber_) {
            PGresult* batch = batch_.get();
            row_[i] = PQgetisnull(batch, index_, index)
                          ? Value()
                          : fieldValue(PQgetvalue(batch, index_, index), PQgetlength(batch, index_, index), types_[i]);
            loadedAt_[i] = rowNumber_;
        }
        return row_[i];
    }

    long recordCount() override {
        if (count_ >= 0) return count_;
        if (exhausted_ || !open_) {
            count_ = fetched_;
            return count_;
        }
        // Past the end and back: the server counts, the rows stay where they are.
        const ResultPtr moved = connection_.run("MOVE FORWARD ALL IN " + name_);
        count_ = fetched_ + std::atol(PQcmdTuples(moved.get()));
        connection_.run("MOVE ABSOLUTE " + std::to_string(fetched_) + " IN " + name_);
        return count_;
    }

private:
    void checkPosition(int index) const {
        if (index < 0 || index >= columns_)
            throw DatabaseError("The row set has no field at position " + std::to_string(index));
    }

    void fetch() {
        ResultPtr batch = connection_.run("FETCH FORWARD " + std::to_string(kFetchRows) + " FROM " + name_);
        batch_ = std::move(batch);
        batchRows_ = PQntuples(batch_.get());
        fetched_ += batchRows_;
        index_ = 0;
        exhausted_ = batchRows_ < kFetchRows;
        if (batchRows_ == 0) finish();
    }

    void finish() {
        atEnd_ = true;
        close();
    }

    // Closing frees the server's copy of the rows and the hold on the tables.
    void close() {
        if (!open_) return;
        open_ = false;
        if (PQtransactionStatus(connection_.raw()) == PQTRANS_INERROR) return;
        connection_.run("CLOSE " + name_);
    }

    PgConnection::Impl& connection_;
    std::string name_;
    bool open_ = false;
    ResultPtr batch_;
    int batchRows_ = 0;
    int index_ = 0;
    long fetched_ = 0;
    bool exhausted_ = false;
    bool atEnd_ = false;
    long count_ = -1;
    int columns_ = 0;
    std::vector<std::string> names_;
    std::vector<Oid> types_;
    mutable std::vector<Value> row_;
    mutable std::vector<std::uint64_t> loadedAt_;
    std::uint64_t rowNumber_ = 1;
};

}  // namespace

// --- PgConnection -------------------------------------------------------------

PgConnection::PgConnection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<PgConnection> PgConnection::open(std::string_view uri, OpenMode) {
    const std::string address(uri);
    const std::string shown = addressWithoutPassword(uri);
    // Later keywords win over what the URI says: the program reads and writes UTF-8.
    const char* keywords[] = {"dbname", "client_encoding", "fallback_application_name", nullptr};
    const char* values[] = {address.c_str(), "UTF8", "brindle", nullptr};
    ConnPtr connection(PQconnectdbParams(keywords, values, 1));
    if (!connection) throw DatabaseError("Cannot connect to " + shown + ": out of memory");
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        const std::string message = trimmed(PQerrorMessage(connection.get()));
        switch (PQpingParams(keywords, values, 1)) {
            case PQPING_NO_ATTEMPT:
                throw DatabaseError("The database address " + shown + " cannot be used: " + message);
            case PQPING_NO_RESPONSE:
                throw DatabaseError("Cannot reach the PostgreSQL server of " + shown + ": " + message);
            default:
                throw DatabaseError("The PostgreSQL server refused the connection to " + shown +
                                    " (the user, its password or the database name): " + message);
        }
    }
    // Notices (a DROP ... IF EXISTS of nothing) are not the user's concern.
    PQsetNoticeProcessor(connection.get(), [](void*, const char*) {}, nullptr);
    auto impl = std::make_unique<Impl>();
    impl->connection = std::move(connection);
    impl->shown = shown;
    try {
        for (const std::string& statement : splitPgScript(pgSessionSetupSql())) impl->run(statement);
    } catch (const DatabaseError& error) {
        if (PQstatus(impl->raw()) == CONNECTION_OK && PQtransactionStatus(impl->raw()) == PQTRANS_IDLE &&
            std::string_view(error.what()).find("lacks a right") != std::string_view::npos)
            throw DatabaseError("The database role of " + shown +
                                " may not create temporary tables (it needs the TEMPORARY privilege on the "
                                "database): " + error.what());
        throw;
    }
    return std::unique_ptr<PgConnection>(new PgConnection(std::move(impl)));
}

PgConnection::~PgConnection() {
    try {
        impl_->sendPending();
    } catch (...) {
        // Closing the session drops what it held; the error has no one to go to.
    }
}

void PgConnection::execute(std::string_view sql, const Parameters& parameters) {
    if (!parameters.empty() && PQtransactionStatus(impl_->raw()) == PQTRANS_INTRANS && firstWord(sql) == "insert")
        impl_->insertLater(pgsqlText(sql), parameters);
    else
        impl_->run(pgsqlText(sql), parameters);
}

void PgConnection::executeScript(std::string_view sql) {
    for (const std::string& statement : splitPgScript(sql)) impl_->run(pgsqlText(statement, false));
}

RowSet PgConnection::query(std::string_view sql, const Parameters& parameters) {
    return RowSet(std::make_unique<PgCursor>(*impl_, pgsqlText(sql), parameters));
}

std::vector<std::string> PgConnection::readOnlyQueryColumns(std::string_view sql) {
    impl_->sendPending();
    impl_->lastError.clear();
    const std::string text = pgsqlText(sql, false);
    static constexpr std::string_view kReading[] = {"select", "with", "values", "table"};
    const std::string word = firstWord(text);
    if (std::find(std::begin(kReading), std::end(kReading), word) == std::end(kReading))
        impl_->fail("The query must only read data; it would change the database: " + std::string(sql));
    // Preparing refuses a second statement; describing gives the columns without a run.
    if (!PQsendPrepare(impl_->raw(), "", text.c_str(), 0, nullptr)) impl_->failConnection();
    impl_->await();
    if (!PQsendDescribePrepared(impl_->raw(), "")) impl_->failConnection();
    const ResultPtr description = impl_->await();
    const int count = description ? PQnfields(description.get()) : 0;
    if (count == 0) impl_->fail("The query returns no columns: " + std::string(sql));
    std::vector<std::string> columns;
    for (int i = 0; i < count; ++i) columns.emplace_back(PQfname(description.get(), i));
    return columns;
}

RowSet PgConnection::queryReadOnly(std::string_view sql) {
    readOnlyQueryColumns(sql);
    const std::string text = pgsqlText(sql, false);
    // A read-only transaction refuses any write to the database, whatever the
    // query calls; within the caller's transaction the rest of it stays so.
    if (PQtransactionStatus(impl_->raw()) != PQTRANS_IDLE) {
        impl_->run("SET TRANSACTION READ ONLY");
        return RowSet(std::make_unique<PgCursor>(*impl_, text, Parameters{}));
    }
    impl_->run("BEGIN READ ONLY");
    try {
        auto cursor = std::make_unique<PgCursor>(*impl_, text, Parameters{});
        impl_->run("COMMIT");
        return RowSet(std::move(cursor));
    } catch (...) {
        try {
            impl_->run("ROLLBACK");
        } catch (...) {
            // The connection's own error is the one to report.
        }
        throw;
    }
}

std::string PgConnection::firstErrorDescription() const { return impl_->lastError; }

bool PgConnection::tableExists(std::string_view name) const {
    const bool temporary = !name.empty() && name.front() == '#';
    const ResultPtr found = impl_->run(
        "SELECT 1 FROM pg_catalog.pg_class c WHERE c.relkind IN ('r', 'v', 'm', 'f', 'p') "
        "AND pg_catalog.lower(c.relname) = pg_catalog.lower($1) "
        "AND (c.relnamespace = pg_catalog.pg_my_temp_schema() "
        "OR ($2 = 0 AND pg_catalog.pg_table_is_visible(c.oid)))",
        {std::string(name), temporary ? 1 : 0});
    return found && PQntuples(found.get()) > 0;
}

void PgConnection::setInterruptCheck(InterruptCheck check) { impl_->interruptCheck = std::move(check); }

void PgConnection::copyRows(std::string_view table, const std::vector<std::string>& columns, RowSet& rows) {
    std::string sql = "COPY " + sqlName(table) + " (";
    for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + sqlName(columns[i]);
    sql += ") FROM STDIN";
    impl_->sendPending();
    impl_->lastError.clear();
    if (!PQsendQueryParams(impl_->raw(), sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0))
        impl_->failConnection();
    const ResultPtr start = impl_->await();
    if (!start || PQresultStatus(start.get()) != PGRES_COPY_IN) impl_->fail("COPY did not start: " + sql);
    std::string chunk;
    const auto send = [&] {
        if (PQputCopyData(impl_->raw(), chunk.data(), static_cast<int>(chunk.size())) != 1) impl_->failConnection();
        chunk.clear();
    };
    const int width = static_cast<int>(columns.size());
    for (; !rows.eof(); rows.next()) {
        for (int i = 0; i < width; ++i) {
            if (i) chunk += '\t';
            appendCopyField(chunk, rows.field(i));
        }
        chunk += '\n';
        if (chunk.size() >= kCopyChunk) send();
    }
    if (!chunk.empty()) send();
    if (PQputCopyEnd(impl_->raw(), nullptr) != 1) impl_->failConnection();
    impl_->await();
}

const std::string& PgConnection::shownAddress() const { return impl_->shown; }

}  // namespace brindle::db
