// `brindle centre` on the built tool: a square written in any of its
// notations (as convert prints it, as a host stores it, as an output holds
// it) has one centre, and a reference that is none of them is refused.
#include "ToolFixture.h"
#include "support/ProjWithoutGrid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using brindle_test::CommandResult;
using brindle_test::shellQuote;

// brindle centre with the build's add-in folder and no registry of the user's.
CommandResult centre(const std::string& arguments, const std::string& environment = {}) {
    return brindle_test::runBrindle("centre --addin-path " BRINDLE_ADDIN_DIR " " + arguments, environment);
}

struct Square {
    const char* name;
    std::vector<const char*> notations;  // "--system ... GRIDREF", the first as the outputs write it
};

TEST(CentreCommandTest, EveryNotationOfASquareGivesTheSameCentre) {
    const std::vector<Square> squares = {
        {"sheet", {"--system QQQ 3920", "--system QYX 3920", "--system qqq 3920"}},
        // A QYX reference with its minute row but no column is its quadrant.
        {"quadrant",
         {"--system QQQ 39203", "--system QYX 39203", "--system QQQ 3920/3", "--system QYX 392032",
          "--system QYX 39203B", "--system QYX 3920/3B"}},
        {"quarter of a quadrant", {"--system QQQ 392032", "--system QQQ 3920/32"}},
        {"sixteenth of a quadrant", {"--system QQQ 3920324", "--system QQQ 3920/324", "--system Qqq 3920324"}},
        {"minute field",
         {"--system QYX 39203B5", "--system QYX 3920325", "--system qyx 3920325", "--system QYX 39203b5",
          "--system QYX 3920/325", "--system QYX 3920/3B5", "--system QYX ' 39203B5 '"}},
    };
    std::set<std::string> centres;
    for (const Square& square : squares) {
        SCOPED_TRACE(square.name);
        const CommandResult first = centre(square.notations.front());
        ASSERT_EQ(first.status, 0) << first.output;
        ASSERT_EQ(first.output.find("52.0"), 0u) << first.output;  // "LAT LONG" near 52 N, 9 E
        for (const char* notation : square.notations) {
            const CommandResult other = centre(notation);
            EXPECT_EQ(other.status, 0) << notation;
            EXPECT_EQ(other.output, first.output) << notation;
        }
        centres.insert(first.output);
    }
    EXPECT_EQ(centres.size(), squares.size()) << "each square has a centre of its own";
}

TEST(CentreCommandTest, AReferenceInNoNotationIsRefusedWithTheReason) {
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"--system QYX 39203D5",
         "Error: '39203D5' is not a valid MTB grid reference: character 6 must be the minute row, A, B or C or 1, 2 "
         "or 3\n"},
        {"--system QYX 392034",
         "Error: '392034' is not a valid MTB grid reference: character 6 must be the minute row, A, B or C or 1, 2 "
         "or 3\n"},
        {"--system QQQ 39203241", "Error: '39203241' is not a valid MTB grid reference: it has more than seven "
                                  "characters\n"},
        {"--system QYX 3920/3B9",
         "Error: '39203B9' is not a valid MTB grid reference: character 7 must be a column digit from 1 to 5\n"},
        {"--system QQQ 3920324xyz",
         "Error: '3920324xyz' is not a valid MTB grid reference: it has more than seven characters\n"},
        {"--system QQQ 39203!", "Error: '39203!' is not a valid MTB grid reference: character 6 must be a digit\n"},
        {"--system QQQ 392035",
         "Error: '392035' is not a valid MTB grid reference: character 6 must be a quadrant digit from 1 to 4\n"},
        {"--system QYX 39205B1",
         "Error: '39205B1' is not a valid MTB grid reference: character 5 must be a quadrant digit from 1 to 4\n"},
        {"--system QQQ 0000",
         "Error: '0000' is not a valid MTB grid reference: the sheet row 00 lies outside the MTB sheets, rows 09 to "
         "87\n"},
        {"--system QYX 9999",
         "Error: '9999' is not a valid MTB grid reference: the sheet row 99 lies outside the MTB sheets, rows 09 to "
         "87\n"},
        {"--system QQQ 3960/1",
         "Error: '39601' is not a valid MTB grid reference: the sheet column 60 lies outside the MTB sheets, columns "
         "00 to 56\n"},
    };
    for (const auto& c : cases) {
        const CommandResult refused = centre(c.arguments);
        EXPECT_EQ(refused.status, 1) << c.arguments;
        EXPECT_EQ(refused.output, c.message) << c.arguments;
    }
}

// Without the grid a centre would be the library's (0, 0) or a guess metres off.
TEST(CentreCommandTest, WithoutTheBeta2007GridCentreFailsAndSaysWhatToInstall) {
    const brindle_test::ProjWithoutGrid proj;
    const CommandResult failed = centre("--system QQQ 3920324", proj.environment());
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.output,
              "Error: The transformation grid BETA2007.gsb is missing: install the package proj-data.\n");
}

}  // namespace
