/*
 * Checks a BSTR wrapper from both sides: UTF-8 goes in and must come back unchanged, malformed
 * input turns into U+FFFD, and a string's ownership passes between wrappers and raw pointers.
 */
#include "platform/com/Bstr.h"

#include <gtest/gtest.h>

using namespace brindle::platform::com;

TEST(Bstr, CarriesUtf8TextAsUtf16WithItsLength) {
    struct Case {
        const char* utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"", u""},
        {"Brindle", u"Brindle"},
        {"Straße – Köln", u"Straße – Köln"},
        {"\xF0\x9F\x8C\xBF leaf", u"\U0001F33F leaf"},  // outside the basic plane: a surrogate pair
    };
    for (const Case& c : cases) {
        const Bstr text(c.utf8);
        ASSERT_NE(text.get(), nullptr) << c.utf8;
        // The length counts UTF-16 code units, not characters or bytes: the leaf case has 2 for
        // the surrogate pair and 5 for " leaf", so 7.
        EXPECT_EQ(SysStringLen(text.get()), c.utf16.size()) << c.utf8;
        EXPECT_EQ(std::u16string(text.get()), c.utf16) << c.utf8;
        EXPECT_EQ(text.utf8(), c.utf8);
    }
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(toUtf8(nullptr), "");
}

TEST(Bstr, MalformedSequencesBecomeReplacementCharacters) {
    EXPECT_EQ(utf8ToUtf16("a\xC3"), u"a\uFFFD");           // cut short
    // Both bytes together give one U+FFFD, as do the three bytes of the surrogate below.
    EXPECT_EQ(utf8ToUtf16("\xC0\xAF"), u"\uFFFD");          // overlong
    EXPECT_EQ(utf8ToUtf16("\xED\xA0\x80x"), u"\uFFFDx");    // a surrogate written in UTF-8
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, u'\xD800') + u"b"), "\xEF\xBF\xBD" "b");  // unpaired
}

TEST(Bstr, AnOutParameterIsFilledByTheCalleeAndOwnedByTheCaller) {
    // detach() takes the string from the temporary, whose destructor would otherwise free what the
    // caller receives.
    const auto callee = [](BSTR* out) { *out = Bstr("answer").detach(); };
    Bstr held("old");
    callee(held.put());
    EXPECT_EQ(held.utf8(), "answer");
    Bstr moved = std::move(held);
    EXPECT_EQ(held.get(), nullptr);
    EXPECT_EQ(moved.utf8(), "answer");
    // Embedded zero characters count in the length.
    const BSTR zeros = SysAllocStringLen(u"a\0b", 3);
    EXPECT_EQ(SysStringLen(zeros), 3u);
    SysFreeString(zeros);
}
