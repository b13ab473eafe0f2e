// The host database connection: statements without rows, forward-only queries,
// parameters. The embedded backend is SQLite; every connection compares text as
// the host server does (letter case and trailing blanks ignored) and knows the
// T-SQL functions the statements and scripts use.
//
// Text comparison. Each connection has the collation DATABASE_DEFAULT (letter
// case and trailing blanks ignored, accents significant), so "COLLATE
// Database_Default" of a T-SQL text works unchanged. SQLite takes a
// comparison's collation from its left column, so:
//  - the text columns of our temporary tables ([#interim], [#output], ...)
//    declare COLLATE DATABASE_DEFAULT, and comparisons with them on the left
//    follow the server's rules;
//  - host columns keep what the file declares (a file made elsewhere declares
//    nothing, that is BINARY); where a host text is compared with a literal and
//    its case may differ (Language, Data, Spatial_Ref_System), the statement
//    names the collation: "T.Language COLLATE DATABASE_DEFAULT <> 'la'";
//  - keys (16-character texts written in one letter case by the host) compare
//    as stored, so that the host's key indexes serve the joins: key columns of
//    temporary tables declare no collation.
//
// T-SQL functions: LEFT, RIGHT, LEN (trailing blanks not counted), SUBSTRING
// (start before 1 shortens the result), CHARINDEX (letter case ignored), ISNULL
// and CHAR (Windows-1252) behave as on the server; REPLACE, LTRIM, RTRIM, UPPER,
// LOWER are SQLite's own. LEFT, RIGHT and ISNULL may be written as in T-SQL,
// "LEFT(MTBQ, 4)": the connection quotes them before SQLite parses the text.
// Text concatenation is SQLite's "||", not "+".
//
// Temporary tables are TEMP tables named with their "#": "[#interim]".
#pragma once

#include "db/Value.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brindle::db {

// A failed statement; what() is the database's own description.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Parameters = std::vector<Value>;

// The rows of one query, walked forward once. It must not outlive its
// Connection. Changes made to the queried tables during the walk may or may
// not be seen by it (SQLite's rule for one connection). While it is not yet at
// its end it holds its tables: a DROP TABLE of one of them fails with
// "database table is locked"; walk it to the end or destroy it first.
class RowSet {
public:
    RowSet(RowSet&&) noexcept;
    RowSet& operator=(RowSet&&) noexcept;
    ~RowSet();

    bool eof() const;
    // Moves to the next row; throws DatabaseError at the end or when the step fails.
    void next();
    int fieldCount() const;
    std::string fieldName(int index) const;
    // Field of the current row by 0-based position or by name (letter case ignored).
    // Throws DatabaseError for an unknown name or position, or past the end.
    // The reference stays valid until next() is called.
    const Value& field(int index) const;
    const Value& field(std::string_view name) const;
    // Number of rows of the whole result, known before the walk starts: counted
    // by the database at the first call (not by holding the rows), then kept.
    long recordCount();
    // 1-based position of the current row; recordCount() + 1 at the end.
    long position() const;

    struct Impl;
    explicit RowSet(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

enum class OpenMode {
    ReadWrite,  // an existing file
    ReadOnly,   // an existing file that is never written; TEMP tables still work
    Create,     // a file that is created when missing
};

class Connection {
public:
    // Opens a database file; throws DatabaseError when it cannot be opened or
    // is not an SQLite database.
    static Connection open(const std::filesystem::path& file, OpenMode mode = OpenMode::ReadWrite);
    // A fresh in-memory database, for tests.
    static Connection openInMemory();

    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) noexcept;
    ~Connection();

    // One statement without rows; "?" parameters take the values in order.
    // The statement is prepared once and kept for the next call with the same
    // text, so a statement run once per row costs no new preparation.
    // Throws DatabaseError, also when the text holds a second statement.
    void execute(std::string_view sql, const Parameters& parameters = {});
    // Several statements separated by ";", no parameters, run in order. The
    // effects of the statements before a failing one stay. Throws DatabaseError.
    void executeScript(std::string_view sql);
    // One query; its first row is current. Throws DatabaseError.
    RowSet query(std::string_view sql, const Parameters& parameters = {});
    // A query from outside the program (a user's report query): refused with
    // DatabaseError unless it is one statement that changes nothing.
    RowSet queryReadOnly(std::string_view sql);
    // The column names such a query returns, checked as queryReadOnly checks
    // it but without running it.
    std::vector<std::string> readOnlyQueryColumns(std::string_view sql);
    // The description of the first error of the last failed call; empty after success.
    std::string firstErrorDescription() const;
    // Whether a table exists on this connection. A "#" name is looked up among
    // the connection's TEMP tables, any other name in the database too; letter
    // case is ignored, as SQLite ignores it in names.
    bool tableExists(std::string_view name) const;
    // Rows changed by the last statement.
    long changes() const;

    struct Impl;

private:
    explicit Connection(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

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
