// Conversion of the program's UTF-8 text to and from the Windows single-byte
// code pages of the files it writes. Characters a code page lacks become "?".
#pragma once

#include <string>
#include <string_view>

namespace brindle::platform {

// Text of 7-bit characters only: the same bytes in UTF-8 and in every code page
// the program writes, so it needs no conversion.
inline bool isAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The "ANSI" and "OEM" code pages as iconv names: Windows-1252 and CP850 unless
// $BRINDLE_ANSI_CODEPAGE or $BRINDLE_OEM_CODEPAGE name others. Read once per process.
const std::string& ansiCodePage();
const std::string& oemCodePage();

std::string toAnsi(std::string_view utf8);
std::string toOem(std::string_view utf8);
std::string fromAnsi(std::string_view ansi);
std::string fromOem(std::string_view oem);

// From UTF-8 into any single-byte code page iconv knows; throws std::runtime_error
// for a code page iconv does not know. Ill-formed UTF-8 (overlong forms,
// surrogates, values beyond U+10FFFF, truncated sequences, stray continuation
// bytes) becomes one "?" per maximal subpart, as Unicode recommends; the
// character after it is always kept.
std::string fromUtf8(std::string_view utf8, const std::string& codePage);
// Text meant as UTF-8 made well-formed the same way: each maximal subpart of
// an ill-formed sequence becomes "?".
std::string wellFormedUtf8(std::string_view text);
std::string toUtf8(std::string_view bytes, const std::string& codePage);

}  // namespace brindle::platform
