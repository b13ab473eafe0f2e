/*
 * Formats numbers for messages with std::to_chars, whose longest double, 24 characters, fits the
 * buffer.
 */
#include "geodll/GeodeticError.h"

#include <charconv>

namespace brindle::geodll {

std::string formatNumber(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace brindle::geodll
