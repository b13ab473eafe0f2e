// BSTR: the length-prefixed UTF-16 text the interfaces carry. An out-parameter
// BSTR is allocated by the callee and freed by the caller with SysFreeString;
// an in-parameter stays the caller's. A null BSTR is the empty text. Bstr owns
// one and converts to and from the program's UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brindle::platform::com {

using OLECHAR = char16_t;
using BSTR = OLECHAR*;

// A copy of text, zero-terminated, with its length in front. Throws std::bad_alloc.
BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t length);
// Null is allowed.
void SysFreeString(BSTR text) noexcept;
// Characters, without the terminating zero; 0 for null.
std::uint32_t SysStringLen(BSTR text) noexcept;

// UTF-8 and UTF-16 both ways; malformed sequences become U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

// The UTF-8 text of a BSTR someone else owns.
std::string toUtf8(BSTR text);

class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::string_view utf8);
    ~Bstr() { SysFreeString(text_); }
    Bstr(Bstr&& other) noexcept : text_(other.detach()) {}
    Bstr& operator=(Bstr&& other) noexcept;
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;

    // Null while empty-handed.
    BSTR get() const { return text_; }
    // For an out-parameter: frees what is held and gives the place to fill.
    BSTR* put();
    // Hands the text over, e.g. into a caller's out-parameter.
    BSTR detach() noexcept;
    std::string utf8() const { return toUtf8(text_); }

private:
    BSTR text_ = nullptr;
};

}  // namespace brindle::platform::com
