// The library's working part: transformations built once per pair of systems,
// the user system's cache, and a PROJ context that never goes to the network.
#include "geodll/GeodeticEngine.h"
#include "geodll/GeodeticError.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace brindle::geodll {
namespace {

TEST(GeodeticEngine, BuildsEachTransformationOnceAndReusesIt) {
    GeodeticEngine engine;
    double x = 0, y = 0;
    // Only the coordinates change, from longitude 6 to 14.991 and latitude 47.5 to 54.493, while
    // the pair of systems stays the same, so the thousand calls must share one transformation.
    for (int i = 0; i < 1000; ++i)
        engine.transform(6 + i * 0.009, 47.5 + i * 0.007, 6, 0, 0, 6, 17, 0, x, y);
    EXPECT_EQ(engine.transformationsBuilt(), 1u);

    engine.transform(9, 52, 6, 17, 0, 6, 10, 0, x, y);
    engine.transform(9, 52, 0, 0, 0, 6, 17, 0, x, y);  // 0 and 6 are the same system
    engine.transform(9, 52, 6, 17, 0, 6, 10, 0, x, y);
    // The opposite direction is a second transformation. The call that writes the source as 0
    // finds the first one again, and the last call repeats the reverse pair, so three calls add
    // just one.
    EXPECT_EQ(engine.transformationsBuilt(), 2u);

    // Each Gauss-Krueger zone is a system of its own.
    engine.transform(9, 52, 6, 0, 0, 2, 17, 0, x, y);
    engine.transform(13, 52, 6, 0, 0, 2, 17, 0, x, y);
    engine.transform(9.2, 52, 6, 0, 0, 2, 17, 3, x, y);
    // Without a zone in the last argument, longitude 9 goes to zone 3 and 13 to zone 4. The third
    // call names zone 3 and so reuses the first one's transformation: 2 + 2 = 4.
    EXPECT_EQ(engine.transformationsBuilt(), 4u);
}

TEST(GeodeticEngine, TheSameUserSystemAgainKeepsItsTransformationAChangedOneRebuildsIt) {
    GeodeticEngine engine;
    const UserSystem zone3{1, {9, 0, 1, 3500000, 0, 0, 0, 0}};
    UserSystem moved = zone3;
    moved.parameters[0] = 12;
    double x = 0, y = 0;

    engine.defineUserSystem(zone3);
    engine.transform(9, 52, 6, 0, 0, 1000, 17, 0, x, y);
    engine.transform(9, 52, 6, 0, 0, 6, 17, 0, x, y);
    engine.defineUserSystem(zone3);  // every load of the definitions does this
    engine.transform(9, 52, 6, 0, 0, 1000, 17, 0, x, y);
    // One transformation for the user system and one for 6/17. Defining equal parameters again
    // must not discard the first, or this would be 3.
    EXPECT_EQ(engine.transformationsBuilt(), 2u);
    GeodeticEngine reference;
    double gaussKruegerX = 0, gaussKruegerY = 0;
    reference.transform(9, 52, 6, 0, 0, 2, 17, 3, gaussKruegerX, gaussKruegerY);
    EXPECT_DOUBLE_EQ(x, gaussKruegerX);
    EXPECT_DOUBLE_EQ(y, gaussKruegerY);

    engine.defineUserSystem(moved);
    engine.transform(9, 52, 6, 0, 0, 1000, 17, 0, x, y);
    EXPECT_EQ(engine.transformationsBuilt(), 3u);
    // Moving parameter 0 from 9 to 12 puts longitude 9 three degrees west of the meridian, about
    // 205 km at latitude 52, so x drops to roughly 3295000, well under the limit of 3350000.
    EXPECT_LT(x, 3500000 - 150000);
    engine.transform(9, 52, 6, 0, 0, 6, 17, 0, x, y);  // untouched by the change
    EXPECT_EQ(engine.transformationsBuilt(), 3u);
}

TEST(GeodeticEngine, FailuresCarryTheirNumber) {
    GeodeticEngine engine;
    double x = 0, y = 0;
    try {
        engine.transform(9, 52, 6, 0, 0, 1000, 17, 0, x, y);
        FAIL() << "transformed into an undefined user system";
    } catch (const GeodeticError& e) {
        EXPECT_EQ(e.code(), GEODLL_ERROR_USER_SYSTEM_UNDEFINED);
        EXPECT_STREQ(e.text(GEODLL_LANGUAGE_GERMAN),
                     "Koordinatensystem 1000 wird benutzt, bevor setusercoordsys1 es definiert hat.");
    }
}

TEST(GeodeticEngine, TheNetworkStaysOffEvenWhenTheEnvironmentAsksForIt) {
    ASSERT_EQ(setenv("PROJ_NETWORK", "ON", 1), 0);
    GeodeticEngine engine;
    // The variable is present only while the engine is constructed, and goes before the check so
    // that it does not reach other tests in this process.
    unsetenv("PROJ_NETWORK");
    EXPECT_FALSE(engine.networkEnabled());
}

}  // namespace
}  // namespace brindle::geodll
