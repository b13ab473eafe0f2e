#include "platform/I18n.h"

#include <gtest/gtest.h>

using namespace brindle::platform;

TEST(FormatText, FillsEachPlaceholderInTurn) {
    EXPECT_EQ(formatText("An error of type \"%s\" occurred in the script defining the %s system.",
                         {"TypeError", "UTM"}),
              "An error of type \"TypeError\" occurred in the script defining the UTM system.");
    EXPECT_EQ(formatText("100%% of %s", {"rows"}), "100% of rows");
    EXPECT_EQ(formatText("%s and %s", {"one"}), "one and ");
}

TEST(Translate, ReturnsTheIdWithoutCatalogue) {
    EXPECT_EQ(tr("Export complete"), "Export complete");
    EXPECT_EQ(tr(""), "");
}
