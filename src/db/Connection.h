// The host database connection: statements without rows, forward-only queries,
// parameters. The embedded backend is SQLite; every connection compares text as
// the host server does (letter case and trailing blanks ignored) and knows the
// T-SQL functions the statements and scripts use.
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

// The rows of one query, walked forward once.
class RowSet {
public:
    RowSet(RowSet&&) noexcept;
    RowSet& operator=(RowSet&&) noexcept;
    ~RowSet();

    bool eof() const;
    void next();
    int fieldCount() const;
    std::string fieldName(int index) const;
    // Field of the current row by 0-based position or by name (letter case ignored).
    // Throws DatabaseError for an unknown name or position, or past the end.
    const Value& field(int index) const;
    const Value& field(std::string_view name) const;
    // Number of rows of the whole result, known before the walk starts.
    long recordCount();
    // 1-based position of the current row; recordCount() + 1 at the end.
    long position() const;

    struct Impl;
    explicit RowSet(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

class Connection {
public:
    // Opens a database file; throws DatabaseError when it cannot be opened.
    static Connection open(const std::filesystem::path& file);
    // A fresh in-memory database, for tests.
    static Connection openInMemory();

    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) noexcept;
    ~Connection();

    // One statement without rows; throws DatabaseError.
    void execute(std::string_view sql, const Parameters& parameters = {});
    // Several statements separated by ";", no parameters; throws DatabaseError.
    void executeScript(std::string_view sql);
    RowSet query(std::string_view sql, const Parameters& parameters = {});
    // The description of the first error of the last failed call; empty after success.
    std::string firstErrorDescription() const;
    // Whether a table (a "#" name for a temporary one) exists on this connection.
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

}  // namespace brindle::db
