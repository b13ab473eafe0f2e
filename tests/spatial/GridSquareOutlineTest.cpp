// Grid-square outlines: the cell a reference names, its ring in the graticule,
// and the ring carried through a scripted geodetic library.
#include "spatial/GridSquareOutline.h"

#include "SpatialTestSupport.h"
#include "spatial/GridloreException.h"

#include <gtest/gtest.h>

using namespace brindle::spatial;
using namespace brindle::spatial::test;

namespace {

std::vector<std::pair<double, double>> pairs(const std::vector<LongLat>& ring) {
    std::vector<std::pair<double, double>> result;
    for (const LongLat& p : ring) result.emplace_back(p.X, p.Y);
    return result;
}

}  // namespace

TEST(GridSquareCell, GivesTheEdgesOfSheetsQuadrantsAndMinuteCells) {
    const struct {
        const char* reference;
        GridNotation notation;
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
        EXPECT_DOUBLE_EQ(cell.south, c.cell.south) << c.reference;
        EXPECT_DOUBLE_EQ(cell.west, c.cell.west) << c.reference;
        EXPECT_DOUBLE_EQ(cell.height, c.cell.height) << c.reference;
        EXPECT_DOUBLE_EQ(cell.width, c.cell.width) << c.reference;
    }
    EXPECT_THROW(GridSquareCell("39X0", GridNotation::Quadrant), brindle::platform::ConversionError);
}

TEST(GridCellRing, RunsCounterClockwiseFromTheSouthWestCornerAndCloses) {
    const GridCell cell{52.0, 9.0, 0.5, 1.0};
    EXPECT_EQ(pairs(GridCellRing(cell, 2)), (std::vector<std::pair<double, double>>{
                                                 {9.0, 52.0}, {9.5, 52.0},    // south edge, eastwards
                                                 {10.0, 52.0}, {10.0, 52.25},  // east edge, northwards
                                                 {10.0, 52.5}, {9.5, 52.5},    // north edge, westwards
                                                 {9.0, 52.5}, {9.0, 52.25},    // west edge, southwards
                                                 {9.0, 52.0}}));
    EXPECT_EQ(pairs(GridCellRing(cell, 0)), (std::vector<std::pair<double, double>>{
                                                 {9.0, 52.0}, {10.0, 52.0}, {10.0, 52.5}, {9.0, 52.5}, {9.0, 52.0}}));
}

// The corners must be the cell's edges to the last bit, or neighbouring
// squares would not share their edges.
TEST(GridCellRing, PutsTheCornersExactlyOnTheEdgesOfTheCell) {
    const GridCell cell = GridSquareCell("3920324", GridNotation::Quadrant);
    const std::vector<LongLat> ring = GridCellRing(cell);
    ASSERT_EQ(ring.size(), 4u * kOutlineSegmentsPerEdge + 1);
    const double east = cell.west + cell.width;
    const double north = cell.south + cell.height;
    const std::vector<std::pair<double, double>> corners{
        {cell.west, cell.south}, {east, cell.south}, {east, north}, {cell.west, north}, {cell.west, cell.south}};
    for (std::size_t i = 0; i < corners.size(); ++i) {
        EXPECT_EQ(ring[i * kOutlineSegmentsPerEdge].X, corners[i].first) << i;
        EXPECT_EQ(ring[i * kOutlineSegmentsPerEdge].Y, corners[i].second) << i;
    }
}

TEST(RingToOutputLatLong, CarriesEachPointFromDhdnToEtrs89OnceAndKeepsTheRingClosed) {
    FakeGeodetic library;
    const std::vector<LongLat> ring = GridCellRing({52.0, 9.0, 0.5, 1.0}, 1);
    const std::vector<LongLat> carried = RingToOutputLatLong(library, ring);
    EXPECT_EQ(pairs(carried), pairs(ring));  // the fake library answers with the source point
    ASSERT_EQ(library.calls.size(), 4u);     // the closing point is the first one
    for (const auto& call : library.calls) {
        EXPECT_EQ(call.sourceCoordSys, 6u);
        EXPECT_EQ(call.sourceRefSys, 17u);
        EXPECT_EQ(call.targetCoordSys, 6u);
        EXPECT_EQ(call.targetRefSys, 10u);
    }
    EXPECT_EQ(library.calls[2].sourceX, 10.0);
    EXPECT_EQ(library.calls[2].sourceY, 52.5);
    EXPECT_EQ(library.languages, std::vector<std::uint32_t>{2});
}

// A refused point would otherwise put a corner at (0, 0).
TEST(RingToOutputLatLong, ARefusedPointIsAnErrorWithTheLibrarysTextElseOurs) {
    FakeGeodetic library;
    library.fail = true;
    for (const std::string text : {"point not transformable", ""}) {
        library.errorText = text;
        try {
            RingToOutputLatLong(library, GridCellRing({52.0, 9.0, 0.5, 1.0}));
            ADD_FAILURE() << text;
        } catch (const EGridloreException& error) {
            EXPECT_STREQ(error.what(), text.empty()
                                           ? "The geodetic library could not transform the grid-square outline into ETRS89."
                                           : text.c_str());
        }
    }
}
