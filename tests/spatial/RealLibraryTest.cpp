// The definitions on the geodetic library itself: the identity definitions,
// the DHDN datum of the shipped MTB definitions compared with PROJ, the
// fallbacks of a missing library, and the brindle convert and centre commands.
#include "spatial/GeoDll32.h"
#include "spatial/GridSquareCentre.h"
#include "spatial/GridloreException.h"
#include "spatial/SpatialSystemList.h"

#include "SpatialTestSupport.h"
#include "platform/RecordingFeedback.h"

#include <gtest/gtest.h>
#include <proj.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

using namespace brindle::spatial;
using namespace brindle::spatial::test;
using brindle::platform::RecordingFeedback;

namespace {

// The folder is fixed at build time by joining string literals, so the tests load the library of
// this build.
const char* kLibraryFolder = BRINDLE_BINARY_DIR "/lib";

// Conversions take their coordinates as text. Fifteen significant digits leave 13 decimals on a
// latitude such as 52.03, far finer than the 1e-7 degrees by which the border test stays inside a
// square.
std::string text(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

// PROJ's own transformation between two geographic systems, latitude first.
class ProjTransformation {
public:
    ProjTransformation(const char* source, const char* target) : context_(proj_context_create()) {
        // Must come before the transformation is created: with the network off PROJ cannot fetch
        // grids, and the results depend on the data installed locally.
        proj_context_set_enable_network(context_, 0);
        PJ* raw = proj_create_crs_to_crs(context_, source, target, nullptr);
        // These EPSG systems put latitude first. The normalised operation is a new object that
        // takes longitude first, so the raw one can be destroyed right after.
        operation_ = proj_normalize_for_visualization(context_, raw);  // longitude, latitude order
        proj_destroy(raw);
    }
    ~ProjTransformation() {
        // The operation belongs to the context and has to go before it.
        proj_destroy(operation_);
        proj_context_destroy(context_);
    }
    // The object owns two raw PROJ handles; a copy would destroy them a second time.
    ProjTransformation(const ProjTransformation&) = delete;
    ProjTransformation& operator=(const ProjTransformation&) = delete;

    // Null means that PROJ could not build the operation. The tests assert this before they call
    // apply.
    bool valid() const { return operation_ != nullptr; }
    // (longitude, latitude) forward or back.
    PJ_XY apply(double longitude, double latitude, PJ_DIRECTION direction = PJ_FWD) const {
        // Height and time are passed as zero, and the result keeps the horizontal part. Angles are
        // in degrees both ways, as these geographic systems define them.
        const PJ_COORD result = proj_trans(operation_, direction, proj_coord(longitude, latitude, 0, 0));
        return {result.xy.x, result.xy.y};
    }

private:
    PJ_CONTEXT* context_;
    PJ* operation_ = nullptr;
};

class RealLibraryTest : public ::testing::Test {
protected:
    // The members are built in this order and the order matters: the separators come first, and
    // the feedback must exist before the binding, which reports to it while loading. The expected
    // texts, such as 9.07, 52.03, rely on a decimal point and a list comma.
    RegionalScope point{'.', ','};
    RecordingFeedback ui;
    GeodeticBinding library{kLibraryFolder, ui};
};

}  // namespace

TEST_F(RealLibraryTest, IdentityDefinitionsGiveTheEdgeCasesOfTheGrid) {
    ASSERT_TRUE(library.loaded());
    ScratchFolder folder;
    // These definitions name reference system 0 and leave the coordinates as they are, so the
    // cases below test the grid arithmetic without a datum shift mixed in.
    folder.write("qqq.xml", definition("QQQ", R"(<calcmethod type="custom" name="MTBQQQ" refsys="0"/>)"));
    folder.write("qyx.xml", definition("QYX", R"(<calcmethod type="custom" name="MTBQYX" refsys="0"/>)"));
    folder.write("plain.xml", definition("WGS", R"(<calcmethod type="standard" coordsys="6" refsys="0"/>)"));
    const TSpatialSystemList list(folder.path(), library, ui);
    TSpatialSystem& qqq = *list.FindSystem("QQQ");
    TSpatialSystem& qyx = *list.FindSystem("QYX");

    // The arguments are latitude, longitude, but the result is X, Y, so the two numbers change
    // places. If this fails, the references below say nothing about the grid.
    EXPECT_EQ(qqq.TransformLatLong(52.03, 9.07), (CoordPair{9.07, 52.03})) << "not the identity";
    // At 52.03, 9.07 the point lies in quadrant 3 of sheet 3920, whose north edge is 52.05: 0.02
    // degrees down is 1.2 minutes, hence row 2, and 0.07 degrees east is 4.2 minutes, hence column
    // 5, giving 3920325. Points beyond the grid get the same hemisphere form from both notations,
    // with the minus sign dropped and a zero longitude written as west.
    const struct {
        const char* latitude;
        const char* longitude;
        const char* quadrant;
        const char* minute;
    } cases[] = {
        {"52.03", "9.07", "3920324", "3920325"},
        {"52.03", "9.05", "3920323", "3920324"},
        {"52.52", "13.4", "3446342", "3446325"},
        {"50.94", "6.95", "5007412", "5007413"},
        {"40.5", "-3.7", "LTLN: 40.5N, 3.7W", "LTLN: 40.5N, 3.7W"},
        {"-33.9", "0", "LTLN: 33.9S, 0W", "LTLN: 33.9S, 0W"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qqq.LatLongToRef(c.latitude, c.longitude), c.quadrant) << c.latitude << " " << c.longitude;
        EXPECT_EQ(qyx.LatLongToRef(c.latitude, c.longitude), c.minute) << c.latitude << " " << c.longitude;
    }
    // A standard definition writes the plain pair instead of a grid reference, with longitude
    // first.
    EXPECT_EQ(list.FindSystem("WGS")->LatLongToRef("52.03", "9.07"), "9.07, 52.03");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RealLibraryTest, TheShippedMtbDefinitionsGoThroughDhdnAsProjDoes) {
    const TSpatialSystemList list(BRINDLE_ADDIN_DIR, library, ui);
    TSpatialSystem* qqq = list.FindSystem("QQQ");
    ASSERT_NE(qqq, nullptr);
    const ProjTransformation toDhdn("EPSG:4326", "EPSG:4314");
    ASSERT_TRUE(toDhdn.valid());

    // The fixed seed repeats the same points on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 random(20261215);
    std::uniform_real_distribution<double> latitude(47.3, 55.0);
    std::uniform_real_distribution<double> longitude(5.9, 15.0);
    // The starting values lie outside what a real shift can be, so the first point replaces both.
    double smallestShift = 1e9;
    double largestShift = 0;
    for (int i = 0; i < 2000; ++i) {
        const double lat = latitude(random);
        const double lon = longitude(random);
        const CoordPair ours = qqq->TransformLatLong(lat, lon);
        const PJ_XY theirs = toDhdn.apply(lon, lat);
        // A billionth of a degree is about a tenth of a millimetre, so this demands the same
        // transformation parameters, not merely a similar shift.
        ASSERT_NEAR(ours.X, theirs.x, 1e-9) << lat << " " << lon;
        ASSERT_NEAR(ours.Y, theirs.y, 1e-9) << lat << " " << lon;
        const double metresPerDegree = 111320;
        // A degree of longitude shrinks with the cosine of the latitude: at 52 degrees it is about
        // 68.5 km against 111.3 km for a degree of latitude. Without the factor the eastward part
        // would be overstated.
        const double shift = std::hypot((ours.X - lon) * metresPerDegree * std::cos(lat * M_PI / 180),
                                        (ours.Y - lat) * metresPerDegree);
        smallestShift = std::min(smallestShift, shift);
        largestShift = std::max(largestShift, shift);
    }
    // The datum moves points by roughly 100 to 200 metres across Germany: more
    // than the 700 m by 1.1 km of a third-level quadrant can absorb near its borders.
    EXPECT_GT(smallestShift, 80);
    // The two bounds guard against an agreement that proves nothing: if both sides left the points
    // unmoved, the comparisons above would still pass, but the smallest shift would be zero.
    EXPECT_LT(largestShift, 250);
    RecordProperty("smallestShiftMetres", std::to_string(smallestShift));
    RecordProperty("largestShiftMetres", std::to_string(largestShift));
    std::printf("datum shift across Germany: %.0f to %.0f m\n", smallestShift, largestShift);
}

// Points a centimetre inside each corner of a square, placed on DHDN and taken
// back to WGS 84 with PROJ, must convert to that square; without the datum
// shift most of them land in a neighbour.
TEST_F(RealLibraryTest, PointsNearSquareBordersLandInTheSquareTheDhdnGraticuleNames) {
    const TSpatialSystemList shipped(BRINDLE_ADDIN_DIR, library, ui);
    ScratchFolder folder;
    folder.write("qqq.xml", definition("QQQ", R"(<calcmethod type="custom" name="MTBQQQ" refsys="0"/>)"));
    folder.write("qyx.xml", definition("QYX", R"(<calcmethod type="custom" name="MTBQYX" refsys="0"/>)"));
    // The control: the same two notations with the datum step left out, used to show that the
    // shift decides the outcome.
    const TSpatialSystemList withoutDatum(folder.path(), library, ui);
    const ProjTransformation toDhdn("EPSG:4326", "EPSG:4314");
    ASSERT_TRUE(toDhdn.valid());

    const struct {
        const char* code;
        const char* reference;
        // Half of a cell in degrees: a third-level quadrant is 0.0125 by 1/48, so 0.00625 and
        // 1/96; a minute cell is 1/60 both ways, so 1/120.
        double halfHeight, halfWidth;
    } squares[] = {
        {"QQQ", "3920324", 0.00625, 1.0 / 96},   {"QQQ", "5007412", 0.00625, 1.0 / 96},
        {"QQQ", "1049111", 0.00625, 1.0 / 96},   {"QQQ", "8444444", 0.00625, 1.0 / 96},
        {"QQQ", "3446233", 0.00625, 1.0 / 96},   {"QQQ", "6516142", 0.00625, 1.0 / 96},
        {"QYX", "39203B5", 1.0 / 120, 1.0 / 120}, {"QYX", "50074A1", 1.0 / 120, 1.0 / 120},
        {"QYX", "18262C3", 1.0 / 120, 1.0 / 120}, {"QYX", "77321B4", 1.0 / 120, 1.0 / 120},
    };
    const double inside = 1e-7;  // about a centimetre
    int corners = 0;
    int neighboursWithoutDatum = 0;
    for (const auto& square : squares) {
        TSpatialSystem& system = *shipped.FindSystem(square.code);
        const GridCentre centre = GridSquareCentre(square.reference, NotationOfSystem(square.code));
        std::string digits = square.reference;  // the minute notation's digits, as the conversion writes it
        // References are given with a row letter, but conversion writes a digit: the B of 39203B5
        // becomes 1 + 1 = 2, giving 3920325. Quadrant references already have a digit in this
        // place and stay unchanged.
        if (digits[5] >= 'A' && digits[5] <= 'C') digits[5] = static_cast<char>('1' + digits[5] - 'A');
        for (const double north : {-1.0, 1.0})
            for (const double east : {-1.0, 1.0}) {
                // The centre is still on DHDN here. For 3920324 it is 52.03125, so the two
                // latitudes tried are 52.0250001 and 52.0374999, just within the edges at 52.025
                // and 52.0375.
                const double dhdnLat = centre.Y + north * (square.halfHeight - inside);
                const double dhdnLon = centre.X + east * (square.halfWidth - inside);
                // The operation was built from WGS 84 to DHDN, so the way back is its inverse.
                // Longitude goes in first.
                const PJ_XY wgs = toDhdn.apply(dhdnLon, dhdnLat, PJ_INV);
                const std::string lat = text(wgs.y);
                const std::string lon = text(wgs.x);
                EXPECT_EQ(system.LatLongToRef(lat, lon), digits)
                    << square.reference << " corner " << north << "," << east << " at " << lat << " " << lon;
                ++corners;
                if (withoutDatum.FindSystem(square.code)->LatLongToRef(lat, lon) != digits) ++neighboursWithoutDatum;
            }
    }
    // Ten squares with four corners make 40 points, so more than 20 must come out differently
    // without the datum. Otherwise the matches above would hardly depend on the shift.
    EXPECT_GT(neighboursWithoutDatum, corners / 2);
}

TEST_F(RealLibraryTest, CentresAreGivenInEtrs89AsProjGivesThem) {
    const ProjTransformation toEtrs89("EPSG:4314", "EPSG:4258");
    ASSERT_TRUE(toEtrs89.valid());
    for (const char* reference : {"3920324", "5007412", "1049111", "8444444"}) {
        const GridCentre centre = GridSquareCentre(reference, GridNotation::Quadrant);
        const TLatLong output = CentreToOutputLatLong(library, centre.X, centre.Y);
        const PJ_XY expected = toEtrs89.apply(centre.X, centre.Y);
        // The output is text, so this tolerance also checks that enough decimals are written:
        // rounding to nine, for instance, could be off by 5e-10 and fail.
        EXPECT_NEAR(std::stod(output.Lat), expected.y, 1e-12) << reference;
        EXPECT_NEAR(std::stod(output.Long), expected.x, 1e-12) << reference;
    }
}

// The library is missing: one message on binding, one per call, and the list cannot be built.
TEST(MissingLibrary, ShowsTheFallbackMessagesAndFailsTheList) {
    // A plain test without the fixture, since the fixture would load the real library.
    RecordingFeedback ui;
    GeodeticBinding library("/nonexistent-folder", "libno-such-geodll.so", ui);
    ASSERT_FALSE(library.loaded());
    ScratchFolder folder;
    folder.write("qqq.xml", definition("QQQ", R"(<calcmethod type="custom" name="MTBQQQ"/>)"));
    // The exception is caught by hand because its text matters: it has to carry the loader's
    // reason along with the path that was tried.
    try {
        TSpatialSystemList list(folder.path(), library, ui);
        FAIL() << "a list was built without the library";
    } catch (const EGridloreException& error) {
        // Once it ended there; now with the loader's reason.
        EXPECT_STREQ(error.what(), "Failed to initialise Gridlore addin. Error:\r\n/nonexistent-folder/libno-such-geodll.so: "
                                   "cannot open shared object file: No such file or directory");
    }
    EXPECT_THROW(CentreToOutputLatLong(library, 9, 52), EGridloreException);
    // The whole list is compared, so a message too many, too few or out of order fails as well.
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Unable to load GeoDLL32.DLL",
                                                    "GeoDLL32 : Function setlanguage() not bound ",
                                                    "GeoDLL32 : Function setlanguage() not bound ",
                                                    "GeoDLL32 : Function coordtrans3() not bound "}));
}

// --- The command line ------------------------------------------------------------

namespace {

// The exit code of the command, or -1 if it did not exit normally, and its standard output and
// error in one text.
struct CommandResult {
    int status;
    std::string output;
};

// Runs brindle with the build's add-in folder; input goes to its standard input.
CommandResult runBrindle(const std::string& arguments, const std::string& input = {}) {
    ScratchFolder folder;
    const auto inputFile = folder.path() / "input.txt";
    const auto outputFile = folder.path() / "output.txt";
    folder.write("input.txt", input);
    // The registry setting names a file that this function does not write, which keeps settings of
    // the user's own out of the run. The arguments are unquoted so that the shell splits them.
    // Standard error is redirected after standard output and therefore lands in the same file.
    const std::string command = "BRINDLE_REGISTRY=" + (folder.path() / "none.reg").string() + " " BRINDLE_BINARY_DIR
                                "/bin/brindle " + arguments + " --addin-path " BRINDLE_ADDIN_DIR " < '" +
                                inputFile.string() + "' > '" + outputFile.string() + "' 2>&1";
    const int raw = std::system(command.c_str());
    std::ifstream in(outputFile);
    std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The raw value is a wait status, not the exit code, so it has to be unpacked before tests can
    // compare it with 0, 1 or 2.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, output};
}

}  // namespace

TEST(BrindleCommands, ConvertAPointOrLinesOfStandardInput) {
    EXPECT_EQ(runBrindle("convert --system QQQ 52.03 9.07").output, "3920324\n");
    // The system code is accepted in lower case, and -3.7 is read as a longitude, not as an
    // option.
    EXPECT_EQ(runBrindle("convert --system qyx 40.5 -3.7").output, "LTLN: 40.5N, 3.7W\n");
    // Blank lines give no output, and leading spaces, a tab between the numbers and a carriage
    // return at the end are tolerated.
    const CommandResult lines = runBrindle("convert --system QQQ", "52.03 9.07\n\n  50.94\t6.95\r\n52.52 13.4\n");
    EXPECT_EQ(lines.status, 0);
    EXPECT_EQ(lines.output, "3920324\n5007412\n3446342\n");
}

TEST(BrindleCommands, ConvertStopsAtALineThatIsNoPointAndAtAnUnknownSystem) {
    const CommandResult bad = runBrindle("convert --system QQQ", "52.03 9.07\n52,03 9,07\n50.94 6.95\n");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.output, "3920324\nError: line 2: '52,03' is not a number with a decimal point\n");
    const CommandResult unknown = runBrindle("convert --system MGRS 52 9");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.output, "Error: No spatial system definition in " BRINDLE_ADDIN_DIR " has the code MGRS.\n");
    // A latitude without a longitude is a mistake in the command line itself and exits with 2,
    // unlike the data errors above, which exit with 1.
    EXPECT_EQ(runBrindle("convert --system QQQ 52").status, 2);
}

TEST(BrindleCommands, TheCentreOfASquareConvertsBackIntoIt) {
    const CommandResult centre = runBrindle("centre --system QYX 39203B5");
    ASSERT_EQ(centre.status, 0) << centre.output;
    // The output of one command is the input of the other, so both must agree on order and format.
    // A centre lies half a minute from its cell's edges, far more than rounding in the text could
    // move it.
    EXPECT_EQ(runBrindle("convert --system QYX", centre.output).output, "3920325\n");
    // The fifth character must be a quadrant from 1 to 4; the message counts characters from one.
    const CommandResult bad = runBrindle("centre --system QQQ 39209");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.output,
              "Error: '39209' is not a valid MTB grid reference: character 5 must be a quadrant digit from 1 to 4\n");
}
