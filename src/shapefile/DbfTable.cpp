/*
 * Writes dBase tables: Create lays down the header, AppendRecord formats a row into one reused
 * record buffer, and Close adds the end marker and the record count. FormatCell fits a value to
 * the column's fixed width, with text passing through EncodeText and its cache. The count in the
 * header stays 0 until the records have been flushed, so it does not run ahead of the data. When a
 * write fails in AppendRecord or Close, Abandon cuts the file back to whole records and closes it
 * before the FileError goes on to the caller.
 */
#include "shapefile/DbfTable.h"

#include "platform/CodePage.h"
#include "platform/I18n.h"
#include "shapefile/ByteOrder.h"
#include "shapefile/ShapefileErrors.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <utility>

namespace brindle::shapefile {
namespace {

// Writes only the text's own bytes; the padding is the blanks FormatCell has already put in the
// cell.
void PutLeft(char* cell, std::size_t width, std::string_view text) {
    std::memcpy(cell, text.data(), std::min(width, text.size()));
}

// Right-aligned; a longer text keeps its first width bytes.
void PutRight(char* cell, std::size_t width, std::string_view text) {
    if (text.size() >= width)
        std::memcpy(cell, text.data(), width);
    else
        std::memcpy(cell + width - text.size(), text.data(), text.size());
}

void CheckColumns(const std::vector<DbfColumn>& columns) {
    // Starts at 1 for the deletion flag in front of the cells.
    std::size_t recordLength = 1;
    for (const auto& column : columns) {
        if (column.name.size() > kDbfMaxColumnName || column.name.find('\0') != std::string::npos)
            throw DbfTableError(platform::formatText(
                platform::tr("The column name \"%s\" is longer than 10 characters."), {column.name}));
        if (column.width == 0 || column.width > kDbfMaxColumnWidth)
            throw DbfTableError(platform::formatText(
                platform::tr("The column \"%s\" has the width %s; a dBase column takes 1 to 255."),
                {column.name, std::to_string(column.width)}));
        recordLength += column.width;
    }
    // Both lengths are stored in 16 bits. The header alone limits a table to 2046 columns: 32 + 32
    // * 2046 + 1 = 65505, and one more column would give 65537.
    if (DbfTableWriter::HeaderLengthFor(columns.size()) > std::numeric_limits<std::uint16_t>::max() ||
        recordLength > std::numeric_limits<std::uint16_t>::max())
        throw DbfTableError(platform::tr("The table has too many or too wide columns for a dBase file."));
}

}  // namespace

CivilDate Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The tm structure counts years from 1900 and months from 0, so June 2024 arrives as 124 and
    // 5.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void DbfTableWriter::Create(const std::filesystem::path& path, std::vector<DbfColumn> columns,
                            const Options& options) {
    // Must come first: the former table is finished while columns_ and recordLength_ still
    // describe it.
    Close();
    CheckColumns(columns);
    columns_ = std::move(columns);
    cuts_.assign(columns_.size(), 0);
    codePage_ = options.codePage;
    headerLength_ = static_cast<std::uint16_t>(HeaderLengthFor(columns_.size()));
    std::size_t recordLength = 1;
    for (const auto& column : columns_) recordLength += column.width;
    recordLength_ = static_cast<std::uint16_t>(recordLength);
    recordCount_ = 0;
    encoded_.clear();  // the code page may differ

    std::string header(headerLength_, '\0');
    const CivilDate date = options.date.value_or(Today());
    header[0] = static_cast<char>(kDbfVersion);
    // One byte holding the years since 1900: 2024 is stored as 124.
    header[1] = static_cast<char>(date.year - 1900);
    header[2] = static_cast<char>(date.month);
    header[3] = static_cast<char>(date.day);
    PutLe32(&header[4], 0);
    PutLe16(&header[8], headerLength_);
    PutLe16(&header[10], recordLength_);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        char* descriptor = &header[kDbfHeaderSize + i * kDbfDescriptorSize];
        // No terminator is copied: the header is zero-filled and CheckColumns allows at most 10
        // bytes, so the eleventh stays zero.
        std::memcpy(descriptor, columns_[i].name.data(), columns_[i].name.size());
        descriptor[11] = columns_[i].type;
        descriptor[16] = static_cast<char>(columns_[i].width);
        descriptor[17] = static_cast<char>(columns_[i].decimals);
    }
    header[headerLength_ - 1] = kDbfHeaderTerminator;

    // Kept in a local until the header is flushed. If creating or writing fails, file_ is still
    // closed and AppendRecord refuses records.
    BinaryFile file(path, options.mode);
    file.Append(header);
    file.Flush();  // a file that takes no bytes fails here, not at the first record
    file_ = std::move(file);
    record_.assign(recordLength_, ' ');
}

DbfTableWriter::~DbfTableWriter() { CloseQuietly(); }

DbfTableWriter& DbfTableWriter::operator=(DbfTableWriter&& other) noexcept {
    if (this != &other) {
        // Finishes this object's own table before file_ is replaced, while its buffered records
        // and count can still be written.
        CloseQuietly();
        file_ = std::move(other.file_);
        columns_ = std::move(other.columns_);
        record_ = std::move(other.record_);
        encoded_ = std::move(other.encoded_);
        recordCount_ = std::exchange(other.recordCount_, 0);
        headerLength_ = other.headerLength_;
        recordLength_ = other.recordLength_;
        codePage_ = other.codePage_;
    }
    return *this;
}

void DbfTableWriter::AppendRecord(std::span<const DbfValue> values) {
    if (!IsOpen()) throw DbfTableError(platform::tr("DBase file is not open."));
    if (values.size() != columns_.size())
        throw DbfTableError(platform::formatText(platform::tr("A record of %s values for a table of %s columns."),
                                             {std::to_string(values.size()), std::to_string(columns_.size())}));
    if (recordCount_ == std::numeric_limits<std::uint32_t>::max())
        throw DbfTableError(platform::tr("The dBase table is full."));

    // The buffer is reused from record to record; nothing of the previous one remains because
    // FormatCell blanks every cell before filling it.
    record_[0] = kDbfLiveRecord;
    char* cell = record_.data() + 1;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        FormatCell(columns_[i], values[i], cell);
        cell += columns_[i].width;
    }
    try {
        file_.Append(record_);
    } catch (const FileError&) {
        // This record is not in recordCount_ yet, so Abandon does not keep it even if all its
        // bytes reached the file.
        Abandon();
        throw;
    }
    ++recordCount_;
}

void DbfTableWriter::Close() {
    if (!IsOpen()) return;
    try {
        if (recordCount_ > 0) file_.Append(std::string_view(&kDbfEndOfFile, 1));
        file_.Flush();
        // Written only after the flush: a failure before this point leaves the header's count at
        // 0, not at a number the file may not hold.
        WriteRecordCount(recordCount_);
        file_.Close();
    } catch (const FileError&) {
        Abandon();
        throw;
    }
}

void DbfTableWriter::CloseQuietly() noexcept {
    try {
        Close();
    } catch (const FileError&) {
        // Cut back already; there is nobody left to tell.
    }
}

void DbfTableWriter::WriteRecordCount(std::uint32_t count) {
    char bytes[4];
    PutLe32(bytes, count);
    file_.WriteAt(4, std::string_view(bytes, 4));
}

void DbfTableWriter::Abandon() noexcept {
    if (!IsOpen()) return;
    const std::uint64_t flushed = file_.Flushed();
    // With two columns of widths 16 and 15, the header takes 97 bytes and a record 32. If 200
    // bytes were flushed, (200 - 97) / 32 gives 3 whole records, and the file is cut at 193. The
    // comparison keeps the unsigned subtraction from wrapping.
    const std::uint64_t whole = flushed > headerLength_ ? (flushed - headerLength_) / recordLength_ : 0;
    // The flushed bytes may include the end marker or a record that was not counted, so
    // recordCount_ is the upper limit.
    const auto kept = static_cast<std::uint32_t>(std::min<std::uint64_t>(whole, recordCount_));
    const std::uint64_t end = headerLength_ + std::uint64_t{kept} * recordLength_;
    file_.DiscardBuffer();
    file_.Truncate(end);
    try {
        // Readers that stop at the marker rather than at the count would take a
        // part-written record for a record.
        if (kept > 0) file_.WriteAt(end, std::string_view(&kDbfEndOfFile, 1));
        WriteRecordCount(kept);
    } catch (const FileError&) {
        // The count then stays what it was, which is never more than the file holds.
    }
    // With file_ closed, a later Close or the destructor finds nothing to do, while RecordCount()
    // still tells what was kept.
    file_ = BinaryFile();
    recordCount_ = kept;
}


// The result points into the caller's text or into a cache entry, and a later call may empty the
// cache, so it must be used before the next call. FormatCell copies it into the cell at once.
std::string_view DbfTableWriter::EncodeText(std::string_view utf8) {
    if (platform::isAscii(utf8)) return utf8;  // the same bytes in every code page we write
    if (const auto found = encoded_.find(utf8); found != encoded_.end()) return found->second;
    if (encoded_.size() == kRememberedTexts) encoded_.clear();
    // The one place where text leaves UTF-8 for the file's code page.
    std::string bytes = codePage_ == DbfCodePage::Oem ? platform::toOem(utf8) : platform::toAnsi(utf8);
    return encoded_.emplace(std::string(utf8), std::move(bytes)).first->second;
}

// The column must be an element of columns_, since its address gives the index into cuts_.
void DbfTableWriter::FormatCell(const DbfColumn& column, const DbfValue& value, char* cell) {
    const std::size_t width = column.width;
    std::memset(cell, ' ', width);
    if (column.type == 'M' || column.type == '\0') return;  // no memo file: left blank
    char buffer[400];
    if (const auto* text = std::get_if<std::string_view>(&value)) {
        const std::string_view bytes = EncodeText(*text);
        // Measured after conversion, because the width counts bytes in the file: an accented
        // letter of two UTF-8 bytes takes one in a single-byte code page.
        if (bytes.size() > width) ++cuts_[static_cast<std::size_t>(&column - columns_.data())];
        if (column.type == 'N')
            PutRight(cell, width, bytes);
        else
            PutLeft(cell, width, bytes);
    } else if (const auto* n = std::get_if<std::int64_t>(&value)) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, *n);
        PutRight(cell, width, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
    } else if (const auto* d = std::get_if<double>(&value)) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, *d, std::chars_format::fixed,
                                          static_cast<int>(column.decimals));
        // A number too long for the buffer, possible with a huge value and many decimals, leaves
        // the cell blank. Otherwise 2.5 with 2 decimals in a width of 8 becomes four blanks and
        // "2.50".
        if (result.ec == std::errc())
            PutRight(cell, width, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
    } else if (const auto* b = std::get_if<bool>(&value)) {
        cell[0] = *b ? 'T' : 'F';
    } else if (const auto* date = std::get_if<CivilDate>(&value)) {
        char digits[48];
        // The clamping guarantees exactly eight digits, the length passed to PutLeft: 5 March 2024
        // gives 20240305.
        std::snprintf(digits, sizeof digits, "%04d%02d%02d", std::clamp(date->year, 0, 9999),
                      std::clamp(date->month, 0, 99), std::clamp(date->day, 0, 99));
        PutLeft(cell, width, std::string_view(digits, 8));
    }
}

}  // namespace brindle::shapefile
