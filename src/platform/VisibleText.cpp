// Control characters written out; see VisibleText.h.
#include "platform/VisibleText.h"

#include <cstdio>

namespace brindle::platform {

std::string visibleText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The test needs the unsigned byte: where char is signed, UTF-8 bytes from 0x80 up would
        // compare as negative and be escaped instead of copied.
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
            continue;
        }
        switch (c) {
            case '\n': shown += "\\n"; break;
            case '\r': shown += "\\r"; break;
            case '\t': shown += "\\t"; break;
            case '\0': shown += "\\0"; break;
            default: {
                // Backslash, x, two hex digits and the terminating zero fill the five bytes
                // exactly: 0x1B becomes \x1B.
                char escaped[5];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
                shown += escaped;
            }
        }
    }
    return shown;
}

}  // namespace brindle::platform
