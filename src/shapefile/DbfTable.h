// The dBase III table codec: describe the columns, create the file with its header,
// append records of values, close. Independent of the shape model, so any table
// (an attribute table, DATA.DBF, TAXA.DBF) can be written with it.
//
//   DbfTableWriter table;
//   table.Create("out/TAXA.DBF", {{"TLI_KEY", 'C', 16, 0}, {"ID", 'N', 15, 0}},
//                {.mode = BinaryFile::Mode::Replace});
//   const DbfValue row[] = {std::string_view("NBNSYS0000000001"), std::int64_t{7}};
//   table.AppendRecord(row);   // buffered
//   table.Close();             // writes the rest and the record count
//
// Records go through a buffer and the header's record count is written at Close,
// so until then the file is not a whole table: publish it only once closed. After
// a failed write the file is cut back to the records it holds whole, and its count
// never claims more.
#pragma once

#include "shapefile/BinaryFile.h"
#include "shapefile/DateNumbers.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace brindle::shapefile {

inline constexpr std::uint8_t kDbfVersion = 3;            // dBase III without memo file
inline constexpr std::size_t kDbfHeaderSize = 32;
inline constexpr std::size_t kDbfDescriptorSize = 32;
inline constexpr std::size_t kDbfMaxColumnName = 10;      // 11 bytes, the last always zero
inline constexpr std::uint16_t kDbfMaxColumnWidth = 255;  // one byte in the descriptor
inline constexpr int kDbfMaxDecimals = 10;
inline constexpr char kDbfHeaderTerminator = 0x0D;
inline constexpr char kDbfEndOfFile = 0x1A;
inline constexpr char kDbfLiveRecord = ' ';  // deletion flag of a record in use

// Type letters: 'C' character, 'N' numeric, 'L' logical, 'D' date, 'M' memo; 0 for a
// column without a dBase type (its cells are written as blanks).
struct DbfColumn {
    std::string name;  // at most 10 bytes, written as given
    char type = 'C';
    std::uint16_t width = 1;  // 1 to 255
    std::uint8_t decimals = 0;
};

// A cell: none (blanks), text (UTF-8; converted to the table's code page here),
// an integer, a number (fixed-point with the column's decimals), a truth value
// ("T"/"F"), a date (YYYYMMDD). Text is left-aligned except in 'N' columns; numbers
// are right-aligned; whatever is longer than the column is cut to its first bytes.
using DbfValue = std::variant<std::monostate, std::string_view, std::int64_t, double, bool, CivilDate>;

enum class DbfCodePage { Ansi, Oem };

// The local date today.
CivilDate Today();

class DbfTableWriter {
public:
    struct Options {
        BinaryFile::Mode mode = BinaryFile::Mode::CreateNew;
        std::optional<CivilDate> date;  // creation date in the header; today when absent
        DbfCodePage codePage = DbfCodePage::Ansi;
    };

    DbfTableWriter() = default;
    // An open table is closed as by Close, without throwing: a failure then leaves
    // the file cut back as after a failed write.
    ~DbfTableWriter();
    DbfTableWriter(DbfTableWriter&&) noexcept = default;
    DbfTableWriter& operator=(DbfTableWriter&& other) noexcept;  // closes an open table first

    // Closes an open table, checks the columns (DbfTableError), creates the file
    // (FileError Create) and writes header, descriptors and terminator at once
    // (FileError Write).
    void Create(const std::filesystem::path& path, std::vector<DbfColumn> columns,
                const Options& options);
    // One value per column. DbfTableError when no table is open or the count differs.
    // FileError (Write) when the buffer cannot be written: the table is then cut
    // back and closed, RecordCount() being the records it holds.
    void AppendRecord(std::span<const DbfValue> values);
    // Writes the buffered records, the end-of-file marker (after at least one record)
    // and the record count, and closes. FileError on failure, the table then as
    // after a failed append. Nothing to do for a table that is not open.
    void Close();

    bool IsOpen() const { return file_.IsOpen(); }
    std::uint32_t RecordCount() const { return recordCount_; }
    std::uint16_t HeaderLength() const { return headerLength_; }
    std::uint16_t RecordLength() const { return recordLength_; }
    const std::vector<DbfColumn>& Columns() const { return columns_; }
    // Per column, how many of the values appended since Create were longer
    // than the column and were cut to it; kept after Close.
    const std::vector<std::uint64_t>& CutValues() const { return cuts_; }

    static std::size_t HeaderLengthFor(std::size_t columnCount) {
        return kDbfHeaderSize + kDbfDescriptorSize * columnCount + 1;
    }

private:
    void FormatCell(const DbfColumn& column, const DbfValue& value, char* cell);
    std::string_view EncodeText(std::string_view utf8);
    void WriteRecordCount(std::uint32_t count);
    // After a failed write: cuts the file back to the records that reached it whole,
    // with the end-of-file marker and their count as far as the system allows, and
    // closes it.
    void Abandon() noexcept;
    void CloseQuietly() noexcept;

    BinaryFile file_;
    std::vector<DbfColumn> columns_;
    std::vector<std::uint64_t> cuts_;
    std::string record_;   // the record being written
    // Converted texts by their UTF-8: names and authors come again record after
    // record, and a conversion costs far more than a lookup. Emptied when full.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> encoded_;
    static constexpr std::size_t kRememberedTexts = 4096;
    std::uint32_t recordCount_ = 0;
    std::uint16_t headerLength_ = 0;
    std::uint16_t recordLength_ = 0;
    DbfCodePage codePage_ = DbfCodePage::Ansi;
};

}  // namespace brindle::shapefile
