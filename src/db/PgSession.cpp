// One session of the server backend; see PgSession.h.
#include "db/PgSession.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace brindle::db {
namespace {

struct CancelDeleter {
    void operator()(PGcancel* cancel) const { PQfreeCancel(cancel); }
};

// Named prepared statements kept per session; beyond this the cache starts afresh.
constexpr std::size_t kPreparedLimit = 64;
// How often the interrupt check is asked while the server works.
constexpr int kInterruptCheckMs = 20;
// Inserts sent together in one pipeline (see insertLater).
constexpr std::size_t kBatchedInserts = 500;
// The most parameters the server takes in one statement.
constexpr int kMaxParameters = 65535;

}  // namespace

// lastError is set before the throw, so the text outlives the exception for a caller that catches
// it and asks afterwards.
void PgSession::fail(const std::string& message) {
    lastError = message;
    throw DatabaseError(message);
}

void PgSession::failConnection() {
    fail("The connection to the PostgreSQL server " + shown + " was lost: " + trimmed(PQerrorMessage(raw())));
}

// Picks the wording by SQLSTATE, the five-character code, because the server may translate the
// message text. A result that libpq made up itself can lack both fields, hence the fallbacks.
void PgSession::failFrom(const PGresult* result, bool interrupted) {
    const char* stateField = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const std::string state = stateField ? stateField : "";
    const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    const std::string message = primary ? primary : trimmed(PQresultErrorMessage(result));
    // 57014 means a cancelled statement and covers both a cancel request of ours and a
    // statement_timeout. Only the interrupted flag tells them apart, so this test comes before the
    // timeout wording.
    if (interrupted && state == "57014") {
        lastError = Interrupted().what();
        throw Interrupted();
    }
    if (state == "57014")
        fail("The server stopped the statement: it ran longer than the statement_timeout of the session "
             "allows (" + message + ")");
    if (state == "42P01") fail("A table the statement reads does not exist: " + message);
    if (state == "42501") fail("The database role lacks a right the statement needs: " + message);
    // Codes of class 08 are connection errors: rfind at position 0 is a prefix test, so 08006
    // matches and 42P08 does not.
    if (state.rfind("08", 0) == 0 || PQstatus(raw()) == CONNECTION_BAD)
        fail("The connection to the PostgreSQL server " + shown + " was lost: " + message);
    fail(message);
}

void PgSession::askInterruptCheck() {
    if (!interruptCheck || cancelSent) return;
    bool stop = false;
    try {
        stop = interruptCheck();
    } catch (...) {
        // A check that throws counts as a request to stop. Its exception must not escape here,
        // where results of the running statement are still unread.
        stop = true;
    }
    if (!stop) return;
    // Set before the request goes out: one cancel per wait is enough, and the wait ends with
    // Interrupted even if the request fails.
    cancelSent = true;
    std::unique_ptr<PGcancel, CancelDeleter> cancel(PQgetCancel(raw()));
    char error[256];
    // When the request cannot be sent the statement simply runs to its end.
    if (cancel) PQcancel(cancel.get(), error, sizeof error);
}

// Reads up to the null result even after an error, since libpq accepts no new command while
// results of the last one are unread.
ResultPtr PgSession::await() {
    ResultPtr last;
    ResultPtr error;
    for (;;) {
        ResultPtr result = nextResult();
        if (!result) break;
        const ExecStatusType status = PQresultStatus(result.get());
        // libpq repeats this status until the copy data is ended, so looping on would never
        // finish. The caller sends the rows and then waits again.
        if (status == PGRES_COPY_IN) return result;
        if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE) {
            if (!error) error = std::move(result);
        } else {
            last = std::move(result);
        }
    }
    // Cleared before anything throws, or the next statement would be reported as interrupted too.
    const bool interrupted = std::exchange(cancelSent, false);
    if (error) failFrom(error.get(), interrupted);
    // The statement ended before the cancel arrived: the user still asked to stop.
    if (interrupted) {
        lastError = Interrupted().what();
        throw Interrupted();
    }
    return last;
}

ResultPtr PgSession::nextResult() {
    while (PQisBusy(raw())) {
        pollfd socket{PQsocket(raw()), POLLIN, 0};
        // Without a check there is nothing to wake up for, so the wait has no time limit.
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

// The waiting inserts go first, so the statement sees their rows and their errors surface before
// it runs.
ResultPtr PgSession::run(const std::string& sql, const Parameters& parameters) {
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

void PgSession::insertLater(const std::string& sql, const Parameters& parameters) {
    // Preparing takes a round trip of its own (and may drop the earlier
    // statements): the waiting inserts go first.
    if (!prepared.contains(sql)) {
        sendPending();
        // sendInserts looks the name up with at() and cannot prepare inside the pipeline, so each
        // waiting text must already be in prepared.
        preparedName(sql);
    }
    pending.push_back({sql, ParameterTexts(parameters)});
    if (pending.size() >= kBatchedInserts) sendPending();
}

void PgSession::sendPending() {
    if (pending.empty()) return;
    std::vector<PendingInsert> batch;
    // Emptied before anything can fail, so a failed batch is never sent a second time.
    batch.swap(pending);
    lastError.clear();
    if (!PQenterPipelineMode(raw())) failConnection();
    ResultPtr error;
    try {
        for (auto group = batch.cbegin(); group != batch.cend();) {
            // A group is a run of neighbours, which keeps the order of the inserts: texts A A B A
            // give three groups.
            const auto end = std::find_if(group, batch.cend(), [&](const PendingInsert& insert) {
                return insert.sql != group->sql || insert.parameters.count() != group->parameters.count();
            });
            sendInserts(group, end);
            group = end;
        }
        if (!PQpipelineSync(raw())) failConnection();
        // Each insert's results end with a null; the sync ends the batch.
        for (;;) {
            ResultPtr result = nextResult();
            if (!result) continue;
            const ExecStatusType status = PQresultStatus(result.get());
            if (status == PGRES_PIPELINE_SYNC) break;
            // After an error the server skips the rest up to the sync and reports it as aborted,
            // so the first error is the one that explains the batch.
            if ((status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE) && !error) error = std::move(result);
        }
    } catch (...) {
        PQexitPipelineMode(raw());
        throw;
    }
    // Possible only once the sync has been read, and needed before throwing, so that the next
    // statement finds the connection in normal mode.
    PQexitPipelineMode(raw());
    const bool interrupted = std::exchange(cancelSent, false);
    if (error) failFrom(error.get(), interrupted);
    if (interrupted) {
        lastError = Interrupted().what();
        throw Interrupted();
    }
}

void PgSession::sendInserts(std::vector<PendingInsert>::const_iterator first,
                            std::vector<PendingInsert>::const_iterator last) {
    const int columns = first->parameters.count();
    // With 3 columns 21845 rows would fit, more than a full batch. From 132 columns the limit
    // counts: 65535 / 132 gives 496 rows, so 500 inserts go as 496 and 4. The max avoids dividing
    // by zero.
    const auto rowsPerStatement = static_cast<std::ptrdiff_t>(kMaxParameters / std::max(columns, 1));
    std::vector<const char*> values;
    while (first != last) {
        const auto rows = std::min(last - first, rowsPerStatement);
        const std::string sql = rows > 1 ? multiRowInsert(first->sql, columns, static_cast<int>(rows)) : "";
        // A single row, or a text that cannot be widened, goes through its prepared statement.
        if (sql.empty()) {
            if (!PQsendQueryPrepared(raw(), prepared.at(first->sql).c_str(), columns,
                                     first->parameters.values(), nullptr, nullptr, 0))
                failConnection();
            ++first;
            continue;
        }
        values.clear();
        for (auto insert = first; insert != first + rows; ++insert) {
            const char* const* texts = insert->parameters.values();
            values.insert(values.end(), texts, texts + columns);
        }
        // Sent unprepared, since the text changes with the number of rows. The values point into
        // the batch that sendPending holds.
        if (!PQsendQueryParams(raw(), sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                               nullptr, nullptr, 0))
            failConnection();
        first += rows;
    }
}

// The reference stays valid until the cache is next emptied, so use it before preparing another
// text.
const std::string& PgSession::preparedName(const std::string& sql) {
    if (const auto found = prepared.find(sql); found != prepared.end()) return found->second;
    if (prepared.size() >= kPreparedLimit) {
        if (!PQsendQueryParams(raw(), "DEALLOCATE ALL", 0, nullptr, nullptr, nullptr, nullptr, 0))
            failConnection();
        await();
        prepared.clear();
    }
    std::string name = "brindle_s" + std::to_string(++nextName);
    if (!PQsendPrepare(raw(), name.c_str(), sql.c_str(), 0, nullptr)) failConnection();
    // Throws if the server rejects the text, so only statements that exist there enter the cache.
    await();
    return prepared.emplace(sql, std::move(name)).first->second;
}

}  // namespace brindle::db
