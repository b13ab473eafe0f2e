#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brindle::platform;

TEST(CodePage, ConvertsUmlautsToWindows1252AndCp850) {
    EXPECT_EQ(toAnsi("Gänseblümchen"), "G\xE4nsebl\xFC" "mchen");
    EXPECT_EQ(toOem("Gänseblümchen"), "G\x84nsebl\x81mchen");
    EXPECT_EQ(toAnsi("Straße"), "Stra\xDF" "e");
    EXPECT_EQ(fromAnsi("G\xE4nse"), "Gänse");
}

TEST(CodePage, ReplacesWhatTheCodePageLacksByQuestionMarks) {
    EXPECT_EQ(toAnsi("a\xE2\x82\xAC" "b"), "a\x80" "b");      // the euro sign is in 1252
    EXPECT_EQ(toAnsi("a\xE4\xB8\xAD" "b"), "a?b");            // a CJK character is not
    EXPECT_EQ(toOem("\xF0\x9F\x8C\xBF x"), "? x");           // nor a four-byte emoji
    EXPECT_EQ(toAnsi("a\xFF" "b"), "a?b");                    // invalid UTF-8
}

TEST(CodePage, LeavesAsciiUnchanged) {
    const std::string text = "Bellis perennis L.";
    EXPECT_EQ(toAnsi(text), text);
    EXPECT_EQ(toOem(text), text);
}

// Each ill-formed sequence gives one "?" per maximal subpart and never takes
// the byte after it, so a quote or separator that follows survives.
TEST(CodePage, IllFormedUtf8BecomesOneQuestionMarkPerMaximalSubpart) {
    const struct {
        const char* name;
        std::string utf8;
        std::string ansi;
    } cases[] = {
        {"truncated lead before a quote", "a\xC3\"b", "a?\"b"},
        {"truncated lead before a comma", "\xC3,x", "?,x"},
        {"truncated lead at the end", "ab\xC3", "ab?"},
        {"truncated three-byte sequence", "\xE2\x82" "a", "?a"},
        {"truncated four-byte sequence before a line break", "\xF0\x9F\x98\n", "?\n"},
        {"stray continuation bytes", "\x80\xBF" "a", "??a"},
        {"overlong two-byte slash", "\xC0\xAF", "??"},
        {"overlong three-byte slash", "\xE0\x80\xAF", "???"},
        {"overlong four-byte form", "\xF0\x80\x80\xAF", "????"},
        {"surrogate", "\xED\xA0\x80" "a", "???a"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"lead bytes F5 to FF", "\xF5\x80\xFF", "???"},
        {"Unicode's example of maximal subparts", "a\xF1\x80\x80\xE1\x80\xC2" "b\x80" "c\x80\xBF" "d",
         "a???b?c??d"},
        {"ill-formed before a well-formed umlaut", "\xC3\xC3\xA4", "?\xE4"},
        {"largest code point, not in the code page", "\xF4\x8F\xBF\xBF", "?"},
        {"last code point before the surrogates", "\xED\x9F\xBF", "?"},
        {"euro sign", "\xE2\x82\xAC", "\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(fromUtf8(c.utf8, "WINDOWS-1252"), c.ansi) << c.name;
}

// Text of ASCII and U+00A0 to U+00FF alone takes a short way to Windows-1252;
// it must give what the converter gives, for every such character and at the
// edges of that range. MS-ANSI is the converter's own name for the code page.
TEST(CodePage, TheLatin1ShortWayGivesWhatTheConverterGives) {
    std::vector<std::string> texts;
    for (char32_t cp = 1; cp < 0x180; ++cp) {
        std::string utf8;
        if (cp < 0x80) {
            utf8 += static_cast<char>(cp);
        } else {
            utf8 += static_cast<char>(0xC0 | (cp >> 6));
            utf8 += static_cast<char>(0x80 | (cp & 0x3F));
        }
        texts.push_back("x" + utf8 + "y");
    }
    texts.insert(texts.end(), {"G\xC3\xA4nse \xE2\x82\xAC", "\xC3", "a\xC3", "\xC2\x9F", "\xC3\xC3\xA4", "\xC3\xA4\xC3"});
    for (const auto& text : texts) EXPECT_EQ(fromUtf8(text, "WINDOWS-1252"), fromUtf8(text, "MS-ANSI")) << text;
    EXPECT_EQ(toAnsi("\xC3\x9F\xC2\xA0\xC3\xBF"), "\xDF\xA0\xFF");
}
