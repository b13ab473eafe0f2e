// How a database value becomes the text the writers put into their files.
#pragma once

#include "db/Value.h"

#include <string>
#include <string_view>

namespace brindle::writers {

// NULL gives ""; a text is taken unchanged; a whole number gives its digits; a
// floating point number its general text (15 significant digits) with the
// decimal separator of the regional settings.
std::string valueText(const db::Value& value);
// The same text without a copy: a view of the value's own text where it is
// one, else of scratch, which holds it until scratch is used again.
std::string_view valueText(const db::Value& value, std::string& scratch);

// Latitude and longitude texts in the outputs always use "." and fit a
// 16-character field, whatever the regional settings.
inline constexpr std::size_t kCoordinateTextWidth = 16;
std::string coordinateText(const db::Value& value);
std::string_view coordinateText(const db::Value& value, std::string& scratch);

}  // namespace brindle::writers
