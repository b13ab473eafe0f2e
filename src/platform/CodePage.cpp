#include "platform/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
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
        throw std::runtime_error("The code page conversion from " + from + " to " + to +
                                 " is not available.");
    cache.emplace(key, IconvHandle(cd));
    return cd;
}

// Length of the UTF-8 sequence that starts with lead, 1 for a stray byte.
std::size_t utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Converts, replacing whatever the target cannot hold (or the source does not
// encode) by "?": a whole UTF-8 sequence when converting from UTF-8, else one byte.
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
        std::size_t skip = fromUtf8Source ? utf8SequenceLength(static_cast<unsigned char>(*in)) : 1;
        if (skip > inLeft) skip = inLeft;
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

}  // namespace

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
    return convert(utf8, "UTF-8", codePage, true);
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
