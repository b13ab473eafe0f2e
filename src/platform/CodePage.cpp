#include "platform/CodePage.h"

#include "platform/Error.h"
#include "platform/TextCompare.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace brindle::platform {
namespace {

std::string codePageFromEnvironment(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    return (value != nullptr && *value != '\0') ? value : fallback;
}

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

// One converter per direction and thread: iconv_open is far too slow to call per value.
iconv_t converter(const std::string& from, const std::string& to) {
    thread_local std::map<std::pair<std::string, std::string>, IconvHandle> cache;
    auto key = std::make_pair(from, to);
    auto found = cache.find(key);
    if (found != cache.end()) {
        iconv(static_cast<iconv_t>(found->second.get()), nullptr, nullptr, nullptr, nullptr);
        return static_cast<iconv_t>(found->second.get());
    }
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw platform::Error("The code page conversion from " + from + " to " + to +
                              " is not available.");
    cache.emplace(key, IconvHandle(cd));
    return cd;
}

// The length of the well-formed UTF-8 sequence at the start of text, or 0 when
// none starts there; then *subpart is the length of the maximal subpart of an
// ill-formed one (at least 1): the bytes that begin a valid sequence and stop
// short of completing it, or the single byte that begins none. The ranges are
// Unicode's table of well-formed sequences, which leaves out overlong forms,
// surrogates and values beyond U+10FFFF.
std::size_t wellFormedLength(std::string_view text, std::size_t& subpart) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    subpart = 1;
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) secondLow = 0xA0;   // below: overlong
        if (lead == 0xED) secondHigh = 0x9F;  // above: surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) secondLow = 0x90;   // below: overlong
        if (lead == 0xF4) secondHigh = 0x8F;  // above: beyond U+10FFFF
    } else {
        return 0;  // a continuation byte, C0, C1 or F5 to FF: never a lead
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char low = i == 1 ? secondLow : 0x80;
        const unsigned char high = i == 1 ? secondHigh : 0xBF;
        if (i >= text.size() || byte(i) < low || byte(i) > high) {
            subpart = i;
            return 0;
        }
    }
    return length;
}

// Converts, replacing whatever the target cannot hold (or the source does not
// encode) by "?": a whole character when converting from well-formed UTF-8,
// else one byte.
std::string convert(std::string_view text, const std::string& from, const std::string& to,
                    bool fromUtf8Source) {
    iconv_t cd = converter(from, to);
    std::string out;
    out.resize(text.size() * 4 + 4);
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            const std::size_t used = static_cast<std::size_t>(outPtr - out.data());
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        // EILSEQ or EINVAL: one unconvertible character.
        std::size_t skip = 1;
        if (fromUtf8Source) {
            std::size_t subpart = 0;
            skip = std::max<std::size_t>(1, wellFormedLength(std::string_view(in, inLeft), subpart));
        }
        in += skip;
        inLeft -= skip;
        if (outLeft < 1) {
            const std::size_t used = static_cast<std::size_t>(outPtr - out.data());
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
        }
        *outPtr++ = '?';
        --outLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(static_cast<std::size_t>(outPtr - out.data()));
    return out;
}

// Windows-1252 holds U+00A0 to U+00FF in the byte of the same value, as it
// holds ASCII. Text of those characters alone, as most German names are,
// needs no converter: its bytes, or nothing when it holds any other.
bool holdsLatin1AsIs(const std::string& codePage) {
    return equalsIgnoringCase(codePage, "WINDOWS-1252") || equalsIgnoringCase(codePage, "CP1252");
}

std::optional<std::string> latin1Bytes(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            continue;
        }
        if ((lead != 0xC2 && lead != 0xC3) || i + 1 == utf8.size()) return std::nullopt;
        const auto next = static_cast<unsigned char>(utf8[++i]);
        if (next < (lead == 0xC2 ? 0xA0 : 0x80) || next > 0xBF) return std::nullopt;
        out += static_cast<char>(((lead & 0x03) << 6) | (next & 0x3F));
    }
    return out;
}

}  // namespace

// The text with each maximal subpart of an ill-formed sequence replaced by "?",
// so that the conversion only ever meets whole characters.
std::string wellFormedUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t subpart = 0;
    while (!text.empty()) {
        const std::size_t length = wellFormedLength(text, subpart);
        if (length > 0) {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
        } else {
            out += '?';
            text.remove_prefix(subpart);
        }
    }
    return out;
}

const std::string& ansiCodePage() {
    static const std::string name = codePageFromEnvironment("BRINDLE_ANSI_CODEPAGE", "WINDOWS-1252");
    return name;
}

const std::string& oemCodePage() {
    static const std::string name = codePageFromEnvironment("BRINDLE_OEM_CODEPAGE", "CP850");
    return name;
}

std::string fromUtf8(std::string_view utf8, const std::string& codePage) {
    if (isAscii(utf8)) return std::string(utf8);
    if (holdsLatin1AsIs(codePage))
        if (auto bytes = latin1Bytes(utf8)) return std::move(*bytes);
    return convert(wellFormedUtf8(utf8), "UTF-8", codePage, true);
}

std::string toUtf8(std::string_view bytes, const std::string& codePage) {
    if (isAscii(bytes)) return std::string(bytes);
    return convert(bytes, codePage, "UTF-8", false);
}

std::string toAnsi(std::string_view utf8) { return fromUtf8(utf8, ansiCodePage()); }
std::string toOem(std::string_view utf8) { return fromUtf8(utf8, oemCodePage()); }
std::string fromAnsi(std::string_view ansi) { return toUtf8(ansi, ansiCodePage()); }
std::string fromOem(std::string_view oem) { return toUtf8(oem, oemCodePage()); }

}  // namespace brindle::platform
