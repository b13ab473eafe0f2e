// The server backend of the host database connection: a PostgreSQL database
// reached through libpq by a connection URI (postgresql://... or
// postgres://...). Every session gets the host server's comparison and T-SQL
// functions in its own temporary schema (db/PgServerBehaviour.h).
//
// How a run maps onto the server:
//  - "#" tables are temporary tables of the session ("#interim" in double
//    quotes), so concurrent runs never see each other's; the host tables are
//    only read. The role needs SELECT on the host tables and the TEMPORARY
//    privilege on the database, nothing else;
//  - a query is a cursor of the session, fetched in batches, so other
//    statements can run while its rows are walked; inserts of a walk go to
//    the server in batches too;
//  - "?" and "?NNN" parameters become "$1" ... (db/PgServerBehaviour.h);
//  - names without quotes fold to lower case, as the server folds them: the
//    host tables may be created with or without letter case in their names
//    as long as they were created without quotes.
#pragma once

#include "db/Connection.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brindle::db {

class PgSession;

// Whether a --database text names a server database (a libpq URI) rather than a file.
bool isServerAddress(std::string_view text);

// The URI as it may be shown: without its password, in the user part or in a
// "password=" parameter.
std::string addressWithoutPassword(std::string_view uri);
// The URI with its scheme in lower case, as libpq reads it ("POSTGRESQL://"
// is the same address to a user, but not to libpq's parser).
std::string withLowerCaseScheme(std::string_view uri);
// text with every password the URI holds (after the user, or as a password
// parameter; as written and percent-decoded) replaced by "********", and the
// whole URI by its form without them: what libpq says of an address may
// quote it.
std::string withoutPasswords(std::string text, std::string_view uri);

class PgConnection final : public Connection {
public:
    // Connects and prepares the session. ReadOnly and ReadWrite connect alike
    // (a run never writes outside its temporary tables; a role that may only
    // read makes sure), and Create too: the database must exist. Throws
    // DatabaseError in words: the server cannot be reached, it refused the
    // connection (authentication, an unknown database or role), or the role
    // may not create temporary tables. No message shows the password.
    static std::unique_ptr<PgConnection> open(std::string_view uri, OpenMode mode = OpenMode::ReadWrite);

    ~PgConnection() override;
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    Dialect dialect() const override { return Dialect::Postgresql; }
    // Inside a transaction, an INSERT with parameters may wait to go with the
    // following ones in one round trip; any other call sends them first, and
    // an error of theirs is thrown by that call (the transaction is lost then
    // as it would be anyway).
    void execute(std::string_view sql, const Parameters& parameters = {}) override;
    // Runs the statements one by one, so those before a failing one keep their effects.
    void executeScript(std::string_view sql) override;
    RowSet query(std::string_view sql, const Parameters& parameters = {}) override;
    std::vector<std::string> readOnlyQueryColumns(std::string_view sql) override;
    // Runs in a read-only transaction: inside the caller's transaction, the
    // rest of it becomes read-only too (temporary tables can still be written).
    std::vector<Parameters> queryReadOnlyRows(std::string_view sql) override;
    std::string firstErrorDescription() const override;
    bool tableExists(std::string_view name) const override;
    // Asked every 20 ms while the server works; true sends the server a
    // cancel request and the statement ends with Interrupted.
    void setInterruptCheck(InterruptCheck check) override;

    // Copies every row of rows (from another connection) into a table of this one
    // with COPY, in the order of columns; far quicker than an INSERT per row.
    // Throws DatabaseError.
    void copyRows(std::string_view table, const std::vector<std::string>& columns, RowSet& rows);

    // The URI without its password, for messages.
    const std::string& shownAddress() const;

private:
    explicit PgConnection(std::unique_ptr<PgSession> session);
    std::unique_ptr<PgSession> session_;
};

}  // namespace brindle::db
