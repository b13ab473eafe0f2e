// Attribute fields and records of a shape list: the columns, the record store and
// the values, every value kept as text.
#pragma once

#include "shapefile/ShapefileErrors.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brindle::platform {
class Feedback;
}

namespace brindle::shapefile {

class TSVOShapeList;
class TSVOShapeObject;
class TSVODataFields;
class TSVORecords;

// Field type codes: the numbering of the platform's database field types.
namespace FieldTypes {
inline constexpr std::uint8_t ftUnknown = 0;
inline constexpr std::uint8_t ftString = 1;
inline constexpr std::uint8_t ftSmallint = 2;
inline constexpr std::uint8_t ftInteger = 3;
inline constexpr std::uint8_t ftWord = 4;
inline constexpr std::uint8_t ftBoolean = 5;
inline constexpr std::uint8_t ftFloat = 6;
inline constexpr std::uint8_t ftCurrency = 7;
inline constexpr std::uint8_t ftBCD = 8;
inline constexpr std::uint8_t ftDate = 9;
inline constexpr std::uint8_t ftTime = 10;
inline constexpr std::uint8_t ftDateTime = 11;
inline constexpr std::uint8_t ftBlob = 15;
inline constexpr std::uint8_t ftMemo = 16;
inline constexpr std::uint8_t ftGraphic = 17;
inline constexpr std::uint8_t ftFmtMemo = 18;
}  // namespace FieldTypes

bool IsIntegerFieldType(std::uint8_t code);  // codes 2 to 4
bool IsFloatFieldType(std::uint8_t code);    // Float, Currency, Binary Coded Decimal
bool IsDateFieldType(std::uint8_t code);     // Date, Time, DateTime

// The display name used in messages ("Text", "Integer" ...); "Unknown" for codes
// the model does not name.
std::string FieldTypeName(std::uint8_t code);

// Width of a new field; the most a Text field takes (the model stops one short of
// the 255 a dBase descriptor could hold); decimals of a new Float field.
inline constexpr std::uint16_t kDefaultFieldWidth = 15;
inline constexpr std::uint16_t kMaxTextWidth = 254;
inline constexpr std::int32_t kDefaultDecimals = 4;

// A date-time number: days since 30 December 1899, the fraction being the time of day.
struct DateTimeValue {
    double days = 0.0;
};

// Any value a field can be given; std::monostate is null.
using FieldValue = std::variant<std::monostate, std::string, std::int64_t, double, bool, DateTimeValue>;

// The value's text as the model stores it (numbers in the regional format).
std::string FieldValueText(const FieldValue& value);

// Throws ShapeModelError when index is not a valid position in a list of count items.
void CheckItemIndex(std::int64_t index, std::int64_t count);

// One cell of a record, as stored.
class TSVOCellData {
public:
    explicit TSVOCellData(std::string_view text) : text_(text) {}
    std::string_view Text() const { return text_; }
    // The text without leading and trailing characters of code 32 and below;
    // empty means no value.
    std::string_view Trimmed() const;
    std::optional<std::string_view> TextValue() const;
    // The whole number the text converts to; a fraction gives the nearest integer
    // (halves to the even one); no value for an empty or non-numeric text.
    std::optional<std::int64_t> IntegerValue() const;
    std::optional<double> FloatValue() const;
    // For date and time cells, which hold a date-time number.
    std::optional<DateTimeValue> DateTime() const;

private:
    std::string_view text_;
};

// One attribute record: one cell per field, in field order. The cells are packed
// into one buffer, so a million records cost little more than their texts.
class TSVODataRecord {
public:
    TSVODataRecord(TSVORecords& store, std::uint32_t recordNumber, int index, std::size_t cellCount);

    std::size_t CellCount() const { return ends_.size(); }
    TSVOCellData Cell(std::size_t index) const;
    char DeletionFlag() const { return deletionFlag_; }
    std::uint32_t RecordNumber() const { return recordNumber_; }
    int Index() const { return index_; }  // position in the store
    TSVORecords& Store() const { return *store_; }
    TSVOShapeObject* Shape() const { return shape_; }  // none for a record without shape

private:
    friend class TSVORecords;
    friend class TSVODataField;
    friend class TSVOShapeObject;
    void AppendEmptyCell();
    void SetCellText(std::size_t index, std::string_view text);

    std::string text_;
    std::vector<std::uint32_t> ends_;  // end of cell i in text_
    TSVORecords* store_;
    TSVOShapeObject* shape_ = nullptr;
    std::uint32_t recordNumber_;
    int index_;
    char deletionFlag_ = ' ';
};

// The records of a field list, in order of addition.
class TSVORecords {
public:
    explicit TSVORecords(TSVODataFields& fields) : fields_(fields) {}
    TSVORecords(const TSVORecords&) = delete;
    TSVORecords& operator=(const TSVORecords&) = delete;

    int Count() const { return static_cast<int>(records_.size()); }
    TSVODataRecord& Records(int index);
    const TSVODataRecord& Records(int index) const;
    // -1 when there is none.
    int CurrentIndex() const { return current_; }
    void SetCurrentIndex(int index);
    // None when no record is current.
    TSVODataRecord* Current();
    // Appends a record with one empty cell per field; it becomes current.
    TSVODataRecord& Add();
    TSVODataFields& Fields() const { return fields_; }

private:
    friend class TSVODataFields;
    void AppendEmptyCellToAll();

    TSVODataFields& fields_;
    std::deque<TSVODataRecord> records_;  // stable addresses for the shapes
    int current_ = -1;
    std::uint32_t nextRecordNumber_ = 1;
};

// One attribute column.
class TSVODataField {
public:
    TSVODataField(TSVODataFields* owner, int index);

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    std::uint8_t FieldType() const { return fieldType_; }
    // Resets width and decimals to the type's defaults: set the type before the width.
    void SetFieldType(std::uint8_t code);
    std::uint16_t Width() const { return width_; }
    // A Text field takes at most 254; other types take any width.
    void SetWidth(std::uint16_t width);
    std::int32_t Decimals() const { return decimals_; }
    void SetDecimals(std::int32_t decimals) { decimals_ = decimals; }
    int Index() const { return index_; }
    TSVODataFields* Owner() const { return owner_; }

    // Store a value in this field's cell of the current record. Throws FieldTypeError
    // for a value the type cannot take; the cell then keeps its text.
    void SetValue(const FieldValue& value);
    void SetValue(const char* text) { SetValue(FieldValue(std::string(text))); }
    // Accepted by Text fields and Integer (code 3) fields only.
    void SetAsInteger(std::int32_t value);

private:
    std::string StoredText(const FieldValue& value) const;
    [[noreturn]] void FailType(const std::string& typeName) const;

    TSVODataFields* owner_;
    std::string name_;
    int index_;
    std::int32_t decimals_ = 0;
    std::uint16_t width_ = kDefaultFieldWidth;
    std::uint8_t fieldType_ = FieldTypes::ftString;
};

// The attribute columns of a list and their record store.
class TSVODataFields {
public:
    // feedback is where a failure to store a value is shown; without one it is raised.
    explicit TSVODataFields(TSVOShapeList* owner = nullptr, platform::Feedback* feedback = nullptr);
    TSVODataFields(const TSVODataFields&) = delete;
    TSVODataFields& operator=(const TSVODataFields&) = delete;

    // A new Text field of width 15 at the end, named "Field <its number>".
    TSVODataField& AddField();
    int Count() const { return static_cast<int>(fields_.size()); }
    TSVODataField& Fields(int index);
    const TSVODataField& Fields(int index) const;
    // Letter case ignored; none when there is no such field.
    TSVODataField* FieldByName(std::string_view name);
    TSVORecords& Records() { return records_; }
    const TSVORecords& Records() const { return records_; }
    TSVOShapeList* Owner() const { return owner_; }
    platform::Feedback* feedback() const { return feedback_; }
    void setFeedback(platform::Feedback* feedback) { feedback_ = feedback; }

    std::uint8_t DefaultStringWidth = static_cast<std::uint8_t>(kDefaultFieldWidth);
    std::int32_t DefaultDecimals = kDefaultDecimals;

private:
    std::vector<std::unique_ptr<TSVODataField>> fields_;
    TSVORecords records_;
    TSVOShapeList* owner_;
    platform::Feedback* feedback_;
};

}  // namespace brindle::shapefile
