/*
 * Converts a held value to a whole number, a floating point number or text. Text is trimmed of
 * blanks before it is parsed and must be a number to its last character. A whole number that does
 * not parse is tried again as floating point, so asFloat makes the final decision on bad text.
 */
#include "db/Value.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace brindle::db {
namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    // Blank text becomes empty and is then refused as a number, whereas null gives 0.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

[[noreturn]] void notANumber(const std::string& text) {
    throw std::invalid_argument("'" + text + "' is not a number");
}

}  // namespace

std::int64_t Value::asInteger() const {
    if (isNull()) return 0;
    if (isInteger()) return std::get<std::int64_t>(data_);
    if (isFloat()) return static_cast<std::int64_t>(std::trunc(std::get<double>(data_)));
    const std::string_view text = trimmed(this->text());
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // For "12.7" the parse stops at the point, and asFloat then gives 12.7, cut to 12. Text such
    // as "abc" throws there.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        // A decimal text still has a whole part, as the server's conversion gives.
        const double asDouble = asFloat();
        return static_cast<std::int64_t>(std::trunc(asDouble));
    }
    return value;
}

double Value::asFloat() const {
    if (isNull()) return 0.0;
    if (isInteger()) return static_cast<double>(std::get<std::int64_t>(data_));
    if (isFloat()) return std::get<double>(data_);
    const std::string_view text = trimmed(this->text());
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) notANumber(this->text());
    return value;
}

std::string Value::asText() const {
    if (isNull()) return {};
    if (isText()) return text();
    // The longest std::int64_t takes 20 characters and the shortest exact form of a double at most
    // 24, so to_chars has room and its error needs no test.
    char buffer[32];
    const auto result = isInteger()
                            ? std::to_chars(buffer, buffer + sizeof buffer, std::get<std::int64_t>(data_))
                            : std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(data_));
    return std::string(buffer, result.ptr);
}

}  // namespace brindle::db
