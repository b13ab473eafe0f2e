/*
 * Turns a list of attribute fields into the columns of a dBase table and attribute records into
 * its rows, leaving the file itself to DbfTableWriter. CreateTable derives one column per field
 * and sizes the per-column buffers; AppendRecord refills those buffers for each record and hands
 * them on. Columns and cells are matched by position alone, so the field list must keep its fields
 * and their order while a table is open.
 */
#include "shapefile/SVODbfUnit.h"

#include "platform/I18n.h"
#include "platform/Feedback.h"

#include <algorithm>

namespace brindle::shapefile {
namespace {

char TypeLetter(std::uint8_t code) {
    if (code == FieldTypes::ftString) return 'C';
    if (IsIntegerFieldType(code) || IsFloatFieldType(code)) return 'N';
    if (code == FieldTypes::ftBoolean) return 'L';
    if (IsDateFieldType(code)) return 'D';
    if (code == FieldTypes::ftBlob || code == FieldTypes::ftMemo) return 'M';
    return '\0';
}

// "F" when the upper-case text occurs anywhere in this.
constexpr std::string_view kFalseTexts = "0F,FALSE,NO";

// The text is looked for inside the list, not the reverse: "f", "0" and "no" are false, "yes" and
// "1" are not. Empty text is found at position 0 and so counts as false.
bool IsFalseText(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return kFalseTexts.find(upper) != std::string_view::npos;
}

}  // namespace

TSVODbf::TSVODbf(platform::Feedback& feedback)
    : feedback_(feedback), ownFields_(std::make_unique<TSVODataFields>()), fields_(ownFields_.get()) {}

TSVODbf::~TSVODbf() = default;

void TSVODbf::SetFields(TSVODataFields& fields) {
    table_ = DbfTableWriter();  // closes an open table
    ownFields_.reset();
    fields_ = &fields;
}

// "Zip code 2" becomes "ZIP_CODE_": blanks turn into underscores and the digit is dropped. A name
// without letters, blanks or underscores gives an empty string.
std::string TSVODbf::ColumnName(std::string_view fieldName) {
    std::string name;
    for (char c : fieldName) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == ' ') c = '_';
        if ((c >= 'A' && c <= 'Z') || c == '_') name += c;
        if (name.size() == kDbfMaxColumnName) break;
    }
    return name;
}

DbfColumn TSVODbf::ColumnOf(const TSVODataField& field) {
    DbfColumn column;
    column.name = ColumnName(field.Name());
    column.type = TypeLetter(field.FieldType());
    // A width of 0 is written as a column of one byte, so the descriptor and the
    // record length agree.
    column.width = std::max<std::uint16_t>(field.Width(), 1);
    // Clamped before the narrowing cast, since -1 cast straight to a byte would become 255.
    if (column.type == 'N')
        column.decimals = static_cast<std::uint8_t>(std::clamp(field.Decimals(), 0, kDbfMaxDecimals));
    return column;
}

bool TSVODbf::CreateTable(const std::filesystem::path& fileName) {
    if (fileName.empty()) {
        feedback_.tell(platform::tr("File name not available."));
        return false;
    }
    std::vector<DbfColumn> columns;
    columns.reserve(static_cast<std::size_t>(fields_->Count()));
    for (int i = 0; i < fields_->Count(); ++i) columns.push_back(ColumnOf(fields_->Fields(i)));
    DbfTableWriter::Options options;
    options.mode = BinaryFile::Mode::CreateNew;
    options.date = CreationDate;
    table_.Create(fileName, std::move(columns), options);
    // Reached only once Create has succeeded; sized from the table because columns has been moved
    // from.
    cuts_.assign(table_.Columns().size(), 0);
    values_.assign(table_.Columns().size(), DbfValue());
    scratch_.assign(table_.Columns().size(), std::string());
    return true;
}

// A missing value, or a field type without a branch here such as a memo, yields monostate. A time
// is returned as a view into scratch, so each column needs its own string, left untouched until
// the record is written.
DbfValue TSVODbf::CellValue(const TSVODataField& field, const TSVOCellData& cell,
                            std::string& scratch) const {
    const std::uint8_t code = field.FieldType();
    if (code == FieldTypes::ftString) {
        if (auto text = cell.TextValue()) return *text;
    } else if (IsIntegerFieldType(code)) {
        if (auto n = cell.IntegerValue()) return *n;
    } else if (IsFloatFieldType(code)) {
        if (auto d = cell.FloatValue()) return *d;
    } else if (code == FieldTypes::ftBoolean) {
        if (auto text = cell.TextValue()) return !IsFalseText(*text);
    } else if (code == FieldTypes::ftTime) {
        // Tested ahead of the date group, so a time cell becomes text whether or not that group
        // includes its code.
        if (auto dt = cell.DateTime()) {
            scratch = TimeText(dt->days);
            return std::string_view(scratch);
        }
    } else if (IsDateFieldType(code)) {
        if (auto dt = cell.DateTime())
            if (auto date = DateOf(dt->days)) return *date;
    }
    return std::monostate();
}

void TSVODbf::AppendRecord(const TSVODataRecord& record) {
    if (!table_.IsOpen()) throw DbfTableError(platform::tr("DBase file is not open."));
    for (std::size_t i = 0; i < values_.size(); ++i)
        values_[i] = CellValue(fields_->Fields(static_cast<int>(i)), record.Cell(i), scratch_[i]);
    table_.AppendRecord(values_);
}

void TSVODbf::Close() {
    // Taken before anything can close the table quietly: they stay with the writer, not the table.
    cuts_ = table_.CutValues();
    table_.Close();
}

}  // namespace brindle::shapefile
