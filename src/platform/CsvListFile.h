// A list a run writes for its user beside its work, such as the rows it left
// out: a UTF-8 CSV file (RFC 4180, CR LF line ends), a header and then one row
// at a time, so a list of millions is never held whole.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string_view>

namespace brindle::platform {

class CsvListFile {
public:
    // Replaces a file of that name and writes the header; throws
    // platform::Error naming the file when it cannot be written.
    CsvListFile(const std::filesystem::path& file, std::initializer_list<std::string_view> header);
    // A row; a field with a separator, a quote or a line break is quoted.
    void addRow(std::initializer_list<std::string_view> fields);
    // Ends the file; throws when it did not reach the disk whole.
    void close();

private:
    [[noreturn]] void cannotWrite() const;

    std::filesystem::path file_;
    std::ofstream out_;
};

}  // namespace brindle::platform
