/*
 * Turns database values into output text, with coordinates going through the general conversion
 * first and then being fitted to their field.
 */
#include "writers/ValueText.h"

#include "platform/Regional.h"

#include <algorithm>

namespace brindle::writers {

std::string valueText(const db::Value& value) {
    if (value.isNull()) return {};
    if (value.isText()) return value.text();
    if (value.isInteger()) return std::to_string(value.asInteger());
    return platform::formatGeneral(value.asFloat());
}

std::string_view valueText(const db::Value& value, std::string& scratch) {
    // This view is the value's own, so the value must outlive it; scratch stays untouched.
    if (value.isText()) return value.text();
    scratch = valueText(value);
    return scratch;
}

std::string coordinateText(const db::Value& value) {
    std::string text = valueText(value);
    std::replace(text.begin(), text.end(), ',', '.');
    // Cut, not rounded: "-0.123456789012345" has 18 characters and becomes "-0.1234567890123".
    if (text.size() > kCoordinateTextWidth) text.resize(kCoordinateTextWidth);
    return text;
}

std::string_view coordinateText(const db::Value& value, std::string& scratch) {
    scratch = coordinateText(value);
    return scratch;
}

}  // namespace brindle::writers
