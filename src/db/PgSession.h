// One session of the server backend: the libpq connection, its prepared
// statements, the inserts waiting to go, the interrupt check while the server
// works, and the server's errors in words. For the server backend's own files
// only: this header includes libpq.
#pragma once

#include "db/Connection.h"
#include "db/PgValues.h"

#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace brindle::db {

struct ConnDeleter {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
using ConnPtr = std::unique_ptr<PGconn, ConnDeleter>;

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;

// The connection's state, shared by PgConnection and its cursors.
class PgSession {
public:
    struct PendingInsert {
        std::string sql;
        ParameterTexts parameters;
    };

    PGconn* raw() const { return connection.get(); }

    // Each records the message for firstErrorDescription() and throws DatabaseError.
    [[noreturn]] void fail(const std::string& message);
    [[noreturn]] void failConnection();
    // The server's error in words a user can act on.
    [[noreturn]] void failFrom(const PGresult* result, bool interrupted = false);

    // One statement in the server's own text, with parameters.
    ResultPtr run(const std::string& sql, const Parameters& parameters = {});
    // Waits for the server's answer to what was sent, asking the interrupt
    // check meanwhile; the last result, or DatabaseError for the first error.
    ResultPtr await();

    // Inside a transaction, an INSERT of one row after another (a walk that
    // records each row it reads) is sent in batches, one round trip for many
    // rows. Its error comes with the next call; the transaction fails anyway.
    void insertLater(const std::string& sql, const Parameters& parameters);
    // Sends the waiting inserts in one pipeline and reads their results.
    void sendPending();

    std::string newCursorName() { return "brindle_c" + std::to_string(++nextName); }

    ConnPtr connection;
    std::string shown;  // the address without its password
    std::string lastError;
    InterruptCheck interruptCheck;

private:
    // The next result of what was sent (null after the last of a
    // statement), asking the interrupt check while the server works.
    ResultPtr nextResult();
    void askInterruptCheck();
    // Consecutive inserts of one statement: as multi-row INSERTs where its values
    // are a plain tuple of its parameters, since the server runs one statement
    // of many rows far quicker than as many statements of one; else one by one.
    void sendInserts(std::vector<PendingInsert>::const_iterator first,
                     std::vector<PendingInsert>::const_iterator last);
    // A statement with parameters is prepared once per session and text.
    const std::string& preparedName(const std::string& sql);

    bool cancelSent = false;
    std::unordered_map<std::string, std::string> prepared;  // text -> statement name
    std::uint64_t nextName = 0;
    std::vector<PendingInsert> pending;  // sent by sendPending
};

}  // namespace brindle::db
