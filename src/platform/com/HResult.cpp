/*
 * Turns result codes into text and failing ones into a ComError whose message includes it.
 */
#include "platform/com/HResult.h"

#include <cstdio>

namespace brindle::platform::com {

std::string formatHResult(HRESULT result) {
    char text[16];
    // %X needs the unsigned bit pattern of the signed code.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<std::uint32_t>(result));
    return text;
}

HRESULT check(HRESULT result, const char* what) {
    if (failed(result)) throw ComError(result, std::string(what) + " failed (" + formatHResult(result) + ")");
    return result;
}

}  // namespace brindle::platform::com
