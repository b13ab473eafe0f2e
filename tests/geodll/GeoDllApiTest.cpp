// The geodetic library through its C interface: results against PROJ's cs2cs,
// failures with their numbers and texts, the user system and the language.
#include "geodll/geodll.h"
#include "geodll/Cs2cs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

using brindle::geodll::test::Pair;
using brindle::geodll::test::pointsAcrossGermany;
using brindle::geodll::test::runCs2cs;

namespace {

// Copies the text into a string, so it stays valid over later library calls. A null text becomes
// "(null)", which makes a comparison fail readably where building a string from null would be
// undefined.
std::string lastErrorText() {
    const char* text = nullptr;
    geterrorcode(&text);
    return text ? text : "(null)";
}

// Reading the error does not reset it: the tests take the text and the number of one failure in
// separate calls and expect both to be there.
int32_t lastErrorCode() {
    const char* text = nullptr;
    return geterrorcode(&text);
}

// One transformation of the library and the cs2cs call that must give the same.
struct ReferenceCase {
    const char* name;
    // In the cases below, coordinate system 6 is longitude/latitude, 2 Gauss-Krueger and 3 UTM;
    // reference system 0 is WGS 84, 10 ETRS89 and 17 DHDN. The strip is the zone number, and
    // geographic systems pass 0.
    uint32_t sourceCoordSys, sourceRefSys, sourceStrip;
    uint32_t targetCoordSys, targetRefSys, targetStrip;
    const char* fromCrs;
    const char* toCrs;
    bool fromLatFirst;  // the source CRS's axis order is (Y, X)
    bool toLatFirst;
    double tolerance;   // degrees or metres
};

// Named in test output by its name alone (gtest would dump the padding bytes otherwise).
void PrintTo(const ReferenceCase& c, std::ostream* out) { *out << c.name; }

class MatchesCs2cs : public testing::TestWithParam<ReferenceCase> {};

// Works in three passes: the library projects the sample points into the source system, one cs2cs
// run transforms them all, then the library transforms each point and is compared by index. The
// library takes and gives X before Y whatever the CRS's official axis order, so values are swapped
// on the way into and out of cs2cs where the case says so.
TEST_P(MatchesCs2cs, AcrossGermanyAndOnGridBorders) {
    const ReferenceCase& c = GetParam();
    ASSERT_EQ(setlanguage(2), 1);

    // Source points: latitude/longitude, first carried into the source system by the library itself.
    std::vector<Pair> source;  // (X, Y)
    for (const Pair& latLong : pointsAcrossGermany()) {
        double x = 0, y = 0;
        // Both sides name the same reference system, so this step only projects and shifts no
        // datum. The sample latitudes and longitudes thus count as already lying on the source
        // datum, and an error in the datum shift cannot hide in the preparation.
        ASSERT_EQ(coordtrans3(latLong[1], latLong[0], 6, c.sourceRefSys, 0, &x, &y,
                              c.sourceCoordSys, c.sourceRefSys, c.sourceStrip, 0), 1)
            << lastErrorText();
        source.push_back({x, y});
    }
    std::vector<Pair> cs2csInput;
    for (const Pair& p : source)
        cs2csInput.push_back(c.fromLatFirst ? Pair{p[1], p[0]} : p);
    // Both sides start from the same source values, so a deviation in the projection step above
    // moves the input of both and is not what this comparison measures.
    const std::vector<Pair> expected = runCs2cs(c.fromCrs, c.toCrs, cs2csInput);

    for (std::size_t i = 0; i < source.size(); ++i) {
        double x = 0, y = 0;
        ASSERT_EQ(coordtrans3(source[i][0], source[i][1], c.sourceCoordSys, c.sourceRefSys,
                              c.sourceStrip, &x, &y, c.targetCoordSys, c.targetRefSys,
                              c.targetStrip, 0), 1)
            << lastErrorText();
        // EPSG:25832 gives easting first, so X is column 0; EPSG:31467 gives northing first, so X
        // is column 1.
        const double expectedX = c.toLatFirst ? expected[i][1] : expected[i][0];
        const double expectedY = c.toLatFirst ? expected[i][0] : expected[i][1];
        EXPECT_NEAR(x, expectedX, c.tolerance) << "point " << i;
        EXPECT_NEAR(y, expectedY, c.tolerance) << "point " << i;
    }
}

// The tolerances are about a micrometre or less on the ground: 1e-11 degrees of latitude is
// roughly 1.1e-6 m, and projected results must agree within 1e-7 m. The twelve decimals requested
// from cs2cs round by at most 5e-13, well below either. The closing lambda turns the case name
// into the test name, which gtest requires to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Systems, MatchesCs2cs,
    testing::Values(
        ReferenceCase{"Wgs84ToDhdn", 6, 0, 0, 6, 17, 0, "EPSG:4326", "EPSG:4314", true, true, 1e-11},
        ReferenceCase{"DhdnToEtrs89", 6, 17, 0, 6, 10, 0, "EPSG:4314", "EPSG:4258", true, true, 1e-11},
        ReferenceCase{"Wgs84ToGaussKruegerZone3", 6, 0, 0, 2, 17, 3, "EPSG:4326", "EPSG:31467", true, true, 1e-7},
        ReferenceCase{"GaussKruegerZone4ToWgs84", 2, 17, 4, 6, 0, 0, "EPSG:31468", "EPSG:4326", true, true, 1e-11},
        ReferenceCase{"Wgs84ToUtm32Etrs89", 6, 0, 0, 3, 10, 32, "EPSG:4326", "EPSG:25832", true, false, 1e-7},
        ReferenceCase{"Utm33Etrs89ToDhdn", 3, 10, 33, 6, 17, 0, "EPSG:25833", "EPSG:4314", false, true, 1e-11}),
    [](const testing::TestParamInfo<ReferenceCase>& info) { return std::string(info.param.name); });

TEST(GeoDllApi, CoordtransAgreesWithCoordtrans3AndMatchesCs2csOutsideTheGridToo) {
    // Outside Germany PROJ falls back to other DHDN operations; so must we.
    const std::vector<Pair> latLongs = {{40.5, -3.7}, {52.23, 21.01}, {48.85, 2.35}, {-33.9, 151.2}};
    const std::vector<Pair> expected = runCs2cs("EPSG:4326", "EPSG:4314", latLongs);
    for (std::size_t i = 0; i < latLongs.size(); ++i) {
        // The two pairs start with different values, so outputs left unwritten by both calls could
        // not pass as equal.
        double x = 1, y = 1, x3 = 2, y3 = 2;
        ASSERT_EQ(coordtrans(latLongs[i][1], latLongs[i][0], nullptr, 6, 0, &x, &y, nullptr, 6, 17, 0), 1);
        // Coordinate system 0 stands here for what the call above names 6, on the source and the
        // target side. The results must then be identical to the last bit, hence EXPECT_EQ further
        // down and no tolerance.
        ASSERT_EQ(coordtrans3(latLongs[i][1], latLongs[i][0], 0, 0, 0, &x3, &y3, 0, 17, 0, 0), 1);
        EXPECT_NEAR(x, expected[i][1], 1e-11);
        EXPECT_NEAR(y, expected[i][0], 1e-11);
        EXPECT_EQ(x, x3);
        EXPECT_EQ(y, y3);
    }
}

TEST(GeoDllApi, BelgianLambert72OnBelge1972MatchesCs2cs) {
    const std::vector<Pair> latLongs = {{50.85, 4.35}, {51.2, 3.2}, {49.6, 5.8}, {50.5, 6.3}};
    const std::vector<Pair> expected = runCs2cs("EPSG:4326", "EPSG:31370", latLongs);
    for (std::size_t i = 0; i < latLongs.size(); ++i) {
        double x = 0, y = 0;
        ASSERT_EQ(coordtrans(latLongs[i][1], latLongs[i][0], nullptr, 6, 0, &x, &y, nullptr, 54, 34, 0), 1)
            << lastErrorText();
        // EPSG:31370 gives easting first, so the columns are taken unswapped, unlike in the
        // latitude/longitude comparisons.
        EXPECT_NEAR(x, expected[i][0], 1e-7);
        EXPECT_NEAR(y, expected[i][1], 1e-7);
    }
}

// Gauss-Krueger zones are 3 degrees wide and centred on multiples of 3: 10.6 / 3 = 3.53 rounds to
// zone 4, and -3.7 counts as 356.3, giving 118.8 and zone 119. UTM zones are 6 degrees wide and
// counted from -180: (12.01 + 180) / 6 = 32.002 lies just inside zone 33. The automatic choice
// must equal the explicit zone exactly, as both should run the same projection.
TEST(GeoDllApi, StripZeroChoosesTheZoneOfTheLongitude) {
    struct Row { double lon; uint32_t coordSys; uint32_t zone; };
    const Row rows[] = {{9.07, 2, 3}, {13.4, 2, 4}, {10.6, 2, 4}, {-3.7, 2, 119},
                        {9.07, 3, 32}, {12.01, 3, 33}, {-3.7, 3, 30}, {179.9, 3, 60}};
    for (const Row& row : rows) {
        double autoX = 0, autoY = 0, fixedX = 1, fixedY = 1;
        ASSERT_EQ(coordtrans(row.lon, 40.0, nullptr, 6, 0, &autoX, &autoY, nullptr, row.coordSys, 0, 0), 1)
            << lastErrorText();
        ASSERT_EQ(coordtrans(row.lon, 40.0, nullptr, 6, 0, &fixedX, &fixedY, nullptr, row.coordSys, 0, row.zone), 1)
            << lastErrorText();
        EXPECT_EQ(autoX, fixedX) << row.lon << " in system " << row.coordSys;
        EXPECT_EQ(autoY, fixedY) << row.lon << " in system " << row.coordSys;
    }
}

TEST(GeoDllApi, FailuresReturnZeroClearTheTargetsAndLeaveTheirText) {
    struct Row {
        double x, y;
        uint32_t sourceCoordSys, sourceRefSys, targetCoordSys, targetRefSys, targetStrip;
        int32_t code;
        const char* text;
    };
    // Each row breaks one rule, and the number groups the causes: 1 coordinate system, 2 reference
    // system, 3 strip, 7 the coordinates themselves. A Gauss-Krueger easting carries its zone in
    // the millions, so 3500000 means zone 3 while 512345.5 has none. Strips 121 and 61 are the
    // first values past the Gauss-Krueger and UTM ranges.
    const Row rows[] = {
        {9, 52, 99, 0, 6, 17, 0, 1, "Unknown coordinate system 99."},
        {9, 52, 6, 0, 7, 17, 0, 1, "Unknown coordinate system 7."},
        {9, 52, 6, 18, 6, 17, 0, 2, "Unknown reference system 18."},
        {9, 52, 6, 0, 6, 65535, 0, 2, "Unknown reference system 65535."},
        {9, 52, 6, 0, 2, 17, 121, 3, "Strip 121 is not a Gauss-Krueger zone (1 to 120)."},
        {9, 52, 6, 0, 3, 10, 61, 3, "Strip 61 is not a UTM zone (1 to 60)."},
        {500000, 5700000, 3, 10, 6, 0, 0, 3,
         "UTM source coordinates need their zone as strip number (1 to 60)."},
        {512345.5, 5700000, 2, 17, 6, 0, 0, 3,
         "The Gauss-Krueger easting 512345.5 carries no zone number (1 to 120) in its millions."},
        {3500000, 5700000, 2, 17, 3, 10, 0, 3,
         "Strip 0 takes the zone from the longitude and needs geographic source coordinates; "
         "give the zone as strip number."},
        {std::numeric_limits<double>::quiet_NaN(), 52, 6, 0, 6, 17, 0, 7,
         "The source coordinates (nan, 52) are not numbers."},
    };
    // The language outlives a single call, and the expected texts are English.
    ASSERT_EQ(setlanguage(2), 1);
    for (const Row& row : rows) {
        // Starting from 7 shows that a failing call really writes 0 to the targets.
        double x = 7, y = 7;
        EXPECT_EQ(coordtrans(row.x, row.y, nullptr, row.sourceCoordSys, row.sourceRefSys, &x, &y,
                             nullptr, row.targetCoordSys, row.targetRefSys, row.targetStrip), 0)
            << row.text;
        EXPECT_EQ(lastErrorText(), row.text);
        EXPECT_EQ(lastErrorCode(), row.code) << row.text;
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
    }
}

TEST(GeoDllApi, APointProjCannotTransformFailsWithItsTextAndASuccessClearsIt) {
    double x = 7, y = 7;
    // Latitude 95 lies beyond the pole, but the systems are valid and the number is finite, so the
    // call gets past the argument checks and fails in the transformation, with number 6.
    EXPECT_EQ(coordtrans(9, 95, nullptr, 6, 0, &x, &y, nullptr, 6, 17, 0), 0);
    EXPECT_EQ(lastErrorCode(), 6);
    // Searching backwards from position 0 can only match at the start, so this tests a prefix and
    // leaves the reason after the colon open. The message names coordinate system 0 although the
    // call passed 6.
    EXPECT_EQ(lastErrorText().rfind("The point (9, 95) cannot be transformed from coordinate system 0, "
                                    "reference system 0 to coordinate system 0, reference system 17: ", 0),
              0u)
        << lastErrorText();
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    // The same variables and systems with a valid latitude: success must reset both number and
    // text, so that an old failure is not taken for a new one.
    EXPECT_EQ(coordtrans(9, 52, nullptr, 6, 0, &x, &y, nullptr, 6, 17, 0), 1);
    EXPECT_EQ(lastErrorCode(), 0);
    EXPECT_EQ(lastErrorText(), "");
}

// One missing address is enough to fail, whether it is Y as in the first call or X as in the
// second. The error number can also be had without asking for the text.
TEST(GeoDllApi, MissingTargetAddressesFailWithoutACrash) {
    double x = 0;
    EXPECT_EQ(coordtrans(9, 52, nullptr, 6, 0, &x, nullptr, nullptr, 6, 17, 0), 0);
    EXPECT_EQ(lastErrorText(), "No address was given for the target coordinates.");
    EXPECT_EQ(coordtrans3(9, 52, 6, 0, 0, nullptr, &x, 6, 17, 0, 0), 0);
    EXPECT_EQ(lastErrorCode(), 7);
    EXPECT_EQ(geterrorcode(nullptr), 7);
}

TEST(GeoDllApi, LanguageOneGivesGermanTextsAndAnUnknownLanguageIsRefused) {
    double x = 0, y = 0;
    ASSERT_EQ(setlanguage(1), 1);
    EXPECT_EQ(coordtrans(9, 52, nullptr, 99, 0, &x, &y, nullptr, 6, 17, 0), 0);
    EXPECT_EQ(lastErrorText(), "Unbekanntes Koordinatensystem 99.");

    // A refused language is itself a failure with a text, and that text comes in the language
    // still in force: German here, English after the switch below. The refusal therefore leaves
    // the setting unchanged.
    EXPECT_EQ(setlanguage(3), 0);
    EXPECT_EQ(lastErrorText(), "Unbekannte Sprache 3 (1 Deutsch, 2 Englisch).");
    EXPECT_EQ(lastErrorCode(), 8);

    // This also puts English back for tests that run later in the process and compare English
    // texts without choosing a language.
    ASSERT_EQ(setlanguage(2), 1);
    EXPECT_EQ(setlanguage(0), 0);
    EXPECT_EQ(lastErrorText(), "Unknown language 0 (1 German, 2 English).");
}

// Gauss-Krueger zone 3 and Belgian Lambert 72 written as user systems must
// give what the built-in systems give: that pins the meaning of every parameter.
TEST(GeoDllApi, UserSystemsReproduceTheBuiltInProjections) {
    struct Row {
        int32_t projection;
        double p[8];
        uint32_t refSys, builtInCoordSys, builtInStrip;
        double lat, lon;
    };
    // For projection 1 the values begin with central meridian, latitude of origin, scale and false
    // easting; 3500000 is the zone number 3 in the millions plus 500000. For projection 2 they are
    // longitude and latitude of origin, two standard parallels, false easting and false northing.
    // The unused places are 0.
    const Row rows[] = {
        {1, {9, 0, 1, 3500000, 0, 0, 0, 0}, 17, 2, 3, 52.03, 9.07},
        {1, {9, 0, 1, 3500000, 0, 0, 0, 0}, 17, 2, 3, 47.5, 7.6},
        {2, {4.367486666666666, 90, 51.16666723333333, 49.8333339, 150000.013, 5400088.438, 0, 0},
         34, 54, 0, 50.85, 4.35},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(setusercoordsys1(row.projection, row.p[0], row.p[1], row.p[2], row.p[3], row.p[4],
                                   row.p[5], row.p[6], row.p[7]), 1)
            << lastErrorText();
        double userX = 0, userY = 0, builtInX = 1, builtInY = 1;
        // System 1000 is the one setusercoordsys1 defines. It holds only the projection; the
        // reference system still comes with the call.
        ASSERT_EQ(coordtrans(row.lon, row.lat, nullptr, 6, 0, &userX, &userY, nullptr, 1000, row.refSys, 0), 1)
            << lastErrorText();
        ASSERT_EQ(coordtrans(row.lon, row.lat, nullptr, 6, 0, &builtInX, &builtInY, nullptr,
                             row.builtInCoordSys, row.refSys, row.builtInStrip), 1);
        EXPECT_NEAR(userX, builtInX, 1e-6);
        EXPECT_NEAR(userY, builtInY, 1e-6);
    }
}

TEST(GeoDllApi, AChangedUserSystemReplacesTheOldOne) {
    double x9 = 0, y9 = 0, x12 = 0, y12 = 0;
    ASSERT_EQ(setusercoordsys1(1, 9, 0, 1, 500000, 0, 0, 0, 0), 1);
    // Source and target share reference system 17, so no datum shift moves the point off the 9
    // degree meridian, and its easting must be the false easting itself.
    ASSERT_EQ(coordtrans(9, 52, nullptr, 6, 17, &x9, &y9, nullptr, 1000, 17, 0), 1);
    ASSERT_EQ(setusercoordsys1(1, 12, 0, 1, 500000, 0, 0, 0, 0), 1);
    ASSERT_EQ(coordtrans(9, 52, nullptr, 6, 17, &x12, &y12, nullptr, 1000, 17, 0), 1);
    // The point lies on the first central meridian and 3 degrees west of the second.
    EXPECT_NEAR(x9, 500000, 1e-6);
    // At latitude 52, 3 degrees of longitude span about 206 km, so the easting drops to roughly
    // 294000. Had the first definition stayed in use, it would still be 500000.
    EXPECT_LT(x12, 500000 - 150000);
}

TEST(GeoDllApi, InvalidUserSystemsAreRefusedAndLeaveSystem1000Undefined) {
    struct Row {
        int32_t projection;
        double p[8];
        const char* text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Parallels of 30 and -30 are refused because the cone of a conformal conic projection then
    // degenerates into a cylinder.
    const Row rows[] = {
        {3, {9, 0, 1, 0, 0, 0, 0, 0},
         "Unknown user projection 3 (1 transverse Mercator, 2 Lambert conformal conic)."},
        {0, {}, "Unknown user projection 0 (1 transverse Mercator, 2 Lambert conformal conic)."},
        {1, {9, 0, 0, 0, 0, 0, 0, 0}, "The scale factor 0 of the user system must be greater than 0."},
        {1, {9, 0, -1, 0, 0, 0, 0, 0}, "The scale factor -1 of the user system must be greater than 0."},
        {1, {9, 100, 1, 0, 0, 0, 0, 0}, "User system parameter 2 (100) lies outside -90 to 90."},
        {1, {181, 0, 1, 0, 0, 0, 0, 0}, "User system parameter 1 (181) lies outside -180 to 180."},
        {1, {9, 0, 1, 0, nan, 0, 0, 0}, "User system parameter 5 is not a number."},
        {2, {10, 0, 30, -30, 0, 0, 0, 0},
         "The standard parallels of the user system must not lie symmetric to the equator."},
        {2, {10, 0, 30, 95, 0, 0, 0, 0}, "User system parameter 4 (95) lies outside -90 to 90."},
    };
    for (const Row& row : rows) {
        // A valid definition comes first in each round, so the check on system 1000 below proves
        // that the refused call discarded it, and not merely that nothing had been defined yet.
        ASSERT_EQ(setusercoordsys1(1, 9, 0, 1, 500000, 0, 0, 0, 0), 1);
        EXPECT_EQ(setusercoordsys1(row.projection, row.p[0], row.p[1], row.p[2], row.p[3], row.p[4],
                                   row.p[5], row.p[6], row.p[7]), 0);
        EXPECT_EQ(lastErrorText(), row.text);
        EXPECT_EQ(lastErrorCode(), 5);

        double x = 7, y = 7;
        // Using the undefined system is a failure of its own: number 4 and its text replace the 5
        // left by the refused definition.
        EXPECT_EQ(coordtrans(9, 52, nullptr, 6, 0, &x, &y, nullptr, 1000, 17, 0), 0);
        EXPECT_EQ(lastErrorText(), "Coordinate system 1000 is used before setusercoordsys1 defined it.");
        EXPECT_EQ(lastErrorCode(), 4);
    }
}

}  // namespace
