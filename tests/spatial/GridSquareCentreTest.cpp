/*
 * Checks the way from an MTB sheet reference to the centre of its square, on to output coordinates
 * as regional text, and the range check for typed sheets. GridSquareCentre reads a reference under
 * a given notation and yields X as longitude and Y as latitude in degrees; CentreToOutputLatLong
 * hands such a pair to a geodetic library. That library is a FakeGeodetic here, so a test sets its
 * result or failure beforehand and can inspect the calls afterwards. The last test closes the
 * circle from a point to its reference and back to a centre.
 */
#include "spatial/GridSquareCentre.h"

#include "SpatialTestSupport.h"
#include "platform/Regional.h"
#include "platform/RecordingFeedback.h"
#include "spatial/GeodeticFailure.h"
#include "spatial/GridSquareOutline.h"
#include "spatial/GridloreException.h"
#include "spatial/SpatialSystem.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>

using namespace brindle::spatial;
using namespace brindle::spatial::test;
using brindle::platform::ConversionError;

TEST(GridSquareCentre, GivesTheCentreOfSheetsQuadrantsAndMinuteCells) {
    // In minute notation a quadrant, 5 by 3 minutes, is cut into one-minute cells: rows A to C
    // from the north, columns 1 to 5 from the west. 39203B5 lies 4.5 minutes east of 9, which is
    // 9.075, and 1.5 minutes south of 52.05, which is 52.025.
    const struct {
        const char* reference;
        GridNotation notation;
        double x, y;
    } cases[] = {
        {"3920", GridNotation::Quadrant, 9.083333333333334, 52.05},
        {"39203", GridNotation::Quadrant, 9.041666666666666, 52.025},
        {"3920323", GridNotation::Quadrant, 9.052083333333332, 52.03125},
        {"3920324", GridNotation::Quadrant, 9.072916666666666, 52.03125},
        {"39203B5", GridNotation::Minute, 9.075, 52.025},
        {"39203", GridNotation::Minute, 9.041666666666666, 52.025},
        {"39203B", GridNotation::Minute, 9.041666666666666, 52.025},  // six characters: the quadrant
        {"39201A1", GridNotation::Minute, 9.0 + 1.0 / 120, 52.1 - 1.0 / 120},
        {"39204C5", GridNotation::Minute, 9.0 + 1.0 / 6 - 1.0 / 120, 52.0 + 1.0 / 120},
        {"0901", GridNotation::Quadrant, 35.0 / 6.0 + 1.0 / 12, 55.05},
        {"39202", GridNotation::Quadrant, 9.125, 52.075},
    };
    for (const auto& c : cases) {
        const GridCentre centre = GridSquareCentre(c.reference, c.notation);
        // Some expected values are written as sums of fractions, so the comparison allows the last
        // few bits to differ.
        EXPECT_DOUBLE_EQ(centre.X, c.x) << c.reference;
        EXPECT_DOUBLE_EQ(centre.Y, c.y) << c.reference;
    }
    EXPECT_EQ(NotationOfSystem("QQQ"), GridNotation::Quadrant);
    EXPECT_EQ(NotationOfSystem("QYX"), GridNotation::Minute);
}

TEST(GridSquareCentre, RejectsReferencesThatNameNoSquare) {
    // Positions in the messages count from 1. The same text can be right in one notation and wrong
    // in the other: 39203B5 names a cell in minute notation, but as quadrants its sixth character
    // is not a digit. A digit outside 1 to 4, as in 392030, gets a different message from a
    // letter.
    const struct {
        const char* reference;
        GridNotation notation;
        const char* message;
    } cases[] = {
        {"392", GridNotation::Quadrant, "'392' is not a valid MTB grid reference: it needs at least the four digits of a sheet"},
        {"39x0", GridNotation::Quadrant, "'39x0' is not a valid MTB grid reference: character 3 must be a digit"},
        {"39205", GridNotation::Quadrant, "'39205' is not a valid MTB grid reference: character 5 must be a quadrant digit from 1 to 4"},
        {"392030", GridNotation::Quadrant, "'392030' is not a valid MTB grid reference: character 6 must be a quadrant digit from 1 to 4"},
        {"39203b5", GridNotation::Minute, "'39203b5' is not a valid MTB grid reference: character 6 must be the row letter A, B or C"},
        {"39203D5", GridNotation::Minute, "'39203D5' is not a valid MTB grid reference: character 6 must be the row letter A, B or C"},
        {"39203B6", GridNotation::Minute, "'39203B6' is not a valid MTB grid reference: character 7 must be a column digit from 1 to 5"},
        {"39203B5", GridNotation::Quadrant, "'39203B5' is not a valid MTB grid reference: character 6 must be a digit"},
    };
    for (const auto& c : cases) {
        try {
            GridSquareCentre(c.reference, c.notation);
            ADD_FAILURE() << c.reference;
        } catch (const ConversionError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(CentreToOutputLatLong, TransformsFromDhdnToEtrs89AndWritesRegionalNumbers) {
    FakeGeodetic library;
    // The fake returns this pair whatever it is given, x before y, so the test also shows that x
    // becomes Long and y becomes Lat.
    library.fixedResult = {{9.0715, 52.03125}};
    {
        // The block confines the decimal comma to this conversion; the one at the end of the test
        // expects a decimal point.
        RegionalScope comma(',', ';');
        const TLatLong centre = CentreToOutputLatLong(library, 9.072916666666666, 52.03125);
        EXPECT_EQ(centre.Lat, "52,03125");
        EXPECT_EQ(centre.Long, "9,0715");
    }
    // This has to stop the test on failure, because the lines below index the first call. The
    // coordinates must arrive unrounded and in x, y order.
    ASSERT_EQ(library.calls.size(), 1u);
    EXPECT_EQ(library.calls[0].sourceX, 9.072916666666666);
    EXPECT_EQ(library.calls[0].sourceY, 52.03125);
    EXPECT_EQ(library.calls[0].sourceCoordSys, 6u);
    EXPECT_EQ(library.calls[0].sourceRefSys, 17u);
    EXPECT_EQ(library.calls[0].targetCoordSys, 6u);
    EXPECT_EQ(library.calls[0].targetRefSys, 10u);
    EXPECT_EQ(library.languages, std::vector<std::uint32_t>{2});

    // A negative value with 15 significant digits must come through as text without losing any of
    // them.
    library.fixedResult = {{-3.70379012345678, 40.4167754}};
    EXPECT_EQ(CentreToOutputLatLong(library, 0, 0).Long, "-3.70379012345678");
}

// A failed transformation would otherwise put a centre of (0, 0) into the output.
TEST(CentreToOutputLatLong, AFailedTransformationIsAnErrorNotACentre) {
    FakeGeodetic library;
    // The fake reports failure with its own text, and the exception must carry that text
    // unchanged.
    library.fail = true;
    library.errorText = "reference system 17 not available";
    try {
        CentreToOutputLatLong(library, 9, 52);
        FAIL();
    } catch (const EGridloreException& error) {
        EXPECT_STREQ(error.what(), "reference system 17 not available");
    }
}

// Without the grid no centre of the run can be had: one error that says what to
// install, of a kind the run does not take for a failed point.
TEST(CentreToOutputLatLong, AMissingGridIsAnErrorThatNamesTheFileAndThePackage) {
    FakeGeodetic library;
    library.fail = true;
    // Error number 9 is what separates this from the ordinary failure above: the exception has its
    // own type, and its message replaces the library's text instead of repeating it.
    library.errorNumber = 9;
    library.errorText = "PROJ's own words";
    try {
        CentreToOutputLatLong(library, 9, 52);
        FAIL();
    } catch (const GeodeticDataMissing& error) {
        EXPECT_STREQ(error.what(), "The transformation grid BETA2007.gsb is missing: install the package proj-data.");
        EXPECT_EQ(error.file(), "BETA2007.gsb");
    }
    // Converting the outline of a square meets the same library failure and must report it as the
    // same type.
    EXPECT_THROW(RingToOutputLatLong(library, GridCellRing(GridSquareLatticeCell("3920", GridNotation::Quadrant), {})),
                 GeodeticDataMissing);
}

TEST(GridSquareCentre, ATypedSheetMustLieInTheSeries) {
    // 0900 and 8756 are the corners of the allowed range, rows 09 to 87 and columns 00 to 56, both
    // ends included. Only the sheet digits are judged in these examples: 0900/1 passes despite the
    // slash.
    for (const char* inside : {"0900", "8756", "3920324", "0900/1", "87001"}) EXPECT_NO_THROW(CheckSheetInSeries(inside)) << inside;
    // Row and column limits are tested apart: 0856 has a permitted column but a row one too low,
    // and 3957 a permitted row but a column one too high. Malformed sheets are reported as such,
    // before any range applies.
    const struct {
        const char* reference;
        const char* message;
    } cases[] = {
        {"0000", "'0000' is not a valid MTB grid reference: the sheet row 00 lies outside the MTB sheets, rows 09 to 87"},
        {"0856", "'0856' is not a valid MTB grid reference: the sheet row 08 lies outside the MTB sheets, rows 09 to 87"},
        {"8801", "'8801' is not a valid MTB grid reference: the sheet row 88 lies outside the MTB sheets, rows 09 to 87"},
        {"9999", "'9999' is not a valid MTB grid reference: the sheet row 99 lies outside the MTB sheets, rows 09 to 87"},
        {"3957", "'3957' is not a valid MTB grid reference: the sheet column 57 lies outside the MTB sheets, columns "
                 "00 to 56"},
        {"39x0", "'39x0' is not a valid MTB grid reference: character 3 must be a digit"},
        {"392", "'392' is not a valid MTB grid reference: it needs at least the four digits of a sheet"},
    };
    for (const auto& c : cases) {
        try {
            CheckSheetInSeries(c.reference);
            ADD_FAILURE() << c.reference;
        } catch (const ConversionError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(GridSquareCentre, APointLiesInsideTheSquareItsReferenceNames) {
    FakeGeodetic library;
    brindle::platform::RecordingFeedback ui;
    RegionalScope point('.', ',');
    pugi::xml_document document;
    document.load_string(definition("QQQ", R"(<calcmethod type="custom" name="MTBQQQ"/>)").c_str());
    TSpatialSystem qqq(document.document_element(), library, ui);
    // Latitude comes first here, whereas the centre below holds longitude in X.
    const std::string reference = qqq.LatLongToRef("52.03", "9.07");
    ASSERT_EQ(reference, "3920324");
    const GridCentre centre = GridSquareCentre(reference, GridNotation::Quadrant);
    EXPECT_DOUBLE_EQ(centre.X, 9.072916666666666);
    EXPECT_DOUBLE_EQ(centre.Y, 52.03125);
    // The limits are half the square's sides. Three quadrant digits divide the sheet by 8, giving
    // 1/48 by 0.0125 degrees and so 1/96 and 0.00625. The point is about 0.0029 and 0.00125
    // degrees away from the centre, well within both.
    EXPECT_LE(std::abs(centre.X - 9.07), 1.0 / 96);
    EXPECT_LE(std::abs(centre.Y - 52.03), 0.00625);
}
