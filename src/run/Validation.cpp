// The Region page's checks.
#include "run/Validation.h"

#include "platform/Regional.h"
#include "preparation/RunOptions.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace brindle::run {
namespace {

// A sheet number is four decimal digits: a sign or hexadecimal form (which
// IsInteger takes) names no sheet, and the region filter compares as text.
bool isSheetNumber(const std::string& piece) {
    return piece.size() == 4 &&
           std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool IsInteger(const std::string& text) {
    std::int32_t value = 0;
    if (platform::tryParseInt(text, value)) return true;
    // The platform conversion knows "$" and "0x"; a bare "x" also marks hexadecimal.
    std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return false;
    std::string rest = text.substr(start);
    std::string sign;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        sign = rest.substr(0, 1);
        rest.erase(0, 1);
    }
    if (rest.size() < 2 || (rest[0] != 'x' && rest[0] != 'X')) return false;
    return platform::tryParseInt(sign + "$" + rest.substr(1), value);
}

bool IsValidMtbList(const std::string& text) {
    const std::vector<std::string> pieces = preparation::splitMtbList(preparation::CleanMtbList(text));
    return std::all_of(pieces.begin(), pieces.end(), isSheetNumber);
}

}  // namespace brindle::run
