// Geodesic distances on GRS80 against PROJ's geod, which solves the inverse
// problem by Karney's method, and the half diagonal a square's uncertainty is.
#include "spatial/GeodesicDistance.h"

#include "support/GeodDistance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace brindle::spatial {
namespace {

// geod's distance in metres between two points.
double geodDistance(const LongLat& from, const LongLat& to) {
    return brindle_test::geodMetres(from.X, from.Y, to.X, to.Y);
}

TEST(GeodesicDistance, MatchesGeodWithinAMillimetreFromSquaresToAcrossGermany) {
    struct Case {
        const char* what;
        LongLat from;
        LongLat to;
    };
    const Case cases[] = {
        {"a sheet's diagonal in the north", {10.332059668867808, 53.59844610841001}, {10.498700172249732, 53.698434749948}},
        {"a minute field's diagonal in the south", {10.0, 47.5}, {10.0 + 1.0 / 60, 47.5 + 1.0 / 60}},
        {"along a parallel", {6.0, 51.0}, {6.2, 51.0}},
        {"along a meridian", {9.0, 50.0}, {9.0, 50.1}},
        {"westward and south", {13.4, 52.5}, {6.9, 50.9}},
        {"from Flensburg to Oberstdorf", {9.44, 54.78}, {10.28, 47.41}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(GeodesicDistance(c.from, c.to), geodDistance(c.from, c.to), 1e-3);
        EXPECT_NEAR(GeodesicDistance(c.from, c.to), GeodesicDistance(c.to, c.from), 1e-6);
    }
    EXPECT_EQ(GeodesicDistance({9, 50}, {9, 50}), 0);
}

TEST(GeodesicDistance, HalfTheLongerDiagonalIsRoundedUpToWholeMetres) {
    // A trapezoid whose diagonals differ: the circle must hold every corner.
    const std::vector<LongLat> corners{{10.0, 50.0}, {10.2, 50.0}, {10.21, 50.1}, {10.0, 50.1}, {10.0, 50.0}};
    const double longer = std::max(geodDistance(corners[0], corners[2]), geodDistance(corners[1], corners[3]));
    EXPECT_EQ(HalfDiagonalMetres(corners), static_cast<long>(std::ceil(longer / 2)));
    EXPECT_GT(HalfDiagonalMetres(corners), longer / 2);
    EXPECT_THROW(HalfDiagonalMetres({{10, 50}, {10.1, 50}, {10.1, 50.1}}), std::invalid_argument);
}

}  // namespace
}  // namespace brindle::spatial
