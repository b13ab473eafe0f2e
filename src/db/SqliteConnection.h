// The embedded backend of the host database connection: an SQLite file (or an
// in-memory database for tests). Every connection registers the host server's
// text comparison and T-SQL functions (db/ServerBehaviour.h).
//
// How the server's behaviour maps onto SQLite:
//  - SQLite takes a comparison's collation from its left column, so the text
//    columns of our temporary tables declare COLLATE DATABASE_DEFAULT, and a
//    host text compared with a literal whose case may differ (Language, Data,
//    Spatial_Ref_System) names it: "T.Language COLLATE DATABASE_DEFAULT <> 'la'";
//  - keys (16-character texts written in one letter case by the host) compare
//    as stored, so that the host's key indexes serve the joins: key columns of
//    temporary tables declare no collation;
//  - LEFT, RIGHT and ISNULL may be written as in T-SQL ("LEFT(MTBQ, 4)"): the
//    connection quotes them before SQLite parses the text;
//  - text concatenation is SQLite's "||", not "+".
#pragma once

#include "db/Connection.h"

#include <filesystem>
#include <memory>

namespace brindle::db {

class SqliteConnection final : public Connection {
public:
    // Opens a database file; throws DatabaseError when it cannot be opened or
    // is not an SQLite database.
    static std::unique_ptr<SqliteConnection> open(const std::filesystem::path& file,
                                                  OpenMode mode = OpenMode::ReadWrite);
    // A fresh in-memory database, for tests and fixtures.
    static std::unique_ptr<SqliteConnection> openInMemory();

    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    Dialect dialect() const override { return Dialect::Sqlite; }
    void execute(std::string_view sql, const Parameters& parameters = {}) override;
    void executeScript(std::string_view sql) override;
    RowSet query(std::string_view sql, const Parameters& parameters = {}) override;
    std::vector<std::string> readOnlyQueryColumns(std::string_view sql) override;
    std::vector<Parameters> queryReadOnlyRows(std::string_view sql) override;
    std::string firstErrorDescription() const override;
    bool tableExists(std::string_view name) const override;
    void setInterruptCheck(InterruptCheck check) override;

    struct Impl;

private:
    explicit SqliteConnection(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace brindle::db
