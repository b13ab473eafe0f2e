// The Region page's checks.
#include "run/Validation.h"

#include "platform/Regional.h"
#include "preparation/RunOptions.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace brindle::run {
bool IsInteger(const std::string& text) {
    std::int32_t value = 0;
    if (platform::tryParseInt(text, value)) return true;
    // The platform conversion knows "$" and "0x"; a bare "x" also marks hexadecimal.
    std::size_t start = text.find_first_not_of(" \t");
    // Empty text and text of blanks alone end here as no number.
    if (start == std::string::npos) return false;
    std::string rest = text.substr(start);
    std::string sign;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        sign = rest.substr(0, 1);
        rest.erase(0, 1);
    }
    // At least one character must follow the "x", so a lone "x" is refused.
    if (rest.size() < 2 || (rest[0] != 'x' && rest[0] != 'X')) return false;
    // The sign goes back in front of the "$": "-x1F" is tried as "-$1F".
    return platform::tryParseInt(sign + "$" + rest.substr(1), value);
}

bool IsValidMtbList(const std::string& text) {
    try {
        // The result is dropped, as only a ConversionError counts as a refusal; an exception of
        // another type passes on to the caller.
        preparation::RegionSheets(text);
        return true;
    } catch (const platform::ConversionError&) {
        return false;
    }
}

}  // namespace brindle::run
