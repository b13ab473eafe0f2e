// The host database connection: statements without rows, forward-only queries,
// parameters. An interface, so that the embedded SQLite backend and a server
// engine stand side by side; the run never knows which one it talks to beyond
// the connection's dialect, which picks the statement catalogue.
//
// Whatever the backend, a connection behaves as the host's server does: text
// compares with letter case and trailing blanks ignored (the collation
// DATABASE_DEFAULT), and the T-SQL functions the statements and processing
// scripts use (LEFT, RIGHT, LEN, SUBSTRING, CHARINDEX, ISNULL, CHAR) work.
// Temporary tables are named with their "#" ("[#interim]") and belong to the
// connection.
#pragma once

#include "platform/Error.h"
#include "platform/I18n.h"

#include "db/Dialect.h"
#include "db/Value.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brindle::db {

// A failed statement; what() is the database's own description.
class DatabaseError : public platform::Error {
public:
    using platform::Error::Error;
};

// A statement stopped because the connection's interrupt check asked for it.
class Interrupted : public DatabaseError {
public:
    Interrupted() : DatabaseError("The statement was interrupted.") {}
};

// Asked every few milliseconds while a statement runs (and between the rows a
// statement produces); true stops the statement with Interrupted. The place
// where a long statement lets the user's window breathe and cancel it.
using InterruptCheck = std::function<bool()>;

using Parameters = std::vector<Value>;

// How a records database is opened.
enum class OpenMode {
    ReadWrite,  // an existing database
    ReadOnly,   // an existing database that is never written; temporary tables still work
    Create,     // a database that is created when missing (a file; a server's database must exist)
};

// What a backend gives a RowSet: the rows of one query, walked forward once.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual bool eof() const = 0;
    // Throws DatabaseError at the end or when the step fails.
    virtual void next() = 0;
    virtual int fieldCount() const = 0;
    // Throws DatabaseError for a position outside 0 ... fieldCount() - 1.
    virtual std::string fieldName(int index) const = 0;
    // Throws DatabaseError for an unknown position or past the end; the
    // reference stays valid until next() is called.
    virtual const Value& field(int index) const = 0;
    // Number of rows of the whole result, known before the walk starts.
    virtual long recordCount() = 0;
};

// The rows of one query, walked forward once. It must not outlive its
// Connection. Changes made to the queried tables during the walk may or may
// not be seen by it. While it is not yet at its end it may hold its tables:
// walk it to the end or destroy it before dropping one of them.
class RowSet {
public:
    explicit RowSet(std::unique_ptr<Cursor> cursor);
    RowSet(RowSet&&) noexcept;
    RowSet& operator=(RowSet&&) noexcept;
    ~RowSet();

    bool eof() const { return cursor_->eof(); }
    // Moves to the next row; throws DatabaseError at the end or when the step fails.
    void next();
    int fieldCount() const { return cursor_->fieldCount(); }
    std::string fieldName(int index) const { return cursor_->fieldName(index); }
    // The position of a named field (letter case ignored); throws DatabaseError
    // for an unknown name. Look a name up once, then read by position.
    int fieldIndex(std::string_view name) const;
    // Field of the current row by 0-based position or by name. Throws
    // DatabaseError for an unknown name or position, or past the end. The
    // reference stays valid until next() is called.
    const Value& field(int index) const { return cursor_->field(index); }
    const Value& field(std::string_view name) const { return field(fieldIndex(name)); }
    // Number of rows of the whole result: counted at the first call, then kept.
    long recordCount() { return cursor_->recordCount(); }
    // 1-based position of the current row; recordCount() + 1 at the end.
    long position() const { return position_; }

private:
    std::unique_ptr<Cursor> cursor_;
    long position_ = 1;
};

// How readOnlyQueryColumns refuses a query, in every backend (message ids; %s the query).
inline constexpr const char* kQueryWouldChange = N_("The query must only read data; it would change the database: %s");
inline constexpr const char* kQueryWithoutColumns = N_("The query returns no columns: %s");

class Connection {
public:
    virtual ~Connection() = default;

    // Which statement catalogue and processing scripts this connection takes.
    virtual Dialect dialect() const = 0;

    // One statement without rows; "?" parameters take the values in order.
    // A statement run again with the same text costs no new preparation.
    // Throws DatabaseError, also when the text holds a second statement.
    virtual void execute(std::string_view sql, const Parameters& parameters = {}) = 0;
    // Several statements separated by ";", no parameters, run in order. The
    // effects of the statements before a failing one stay. Throws DatabaseError.
    virtual void executeScript(std::string_view sql) = 0;
    // One query; its first row is current. Throws DatabaseError.
    virtual RowSet query(std::string_view sql, const Parameters& parameters = {}) = 0;
    // The column names a query from outside the program (a user's report
    // query) returns, without running it: refused with DatabaseError unless it
    // is one statement that changes nothing.
    virtual std::vector<std::string> readOnlyQueryColumns(std::string_view sql) = 0;
    // Runs such a query after the same check and gives all its rows, so that
    // nothing it did stays: on a server it runs in a read-only transaction
    // that is rolled back (a large object it made, a notification, a setting
    // go with it; a sequence, which no rollback resets, may not move in it),
    // and advisory locks it took are released.
    virtual std::vector<Parameters> queryReadOnlyRows(std::string_view sql) = 0;
    // The description of the first error of the last failed call; empty after success.
    virtual std::string firstErrorDescription() const = 0;
    // Whether a table exists on this connection. A "#" name is looked up among
    // the connection's temporary tables, any other name in the database too;
    // letter case is ignored.
    virtual bool tableExists(std::string_view name) const = 0;
    // Replaces the interrupt check; an empty one is never asked. The check
    // must not use this connection.
    virtual void setInterruptCheck(InterruptCheck check) = 0;
};

// The fields of the current row, in their order, as parameters of another statement.
Parameters fieldsOf(const RowSet& row);

// Runs insert once for each row, all in one transaction (each on its own
// would end a transaction of its own); nothing stays when one fails.
void insertRows(Connection& connection, std::string_view insert, const std::vector<Parameters>& rows);

// A text as an SQL literal with embedded quotes doubled: O'Brien -> 'O''Brien'.
std::string quoteLiteral(std::string_view text);

// A name as an SQL identifier in double quotes, embedded quotes doubled.
std::string quoteIdentifier(std::string_view name);

// BEGIN at construction; ROLLBACK at destruction unless commit() was called.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();

private:
    Connection& connection_;
    bool open_ = true;
};

}  // namespace brindle::db
