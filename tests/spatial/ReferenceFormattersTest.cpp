#include "spatial/ReferenceFormatters.h"

#include <gtest/gtest.h>

using namespace brindle::spatial;
using brindle::platform::RegionalSettings;

namespace {

const GridOrigin kMtb{35.0 / 6.0, 55.1};
const GridOrigin kIfbl{2012, 258180};

struct GridCase {
    double x, y;
    const char* expected;  // empty: beyond the grid
};

std::string orEmpty(const std::optional<std::string>& text) { return text.value_or(""); }

}  // namespace

TEST(MtbQuadrantNotation, NumbersSheetsFromTheOriginAndQuadrantsNorthWestFirst) {
    const GridCase cases[] = {
        {9.07, 52.03, "3920324"},
        {9.05, 52.03, "3920323"},
        {13.4, 52.52, "3446"},       // Berlin: sheet only
        {6.95, 50.94, "5007"},       // Cologne
        {5.84, 55.099, "0901111"},   // north-west corner of the grid's row 9, column 1
        {5.84 + 1.0 / 12, 55.099, "0901211"},  // east of the sheet's middle: quadrant 2
        {9.0 + 1.0 / 96, 52.1 - 0.01, "3920111"},
        {9.0 + 1.0 / 48 + 0.001, 52.1 - 0.0125 - 0.001, "3920114"},
        {9.0 + 1.0 / 6 - 0.001, 52.0 + 0.001, "3920444"},  // south-east at every level
        {-3.7, 40.5, ""},                   // Madrid: south of row 99, west of column 1
        {35.0 / 6.0 - 0.0001, 52.0, ""},   // just west of column 1
        {6.0, 64.0, ""},                    // north of row 1
        {35.0 / 6.0 + 99.0 / 6.0 + 0.01, 52.0, ""},  // east of column 99
        {1e300, 1e300, ""},                 // no overflow into an integer
    };
    for (const auto& c : cases) {
        const std::string got = orEmpty(FormatMtbQuadrant(c.x, c.y, kMtb));
        if (std::string(c.expected).size() == 4)
            EXPECT_EQ(got.substr(0, 4), c.expected) << c.x << " " << c.y;
        else
            EXPECT_EQ(got, c.expected) << c.x << " " << c.y;
    }
}

TEST(MtbMinuteNotation, DividesAQuadrantIntoThreeRowsAndFiveColumnsOfMinutes) {
    const GridCase cases[] = {
        {9.07, 52.03, "3920325"},
        {9.0 + 0.5 / 60, 52.1 - 0.5 / 60, "3920111"},    // first minute of the sheet
        {9.0 + 4.5 / 60, 52.1 - 2.5 / 60, "3920135"},    // last minute of quadrant 1
        {9.0 + 5.5 / 60, 52.1 - 0.5 / 60, "3920211"},    // first minute of quadrant 2
        {9.0 + 9.5 / 60, 52.1 - 5.5 / 60, "3920435"},    // last minute of the sheet
        {9.0 + 0.5 / 60, 52.1 - 3.5 / 60, "3920311"},
        {-3.7, 40.5, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(orEmpty(FormatMtbMinute(c.x, c.y, kMtb)), c.expected) << c.x << " " << c.y;
}

TEST(IfblNotation, CountsBlocksFromTheOriginAndSkipsTheLetterI) {
    const GridCase cases[] = {
        {150000, 150000, "F43522"},
        {2012.5, 258179.5, "A01111"},
        {2012, 258180, ""},                             // on the origin: cy is -1
        {2011.5, 200000, ""},                           // west of the origin
        {2012.5, 258180 - 8 * 20000 - 0.5, "J01111"},   // block row 8 is J, not I
        {2012.5, 258180 - 7 * 20000 - 0.5, "H01111"},
        {2012.5, 258180 - 24 * 20000 - 0.5, "Z01111"},  // the last block row
        {2012.5, 258180 - 25 * 20000 - 0.5, ""},        // one beyond Z
        {2012 + 9 * 32000 + 0.5, 258179.5, "A91111"},
        {2012 + 10 * 32000 + 0.5, 258179.5, ""},        // column 10
        {2012 + 3500.5, 258180 - 2500.5, "A01142"},     // 2 km quadrant 4, then 1 km quadrant 2
        {2012 + 3500.5, 258180 - 3500.5, "A01144"},
    };
    for (const auto& c : cases) EXPECT_EQ(orEmpty(FormatIfbl(c.x, c.y, kIfbl)), c.expected) << c.x << " " << c.y;
}

TEST(PlainPair, WritesTwoDecimalsWithTheRegionalSeparators) {
    EXPECT_EQ(FormatPlainPair(3456789.12345, 5678901.5, RegionalSettings{'.', ','}), "3456789.12, 5678901.50");
    EXPECT_EQ(FormatPlainPair(3456789.12345, -5678901.5, RegionalSettings{',', ';'}), "3456789,12; -5678901,50");
}

TEST(HemisphereForm, KeepsPositiveTextsAndNegatesTheOthers) {
    const RegionalSettings point{'.', ','};
    const RegionalSettings comma{',', ';'};
    EXPECT_EQ(HemisphereForm("40.5", 40.5, "-3.7", -3.7, point), "LTLN: 40.5N, 3.7W");
    EXPECT_EQ(HemisphereForm("0", 0, "0.0", 0, point), "LTLN: 0S, 0W");
    EXPECT_EQ(HemisphereForm("-12,25", -12.25, "130,50", 130.5, comma), "LTLN: 12,25S; 130,50E");
    EXPECT_EQ(HemisphereForm("-33.8688197000001", -33.8688197000001, "151.2", 151.2, point),
              "LTLN: 33.8688197000001S, 151.2E");
}
