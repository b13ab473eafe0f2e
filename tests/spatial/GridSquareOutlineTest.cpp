// Grid-square outlines: the cell a reference names, its ring in the graticule,
// and the ring carried through a scripted geodetic library.
#include "spatial/GridSquareOutline.h"

#include "SpatialTestSupport.h"
#include "spatial/GridloreException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <set>

using namespace brindle::spatial;
using namespace brindle::spatial::test;

namespace {

// Longitude goes first, as in the X and Y of the points. Pairs compare with plain ==, so a test
// built on this helper demands the very same doubles, not near ones.
std::vector<std::pair<double, double>> pairs(const std::vector<LongLat>& ring) {
    std::vector<std::pair<double, double>> result;
    for (const LongLat& p : ring) result.emplace_back(p.X, p.Y);
    return result;
}

}  // namespace

// Rows count southwards and columns eastwards. Sheet 3920 starts at 35/6 + 19/6 = 9 degrees east,
// and its row lies 30 rows of 0.1 below row 09, so its south edge is 55.0 - 3.0 = 52.0. In 3920324
// the digits halve the sheet three times: 3 keeps the south-west corner, 2 moves it to 52.025 and
// 9 + 1/24, and 4 adds 1/48 eastwards, which gives 9.0625.
TEST(GridSquareCell, GivesTheEdgesOfSheetsQuadrantsAndMinuteCells) {
    const struct {
        const char* reference;
        GridNotation notation;
        // Fields in order: south, west, height, width, in degrees. In 39203B5 the letter counts
        // three minute rows from the north, so B starts one minute above the quadrant's south
        // edge; the 5 counts columns from the west and starts four minutes in.
        GridCell cell;
    } cases[] = {
        {"3920", GridNotation::Quadrant, {52.0, 9.0, 0.1, 1.0 / 6}},
        {"39203", GridNotation::Quadrant, {52.0, 9.0, 0.05, 1.0 / 12}},
        {"3920324", GridNotation::Quadrant, {52.025, 9.0625, 0.0125, 1.0 / 48}},
        {"39203B5", GridNotation::Minute, {52.0 + 1.0 / 60, 9.0 + 4.0 / 60, 1.0 / 60, 1.0 / 60}},
        {"0901", GridNotation::Quadrant, {55.0, 35.0 / 6, 0.1, 1.0 / 6}},
    };
    for (const auto& c : cases) {
        const GridCell cell = GridSquareCell(c.reference, c.notation);
        // The expected edges are built from fractions in another order than the code under test
        // may use, so a few units in the last place are allowed here. The exact corners are
        // checked on the rings instead.
        EXPECT_DOUBLE_EQ(cell.south, c.cell.south) << c.reference;
        EXPECT_DOUBLE_EQ(cell.west, c.cell.west) << c.reference;
        EXPECT_DOUBLE_EQ(cell.height, c.cell.height) << c.reference;
        EXPECT_DOUBLE_EQ(cell.width, c.cell.width) << c.reference;
    }
    EXPECT_THROW(GridSquareCell("39X0", GridNotation::Quadrant), brindle::platform::ConversionError);
}

// 52 degrees north, 9 east, half a degree high and one wide, in lattice steps.
constexpr LatticeCell kHalfByOne{52 * 1920, 9 * 1920, 960, 1920};

TEST(GridCellRing, RunsCounterClockwiseFromTheSouthWestCornerAndCloses) {
    const LatticeCell cell = kHalfByOne;
    // The first spacing is the latitude step and the second the longitude step: 480 / 1920 = 0.25
    // degrees and 960 / 1920 = 0.5 degrees. Both cut their edges in two, so the ring has eight
    // distinct points and the first one again.
    EXPECT_EQ(pairs(GridCellRing(cell, {480, 960})), (std::vector<std::pair<double, double>>{
                                                 {9.0, 52.0}, {9.5, 52.0},    // south edge, eastwards
                                                 {10.0, 52.0}, {10.0, 52.25},  // east edge, northwards
                                                 {10.0, 52.5}, {9.5, 52.5},    // north edge, westwards
                                                 {9.0, 52.5}, {9.0, 52.25},    // west edge, southwards
                                                 {9.0, 52.0}}));
    // With an empty spacing no points are put between the corners: four corners and the closing
    // point.
    EXPECT_EQ(pairs(GridCellRing(cell, {})), (std::vector<std::pair<double, double>>{
                                                 {9.0, 52.0}, {10.0, 52.0}, {10.0, 52.5}, {9.0, 52.5}, {9.0, 52.0}}));
}

// A step is 1/1920 degree, which divides both notations evenly: a third-level quadrant is 24 steps
// high and 40 wide, a minute is 32 steps, a sheet 192 by 320. Edges can therefore be held as whole
// numbers, and neighbours agree on them without rounding.
TEST(GridSquareLatticeCell, IsTheCellOfTheReferenceInWholeStepsOfTheLattice) {
    for (const auto& [reference, notation] : {std::pair{"3920", GridNotation::Quadrant},
                                              {"39203", GridNotation::Quadrant},
                                              {"3920324", GridNotation::Quadrant},
                                              {"39203B5", GridNotation::Minute},
                                              {"0901", GridNotation::Quadrant},
                                              {"8756441", GridNotation::Quadrant}}) {
        const GridCell degrees = GridSquareCell(reference, notation);
        const LatticeCell steps = GridSquareLatticeCell(reference, notation);
        // The divisor is a floating-point number so that a fraction of a degree survives: 99888 /
        // 1920.0 is 52.025, where a whole-number division would give 52.
        EXPECT_DOUBLE_EQ(steps.south / 1920.0, degrees.south) << reference;
        EXPECT_DOUBLE_EQ(steps.west / 1920.0, degrees.west) << reference;
        EXPECT_DOUBLE_EQ(steps.height / 1920.0, degrees.height) << reference;
        EXPECT_DOUBLE_EQ(steps.width / 1920.0, degrees.width) << reference;
    }
}

// The corners are the cell's edges rounded once, to the last bit.
TEST(GridCellRing, PutsTheCornersOnTheDegreesNearestTheCellsEdges) {
    const LatticeCell cell = GridSquareLatticeCell("3920324", GridNotation::Quadrant);
    const std::vector<LongLat> ring = GridCellRing(cell, OutlineSpacingOf(cell));
    ASSERT_EQ(ring.size(), 4u * kOutlineSegmentsPerEdge + 1);
    const double west = 9.0625, east = 9.0625 + 1.0 / 48, south = 52.025, north = 52.0375;
    const std::vector<std::pair<double, double>> corners{
        {west, south}, {east, south}, {east, north}, {west, north}, {west, south}};
    // Corners sit at multiples of the segment count, because an edge contributes its starting
    // corner and the points before the next one. Index 4 reaches the closing point, which must
    // equal the first corner exactly.
    for (std::size_t i = 0; i < corners.size(); ++i) {
        EXPECT_EQ(ring[i * kOutlineSegmentsPerEdge].X, corners[i].first) << i;
        EXPECT_EQ(ring[i * kOutlineSegmentsPerEdge].Y, corners[i].second) << i;
    }
}

// Squares computed one by one must meet in the same numbers, or the union of
// a grid's squares has slivers and holes along their edges. Each case: a
// square and its neighbours to the east or to the north, across sheet,
// quadrant and minute-field edges, and a larger square beside smaller ones.
TEST(GridCellRing, NeighboursShareTheSamePointsAlongTheirCommonEdge) {
    struct Neighbours {
        const char* square;
        std::vector<const char*> along;  // the squares along its east or north edge
        GridNotation notation;
        bool east;  // else north
    };
    // The listed neighbours must cover the whole common edge, since their points are pooled and
    // compared with the larger square's. The east edge of 3920, for example, is the west edge of
    // quadrants 1 and 3 of sheet 3921, so both are named; leaving one out would leave half the
    // edge unmatched.
    const Neighbours cases[] = {
        {"3920", {"3921"}, GridNotation::Quadrant, true},
        {"3920", {"3820"}, GridNotation::Quadrant, false},
        {"39201", {"39202"}, GridNotation::Quadrant, true},
        {"39203", {"39201"}, GridNotation::Quadrant, false},
        {"39202", {"39211"}, GridNotation::Quadrant, true},
        {"39201", {"38203"}, GridNotation::Quadrant, false},
        {"3920444", {"3921333"}, GridNotation::Quadrant, true},
        {"3920111", {"3820333"}, GridNotation::Quadrant, false},
        {"3920412", {"3920421"}, GridNotation::Quadrant, true},
        {"8756443", {"8756441"}, GridNotation::Quadrant, false},
        {"0956", {"0957"}, GridNotation::Quadrant, true},
        {"3920", {"39211", "39213"}, GridNotation::Quadrant, true},
        {"3920", {"3820333", "3820334", "3820343", "3820344", "3820433", "3820434", "3820443", "3820444"},
         GridNotation::Quadrant, false},
        {"39202C5", {"39211C1"}, GridNotation::Minute, true},
        {"39203A3", {"39201C3"}, GridNotation::Minute, false},
        {"39204B2", {"39204B3"}, GridNotation::Minute, true},
        {"39204B2", {"39204A2"}, GridNotation::Minute, false},
        {"39202", {"39211A1", "39211B1", "39211C1"}, GridNotation::Minute, true},
    };
    using Bits = std::pair<std::uint64_t, std::uint64_t>;
    // Comparing bit patterns leaves no tolerance at all: two doubles that differ in the last bit
    // count as different points.
    const auto bits = [](const LongLat& p) { return Bits{std::bit_cast<std::uint64_t>(p.X), std::bit_cast<std::uint64_t>(p.Y)}; };
    // The points of a ring on its east (west) or north (south) side.
    const auto side = [&](const std::vector<LongLat>& ring, bool east, bool far) {
        // The side is found from the ring's own extremes, not from the expected edge, so the
        // helper works for a square of whatever size.
        const auto [low, high] = std::minmax_element(ring.begin(), ring.end(), [&](const LongLat& a, const LongLat& b) {
            return east ? a.X < b.X : a.Y < b.Y;
        });
        const double edge = far ? (east ? high->X : high->Y) : (east ? low->X : low->Y);
        std::set<Bits> points;
        // The points of a straight side must carry one identical coordinate. A point that is off
        // by a single bit is not collected here and shows up as missing in the comparison. The set
        // also absorbs the closing point, which repeats the first.
        for (const LongLat& p : ring)
            if ((east ? p.X : p.Y) == edge) points.insert(bits(p));
        return points;
    };
    for (const Neighbours& c : cases) {
        // One spacing, taken from the smallest cell, serves both sides of the edge. If the squares
        // used spacings of their own, a sheet and a small quadrant would both get the same number
        // of segments on edges of different length, and their points would not coincide.
        const OutlineSpacing spacing = OutlineSpacingOf(SmallestLatticeCell(c.notation, 3));
        // The last argument picks the far side: east or north for the square itself, and the
        // opposite, near side for its neighbours below.
        const std::set<Bits> edge = side(GridCellRing(GridSquareLatticeCell(c.square, c.notation), spacing), c.east, true);
        std::set<Bits> theirs;
        for (const char* neighbour : c.along)
            theirs.merge(side(GridCellRing(GridSquareLatticeCell(neighbour, c.notation), spacing), c.east, false));
        // Equal sets mean that neither side has a point the other lacks; corners shared by two
        // neighbours have already merged into one.
        EXPECT_EQ(edge, theirs) << c.square << " and " << c.along.front();
    }
}

TEST(RingToOutputLatLong, CarriesEachPointFromDhdnToEtrs89OnceAndKeepsTheRingClosed) {
    FakeGeodetic library;
    const std::vector<LongLat> ring = GridCellRing(kHalfByOne, {});
    const std::vector<LongLat> carried = RingToOutputLatLong(library, ring);
    EXPECT_EQ(pairs(carried), pairs(ring));  // the fake library answers with the source point
    ASSERT_EQ(library.calls.size(), 4u);     // the closing point is the first one
    // The reference system goes from 17 to 10 while the coordinate system stays 6 at both ends, so
    // a point changes datum but keeps its kind of coordinates.
    for (const auto& call : library.calls) {
        EXPECT_EQ(call.sourceCoordSys, 6u);
        EXPECT_EQ(call.sourceRefSys, 17u);
        EXPECT_EQ(call.targetCoordSys, 6u);
        EXPECT_EQ(call.targetRefSys, 10u);
    }
    // The third call is the north-east corner, the third point of the ring. Its two numbers
    // differ, so a swap of longitude and latitude would be noticed.
    EXPECT_EQ(library.calls[2].sourceX, 10.0);
    EXPECT_EQ(library.calls[2].sourceY, 52.5);
    // The language is set once for the whole ring, not again for each point.
    EXPECT_EQ(library.languages, std::vector<std::uint32_t>{2});
}

// A refused point would otherwise put a corner at (0, 0).
TEST(RingToOutputLatLong, ARefusedPointIsAnErrorWithTheLibrarysTextElseOurs) {
    FakeGeodetic library;
    library.fail = true;
    // The empty text stands for a library that fails without an explanation, which is when the
    // built-in message has to step in.
    for (const std::string text : {"point not transformable", ""}) {
        library.errorText = text;
        try {
            RingToOutputLatLong(library, GridCellRing(kHalfByOne, OutlineSpacingOf(kHalfByOne)));
            // This records the failure without leaving the test, so the second text is still
            // tried.
            ADD_FAILURE() << text;
        } catch (const EGridloreException& error) {
            EXPECT_STREQ(error.what(), text.empty()
                                           ? "The geodetic library could not transform the grid-square outline into ETRS89."
                                           : text.c_str());
        }
    }
}
