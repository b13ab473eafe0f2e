/*
 * Converts text between UTF-8 and UTF-16 and manages BSTR blocks, whose byte count sits directly
 * in front of the characters. Both conversions go one code point at a time and put U+FFFD where
 * the input is malformed, so they do not fail on bad text. Bstr builds on the free functions: text
 * is converted, copied into a block, and later freed by whoever holds the pointer then.
 */
#include "platform/com/Bstr.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace brindle::platform::com {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // The shift binds tighter than the or. U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3
        // A9.
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// One code point from text at pos, moving pos past it.
char32_t decodeUtf8(std::string_view text, std::size_t& pos) {
    // Needs pos inside text. The lead byte is consumed even when it is malformed, which keeps the
    // caller's loop moving forward.
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80) return lead;
    int more = 0;
    char32_t c = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        more = 1, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3, c = lead & 0x07, least = 0x10000;
    } else {
        return kReplacement;
    }
    for (int i = 0; i < more; ++i) {
        // The offending byte is not consumed, so it is decoded next in its own right: C3 41 yields
        // U+FFFD and then "A".
        if (pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80) return kReplacement;
        c = c << 6 | (static_cast<unsigned char>(text[pos++]) & 0x3F);
    }
    // Refuses overlong forms, values past Unicode's end and surrogates. C0 80 decodes to 0, below
    // the least value 0x80 for two bytes, and so cannot pass as a NUL.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
    return c;
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t length) {
    const std::uint32_t bytes = length * sizeof(OLECHAR);
    auto* block = static_cast<unsigned char*>(std::malloc(sizeof(std::uint32_t) + bytes + sizeof(OLECHAR)));
    if (block == nullptr) throw std::bad_alloc();
    std::memcpy(block, &bytes, sizeof bytes);
    // Callers get a pointer past the length prefix; SysFreeString and SysStringLen step back by
    // the same amount, so they accept only pointers made here.
    auto* chars = reinterpret_cast<OLECHAR*>(block + sizeof(std::uint32_t));
    // With a null text the characters stay uninitialised for the caller to fill; only the length
    // and the terminator are set.
    if (text != nullptr && length > 0) std::memcpy(chars, text, bytes);
    chars[length] = u'\0';
    return chars;
}

void SysFreeString(BSTR text) noexcept {
    if (text != nullptr) std::free(reinterpret_cast<unsigned char*>(text) - sizeof(std::uint32_t));
}

std::uint32_t SysStringLen(BSTR text) noexcept {
    if (text == nullptr) return 0;
    std::uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<unsigned char*>(text) - sizeof(std::uint32_t), sizeof bytes);
    return bytes / sizeof(OLECHAR);
}

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = decodeUtf8(text, pos);
        if (c >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600: its upper bits 0x3D give D83D, its lower ten bits
            // 0x200 give DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // A surrogate without its partner lands here; only this unit is replaced, and the next
            // is examined afresh.
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::string toUtf8(BSTR text) { return utf16ToUtf8(std::u16string_view(text ? text : u"", SysStringLen(text))); }

Bstr::Bstr(std::string_view utf8) {
    const std::u16string wide = utf8ToUtf16(utf8);
    text_ = SysAllocStringLen(wide.data(), static_cast<std::uint32_t>(wide.size()));
}

Bstr& Bstr::operator=(Bstr&& other) noexcept {
    if (this != &other) {
        SysFreeString(text_);
        text_ = other.detach();
    }
    return *this;
}

BSTR* Bstr::put() {
    // The callee overwrites the pointer without looking at it, so the old text must be freed first
    // or it would leak.
    SysFreeString(text_);
    text_ = nullptr;
    return &text_;
}

BSTR Bstr::detach() noexcept {
    BSTR text = text_;
    text_ = nullptr;
    return text;
}

}  // namespace brindle::platform::com
