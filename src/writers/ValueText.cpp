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

std::string coordinateText(const db::Value& value) {
    std::string text = valueText(value);
    std::replace(text.begin(), text.end(), ',', '.');
    if (text.size() > kCoordinateTextWidth) text.resize(kCoordinateTextWidth);
    return text;
}

}  // namespace brindle::writers
