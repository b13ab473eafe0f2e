#include "platform/CodePage.h"

#include <gtest/gtest.h>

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
