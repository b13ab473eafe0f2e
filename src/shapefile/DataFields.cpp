/*
 * Keeps a table of attribute values as text and converts them to and from typed values. A field
 * list owns both its fields and the records, and cell i of a record belongs to field i; adding a
 * field therefore appends an empty cell to each existing record. Setting a value goes from the
 * field, which checks it against its type and turns it into text, to the current record, which
 * splices the text into its single string. Reading goes the other way: a record cuts out a cell,
 * and the cell parses its text on request. A record must be current before a field can store
 * anything.
 */
#include "shapefile/DataFields.h"

#include "platform/I18n.h"
#include "platform/Regional.h"
#include "platform/Feedback.h"
#include "shapefile/DateNumbers.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace brindle::shapefile {
namespace {

// Indexes past this are refused before they are compared with the count.
constexpr std::int64_t kMaxItemIndex = 2147483646;

// Folds the ASCII letters alone. Other bytes, such as those of umlauts in UTF-8, must match
// exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// Nearest integer with halves to the even neighbour; none outside 64 bits.
std::optional<std::int64_t> RoundToInteger(double value) {
    // The limit lies just under 2^63, about 9.223e18, because converting a larger double to a
    // 64-bit integer is undefined.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return std::nullopt;
    // nearbyint follows the thread's rounding mode, so the mode is set for this one call and then
    // put back. 2.5 gives 2 and 3.5 gives 4.
    const int oldMode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(oldMode);
    return static_cast<std::int64_t>(rounded);
}

}  // namespace

// This and the two tests below are range checks, so they depend on the order of the type codes: a
// code placed between the two ends joins the group.
bool IsIntegerFieldType(std::uint8_t code) {
    return code >= FieldTypes::ftSmallint && code <= FieldTypes::ftWord;
}
bool IsFloatFieldType(std::uint8_t code) {
    return code >= FieldTypes::ftFloat && code <= FieldTypes::ftBCD;
}
bool IsDateFieldType(std::uint8_t code) {
    return code >= FieldTypes::ftDate && code <= FieldTypes::ftDateTime;
}

// The names are translated for messages, so they are not fit for comparing types. Several codes
// share a name, and an unlisted code gets a general one.
std::string FieldTypeName(std::uint8_t code) {
    switch (code) {
        case FieldTypes::ftString: return platform::tr("Text");
        case FieldTypes::ftSmallint:
        case FieldTypes::ftInteger:
        case FieldTypes::ftWord: return platform::tr("Integer");
        case FieldTypes::ftBoolean: return platform::tr("True/False");
        case FieldTypes::ftFloat: return platform::tr("Float");
        case FieldTypes::ftCurrency: return platform::tr("Currency");
        case FieldTypes::ftBCD: return platform::tr("Binary Coded Decimal");
        case FieldTypes::ftDate: return platform::tr("Date");
        case FieldTypes::ftTime: return platform::tr("Time");
        case FieldTypes::ftDateTime: return platform::tr("DateTime");
        case FieldTypes::ftBlob: return platform::tr("Uknown Object");
        case FieldTypes::ftMemo:
        case FieldTypes::ftFmtMemo: return platform::tr("Memo");
        case FieldTypes::ftGraphic: return platform::tr("Graphic");
        default: return platform::tr("Unknown");
    }
}

// An empty value gives empty text. A date comes out as its plain day number, not as a calendar
// date, and a truth value as an untranslated word.
std::string FieldValueText(const FieldValue& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const std::string& text) const { return text; }
        std::string operator()(std::int64_t n) const { return std::to_string(n); }
        std::string operator()(double d) const { return platform::formatGeneral(d); }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(DateTimeValue dt) const { return platform::formatGeneral(dt.days); }
    };
    return std::visit(Visitor{}, value);
}

// Negative and very large indexes are reported as a size error, others from count upwards as out
// of bounds. With a count of 0 no index passes.
void CheckItemIndex(std::int64_t index, std::int64_t count) {
    if (index < 0 || index > kMaxItemIndex)
        throw ShapeModelError(platform::tr("Array size out of allowed range of 0 to 1.6 x 10^7"));
    if (index >= count) throw ShapeModelError(platform::tr("Requested item exceeds array bounds."));
}

// --- TSVOCellData ---

std::string_view TSVOCellData::Trimmed() const {
    // Cuts spaces and control characters, that is bytes up to 32, from both ends. The unsigned
    // casts matter: as signed chars, UTF-8 bytes above 127 would be negative and would be cut too.
    std::string_view t = text_;
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= 32) t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= 32) t.remove_suffix(1);
    return t;
}

// A cell of nothing but blanks counts as having no value, here and in the typed readers below.
std::optional<std::string_view> TSVOCellData::TextValue() const {
    const auto t = Trimmed();
    if (t.empty()) return std::nullopt;
    return t;
}

std::optional<std::int64_t> TSVOCellData::IntegerValue() const {
    const auto t = Trimmed();
    if (t.empty()) return std::nullopt;
    std::int32_t whole = 0;
    // Whole numbers are tried first; anything else that parses as a number is rounded, halves to
    // even, so a value of 2.5 reads as 2. The rounded path can return values beyond 32 bits.
    if (platform::tryParseInt(t, whole)) return whole;
    double number = 0;
    if (platform::tryParseFloat(t, number)) return RoundToInteger(number);
    return std::nullopt;
}

std::optional<double> TSVOCellData::FloatValue() const {
    const auto t = Trimmed();
    double number = 0;
    if (t.empty() || !platform::tryParseFloat(t, number)) return std::nullopt;
    return number;
}

std::optional<DateTimeValue> TSVOCellData::DateTime() const {
    const auto t = Trimmed();
    if (t.empty()) return std::nullopt;
    // Text that cannot be read as a date gives no value rather than an error.
    if (auto number = ParseDateTimeText(t)) return DateTimeValue{*number};
    return std::nullopt;
}

// --- TSVODataRecord ---

TSVODataRecord::TSVODataRecord(TSVORecords& store, std::uint32_t recordNumber, int index,
                               std::size_t cellCount)
    : ends_(cellCount, 0), store_(&store), recordNumber_(recordNumber), index_(index) {}

TSVOCellData TSVODataRecord::Cell(std::size_t index) const {
    CheckItemIndex(static_cast<std::int64_t>(index), static_cast<std::int64_t>(ends_.size()));
    // ends_ holds the end offset of each cell in the joined text, and a cell starts where the one
    // before it ends. Text "abcde" with ends 2, 2, 5 holds "ab", an empty cell and "cde".
    const std::uint32_t begin = index == 0 ? 0 : ends_[index - 1];
    return TSVOCellData(std::string_view(text_).substr(begin, ends_[index] - begin));
}

void TSVODataRecord::AppendEmptyCell() {
    // An end equal to the text's length makes the new last cell empty without touching the text.
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
}

void TSVODataRecord::SetCellText(std::size_t index, std::string_view text) {
    CheckItemIndex(static_cast<std::int64_t>(index), static_cast<std::int64_t>(ends_.size()));
    const std::uint32_t begin = index == 0 ? 0 : ends_[index - 1];
    const std::uint32_t oldLength = ends_[index] - begin;
    // The ends are 32-bit offsets, so the new total length must fit them. Checking before the
    // replacement leaves the record unchanged when this throws.
    if (text_.size() - oldLength + text.size() > std::numeric_limits<std::uint32_t>::max())
        throw ShapeModelError(platform::tr("Record too large."));
    text_.replace(begin, oldLength, text);
    // Signed, because the new text may be shorter. Replacing "ab" by "wxyz" in the example of ends
    // 2, 2, 5 gives a delta of 2 and ends 4, 4, 7.
    const auto delta = static_cast<std::int64_t>(text.size()) - oldLength;
    // Starts at the changed cell itself, since its own end moves along with those after it.
    for (std::size_t i = index; i < ends_.size(); ++i)
        ends_[i] = static_cast<std::uint32_t>(ends_[i] + delta);
}

// --- TSVORecords ---

TSVODataRecord& TSVORecords::Records(int index) {
    CheckItemIndex(index, Count());
    return records_[static_cast<std::size_t>(index)];
}

const TSVODataRecord& TSVORecords::Records(int index) const {
    CheckItemIndex(index, Count());
    return records_[static_cast<std::size_t>(index)];
}

void TSVORecords::SetCurrentIndex(int index) {
    // -1 means that no record is current and is accepted even when there are no records.
    if (index != -1) CheckItemIndex(index, Count());
    current_ = index;
}

TSVODataRecord* TSVORecords::Current() {
    // Having no current record is an ordinary state here, so it gives null where Records would
    // throw.
    if (current_ < 0 || current_ >= Count()) return nullptr;
    return &records_[static_cast<std::size_t>(current_)];
}

TSVODataRecord& TSVORecords::Add() {
    if (Count() > kMaxItemIndex)
        throw ShapeModelError(platform::tr("Array size out of allowed range of 0 to 1.6 x 10^7"));
    // The record starts with one empty cell per existing field, which keeps cells and fields
    // aligned. Its index is the count before the insertion.
    auto& record = records_.emplace_back(*this, nextRecordNumber_, Count(),
                                         static_cast<std::size_t>(fields_.Count()));
    ++nextRecordNumber_;
    // The new record becomes current, so values set through the fields next go into it.
    current_ = record.Index();
    return record;
}

void TSVORecords::AppendEmptyCellToAll() {
    // Needed whenever a field is added; without it the new field's index would lie past the end of
    // the older records' cells.
    for (auto& record : records_) record.AppendEmptyCell();
}

// --- TSVODataField ---

TSVODataField::TSVODataField(TSVODataFields* owner, int index)
    : owner_(owner), name_("Field " + std::to_string(index + 1)), index_(index) {}

void TSVODataField::SetFieldType(std::uint8_t code) {
    // The type is set before the width because SetWidth looks at it to decide on the text limit.
    // Width and decimals then go back to defaults before the type's own values apply, so custom
    // ones must be set after the type.
    fieldType_ = code;
    SetWidth(kDefaultFieldWidth);
    decimals_ = 0;
    if (code == FieldTypes::ftString) {
        SetWidth(owner_ ? owner_->DefaultStringWidth : kDefaultFieldWidth);
    } else if (code == FieldTypes::ftBoolean) {
        SetWidth(1);
    } else if (IsFloatFieldType(code)) {
        decimals_ = owner_ ? owner_->DefaultDecimals : kDefaultDecimals;
    } else if (IsDateFieldType(code)) {
        SetWidth(8);
    }
}

void TSVODataField::SetWidth(std::uint16_t width) {
    if (width == width_) return;
    // The limit holds for text fields; other types take the width as given.
    width_ = (fieldType_ == FieldTypes::ftString && width > kMaxTextWidth) ? kMaxTextWidth : width;
}

// Never returns normally. typeName is the expected type as shown to the user, and the exception
// carries it next to the field's name.
void TSVODataField::FailType(const std::string& typeName) const {
    // FieldTypeErrorText
    throw FieldTypeError(platform::formatText(platform::tr("Field \"%s\" not of type %s"), {name_, typeName}),
                     name_, typeName);
}

std::string TSVODataField::StoredText(const FieldValue& value) const {
    // No value and empty text both clear the cell, whatever the field's type, so they skip the
    // type checks.
    if (std::holds_alternative<std::monostate>(value)) return {};
    if (const auto* text = std::get_if<std::string>(&value); text && text->empty()) return {};

    // Dates are stored as the text of a day number. Text is parsed, and numbers are taken as day
    // numbers already; a truth value has no reading as a date and fails.
    if (IsDateFieldType(fieldType_)) {
        std::optional<double> number;
        if (const auto* text = std::get_if<std::string>(&value)) number = ParseDateTimeText(*text);
        else if (const auto* dt = std::get_if<DateTimeValue>(&value)) number = dt->days;
        else if (const auto* d = std::get_if<double>(&value)) number = *d;
        else if (const auto* n = std::get_if<std::int64_t>(&value)) number = static_cast<double>(*n);
        if (!number) FailType(FieldTypeName(fieldType_));
        return platform::formatGeneral(*number);
    }

    // For number fields parsing is just a test: the text is stored as it came, not rewritten from
    // the parsed number. Types without a check here accept any text.
    std::string text = FieldValueText(value);
    if (IsIntegerFieldType(fieldType_)) {
        std::int32_t n = 0;
        if (!platform::tryParseInt(text, n)) FailType(FieldTypeName(fieldType_));
    } else if (IsFloatFieldType(fieldType_)) {
        double d = 0;
        if (!platform::tryParseFloat(text, d)) FailType(FieldTypeName(fieldType_));
    }
    return text;
}

void TSVODataField::SetValue(const FieldValue& value) {
    // Done outside the try block, so a wrong type leaves the stored cell untouched and is not
    // turned into a storing error.
    const std::string text = StoredText(value);  // FieldTypeError reaches the caller
    try {
        if (!owner_) throw ShapeModelError(platform::tr("The field belongs to no field list."));
        TSVODataRecord* record = owner_->Records().Current();
        if (!record) throw ShapeModelError(platform::tr("No current record."));
        record->SetCellText(static_cast<std::size_t>(index_), text);
    } catch (const std::exception&) {
        const int last = owner_ ? owner_->Records().Count() - 1 : -1;
        const std::string message = platform::tr("Error storing value ") + text +
                                    platform::tr(" in record ") + std::to_string(last);
        // With a feedback object the failure is reported there and the call returns normally, so a
        // caller cannot detect it by an exception. Without one it is thrown.
        if (!owner_ || !owner_->feedback()) throw ShapeModelError(message);
        owner_->feedback()->tellError(message);
    }
}

void TSVODataField::SetAsInteger(std::int32_t value) {
    // Accepts exactly these two types. The other whole-number types are refused here although
    // SetValue would take an integer for them.
    if (fieldType_ != FieldTypes::ftString && fieldType_ != FieldTypes::ftInteger)
        FailType(platform::tr("Integer"));
    SetValue(FieldValue(static_cast<std::int64_t>(value)));
}

// --- TSVODataFields ---

TSVODataFields::TSVODataFields(TSVOShapeList* owner, platform::Feedback* feedback)
    : records_(*this), owner_(owner), feedback_(feedback) {}

TSVODataField& TSVODataFields::AddField() {
    // The count before insertion is the new field's index and also its cell position; the first
    // field has index 0 and is named "Field 1". Fields are held by pointer, so the returned
    // reference stays valid when more are added.
    auto field = std::make_unique<TSVODataField>(this, Count());
    fields_.push_back(std::move(field));
    records_.AppendEmptyCellToAll();
    return *fields_.back();
}

TSVODataField& TSVODataFields::Fields(int index) {
    CheckItemIndex(index, Count());
    return *fields_[static_cast<std::size_t>(index)];
}

const TSVODataField& TSVODataFields::Fields(int index) const {
    CheckItemIndex(index, Count());
    return *fields_[static_cast<std::size_t>(index)];
}

TSVODataField* TSVODataFields::FieldByName(std::string_view name) {
    // Field names need not be unique; the first match in field order wins, and null means there is
    // none.
    for (const auto& field : fields_)
        if (EqualsIgnoringCase(field->Name(), name)) return field.get();
    return nullptr;
}

}  // namespace brindle::shapefile
