// The connection of the dBase output: opened on the output folder, it takes the
// CREATE TABLE and INSERT statements of the dBase output and writes each table
// as a dBase III file NAME.DBF in that folder, a row at a time.
#pragma once

#include "platform/Error.h"

#include "shapefile/DbfTable.h"

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brindle::writers {

// A statement the dBase connection refused; what() says why.
class DbfError : public platform::Error {
public:
    using platform::Error::Error;
};

class DbfConnection {
public:
    // Opens on an existing folder; throws DbfError when it is not a folder.
    explicit DbfConnection(std::filesystem::path folder);
    DbfConnection(const DbfConnection&) = delete;
    DbfConnection& operator=(const DbfConnection&) = delete;
    // Closes the tables quietly; call close() to hear of a failure.
    ~DbfConnection();

    // Executes one statement, either
    //   CREATE TABLE name (COLUMN CHAR(w), [COLUMN] VARCHAR(w), ...)
    // which creates NAME.DBF (refused when it exists already), or
    //   INSERT INTO name VALUES (?, ?, ...)
    // with one text parameter per column (UTF-8), which appends a record in the
    // table's code page. A value longer than its column is cut to it.
    // Anything else is refused with DbfError; a file that cannot be written
    // throws the dBase writer's own error.
    void execute(std::string_view sql, const std::vector<std::string>& parameters = {});

    // The code page of a table created after this call (by its name in the
    // statement, letter case ignored); ANSI unless set.
    void setCodePage(std::string_view table, shapefile::DbfCodePage codePage);

    // Closes every table; the files stay complete with the rows inserted so far.
    void close();

    // Values longer than their column, by table and column, once closed.
    struct Cut {
        std::string table;
        std::string column;
        std::uint16_t width;
        std::uint64_t values;
    };
    const std::vector<Cut>& cutValues() const { return cuts_; }

    const std::filesystem::path& folder() const { return folder_; }

    struct Table;

private:
    void createTable(std::string_view sql);
    void insert(std::string_view sql, const std::vector<std::string>& parameters);

    std::filesystem::path folder_;
    std::map<std::string, std::unique_ptr<Table>> tables_;  // by upper-case name
    std::map<std::string, shapefile::DbfCodePage> codePages_;  // by upper-case name
    std::vector<Cut> cuts_;
};

}  // namespace brindle::writers
