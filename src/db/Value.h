// One field value of the host database: null, whole number, floating point or text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace brindle::db {

class Value {
public:
    Value() = default;  // null
    Value(std::nullptr_t) {}
    Value(int v) : data_(static_cast<std::int64_t>(v)) {}
    Value(std::int64_t v) : data_(v) {}
    Value(double v) : data_(v) {}
    Value(std::string v) : data_(std::move(v)) {}
    Value(const char* v) : data_(std::string(v)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(data_); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(data_); }
    bool isFloat() const { return std::holds_alternative<double>(data_); }
    bool isText() const { return std::holds_alternative<std::string>(data_); }
    bool isNumber() const { return isInteger() || isFloat(); }

    // Conversions: null gives 0 or ""; a number as text uses "." (not the regional format).
    std::int64_t asInteger() const;
    double asFloat() const;
    std::string asText() const;
    // The text itself, for a value known to be text.
    const std::string& text() const { return std::get<std::string>(data_); }
    // Becomes this text, in the storage of the text it held, if any: a
    // cursor's field read row after row allocates only when a text outgrows it.
    void assignText(std::string_view text) {
        if (auto* held = std::get_if<std::string>(&data_))
            held->assign(text);
        else
            data_ = std::string(text);
    }

    bool operator==(const Value&) const = default;

private:
    std::variant<std::monostate, std::int64_t, double, std::string> data_;
};

}  // namespace brindle::db
