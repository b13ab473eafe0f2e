// The attribute table writer: one dBase III column per field of a field list and
// one record per appended attribute record.
#pragma once

#include "shapefile/DataFields.h"
#include "shapefile/DbfTable.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brindle::platform {
class Feedback;
}

namespace brindle::shapefile {

class TSVODbf {
public:
    // feedback must outlive the writer.
    explicit TSVODbf(platform::Feedback& feedback);
    ~TSVODbf();
    TSVODbf(const TSVODbf&) = delete;
    TSVODbf& operator=(const TSVODbf&) = delete;

    // Closes an open table and takes fields as the columns, without owning them.
    void SetFields(TSVODataFields& fields);
    TSVODataFields& Fields() { return *fields_; }

    // False (after the message "File name not available.") when the name is empty.
    // Creates a new file, never replacing one: FileError when it cannot; DbfTableError
    // for fields a dBase table cannot hold (a width over 255).
    bool CreateTable(const std::filesystem::path& fileName);
    // A record of the field list's store. DbfTableError "DBase file is not open." without a table.
    void AppendRecord(const TSVODataRecord& record);
    void Close();
    bool IsOpen() const { return table_.IsOpen(); }
    // Per column of the last table, how many values were longer than the
    // column and were cut to it; kept until the next table is created.
    const std::vector<std::uint64_t>& CutValues() const { return cuts_; }
    std::uint32_t RecordCount() const { return table_.RecordCount(); }

    // The date written into the header; today when absent.
    std::optional<CivilDate> CreationDate;

    // Upper-case ASCII letters and "_" (for a blank) of the name, at most 10;
    // everything else is dropped.
    static std::string ColumnName(std::string_view fieldName);
    static DbfColumn ColumnOf(const TSVODataField& field);

private:
    DbfValue CellValue(const TSVODataField& field, const TSVOCellData& cell, std::string& scratch) const;

    platform::Feedback& feedback_;
    std::unique_ptr<TSVODataFields> ownFields_;
    TSVODataFields* fields_;
    DbfTableWriter table_;
    std::vector<DbfValue> values_;       // one record's cells, reused
    std::vector<std::string> scratch_;   // texts made for a record (times), reused
    std::vector<std::uint64_t> cuts_;
};

}  // namespace brindle::shapefile
