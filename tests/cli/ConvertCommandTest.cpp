// `brindle convert` on the built tool: what it refuses rather than answer
// with a hemisphere form that hides the fault.
#include "ToolFixture.h"
#include "support/ProjWithoutGrid.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using brindle_test::CommandResult;
using brindle_test::shellQuote;

// brindle convert with the build's add-in folder and no registry of the user's.
CommandResult convert(const std::string& arguments, const std::string& environment = {}) {
    return brindle_test::runBrindle("convert --addin-path " BRINDLE_ADDIN_DIR " " + arguments, environment);
}

TEST(ConvertCommandTest, APointOutsideTheGlobeIsRefusedWithTheReason) {
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"1e308 1e308", "Error: The latitude 1e308 lies outside -90 to 90 degrees.\n"},
        {"90.5 9", "Error: The latitude 90.5 lies outside -90 to 90 degrees.\n"},
        {"-- -91 9", "Error: The latitude -91 lies outside -90 to 90 degrees.\n"},
        {"52 180.001", "Error: The longitude 180.001 lies outside -180 to 180 degrees.\n"},
        {"-- 52 -1e5", "Error: The longitude -1e5 lies outside -180 to 180 degrees.\n"},
        // Beyond what a double holds: not a number at all.
        {"1e400 9", "Error: '1e400' is not a number with a decimal point\n"},
    };
    for (const auto& c : cases) {
        const CommandResult refused = convert(std::string("--system QQQ ") + c.arguments);
        EXPECT_EQ(refused.status, 1) << c.arguments;
        EXPECT_EQ(refused.output, c.message) << c.arguments;
    }
    // The edges themselves are points; they lie beyond the grid.
    const CommandResult edges = convert("--system QQQ -- -90 -180");
    EXPECT_EQ(edges.status, 0) << edges.output;
    EXPECT_EQ(edges.output, "LTLN: 90S, 180W\n");
}

// "LAT LONG" lines given to convert on standard input.
std::string fromLines(const brindle_test::ScratchFolder& folder, const std::string& lines) {
    folder.write("points.txt", lines);
    return "< " + shellQuote((folder / "points.txt").string());
}

TEST(ConvertCommandTest, AStreamStopsAtTheFirstPointOutsideTheGlobe) {
    const brindle_test::ScratchFolder folder;
    const CommandResult refused = convert("--system QQQ " + fromLines(folder, "52.03 9.07\n52 1000\n52.03 9.07\n"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, "3920324\nError: line 2: The longitude 1000 lies outside -180 to 180 degrees.\n");
}

// Without the grid every point would come back in the hemisphere form, as if
// it lay beyond the MTB grid.
TEST(ConvertCommandTest, WithoutTheBeta2007GridConvertFailsAndSaysWhatToInstall) {
    const brindle_test::ProjWithoutGrid proj;
    const std::string message =
        "The transformation grid BETA2007.gsb is missing: install the package proj-data.\n";
    const CommandResult one = convert("--system QQQ 52.03 9.07", proj.environment());
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(one.output, "Error: " + message);
    const brindle_test::ScratchFolder folder;
    const CommandResult stream = convert("--system QYX " + fromLines(folder, "52.03 9.07\n"), proj.environment());
    EXPECT_EQ(stream.status, 1);
    EXPECT_EQ(stream.output, "Error: line 1: " + message);
    // A system that does not go through DHDN still converts.
    const CommandResult utm = convert("--system UTM32 52.03 9.07", proj.environment());
    EXPECT_EQ(utm.status, 0) << utm.output;
}

}  // namespace
