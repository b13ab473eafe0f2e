// The MTB grid on its graticule (DHDN latitude and longitude, in degrees):
// where sheets are counted from and how large a sheet, a quadrant and a minute
// field are. The one home of these numbers.
#pragma once

namespace brindle::spatial::mtb {

// Sheets are numbered "RRCC": row from the north, column from the west, two digits each.
inline constexpr int kOriginRow = 9;
inline constexpr int kOriginColumn = 1;
inline constexpr int kLastSheetNumber = 99;
// The sheets of the German series, "0900" to "8756": what an export keeps
// unless a region list names others, and what a typed reference may name.
inline constexpr int kFirstSeriesRow = 9;
inline constexpr int kLastSeriesRow = 87;
inline constexpr int kFirstSeriesColumn = 0;
inline constexpr int kLastSeriesColumn = 56;
// The origin is the north-west corner of sheet row kOriginRow, column kOriginColumn.
inline constexpr double kOriginLatitude = 55.1;         // north edge of row 9
inline constexpr double kOriginLongitude = 35.0 / 6.0;  // west edge of column 1: 5 degrees 50 minutes

inline constexpr double kMinutesPerDegree = 60;
inline constexpr double kMinute = 1.0 / kMinutesPerDegree;

// A sheet is 6 minutes of latitude high and 10 minutes of longitude wide; its
// four quadrants halve it both ways.
inline constexpr double kSheetHeight = 0.1;
inline constexpr double kSheetsPerDegreeOfLongitude = 6;
inline constexpr double kSheetWidth = 1.0 / kSheetsPerDegreeOfLongitude;
inline constexpr int kMinuteRowsPerSheet = 6;
inline constexpr int kMinuteColumnsPerSheet = 10;
inline constexpr int kMinuteRowsPerQuadrant = kMinuteRowsPerSheet / 2;
inline constexpr int kMinuteColumnsPerQuadrant = kMinuteColumnsPerSheet / 2;

// The north edge of a sheet row and the west edge of a sheet column.
constexpr double sheetRowNorth(int row) { return kOriginLatitude - (row - kOriginRow) * kSheetHeight; }
constexpr double sheetColumnWest(int column) { return kOriginLongitude + (column - kOriginColumn) * kSheetWidth; }

// The outline lattice: 1/1920 of a degree both ways. Every corner of every
// grid's squares (sheets, three quadrant levels, minute fields) and every
// point of their edges at up to 8 segments is a whole number of steps, so two
// neighbours computed apart meet in the very same numbers.
inline constexpr long kLatticeStepsPerDegree = 1920;
inline constexpr long kSheetHeightSteps = 192;
inline constexpr long kSheetWidthSteps = 320;
inline constexpr long kMinuteSteps = kLatticeStepsPerDegree / 60;
inline constexpr long kOriginLatitudeSteps = 105792;  // 55.1 degrees
inline constexpr long kOriginLongitudeSteps = 11200;  // 35/6 degrees

constexpr long sheetRowNorthSteps(int row) { return kOriginLatitudeSteps - (row - kOriginRow) * kSheetHeightSteps; }
constexpr long sheetColumnWestSteps(int column) {
    return kOriginLongitudeSteps + (column - kOriginColumn) * kSheetWidthSteps;
}

static_assert(kSheetHeight * kMinutesPerDegree == kMinuteRowsPerSheet);
static_assert(kSheetHeightSteps * 10 == kLatticeStepsPerDegree && kSheetWidthSteps * 6 == kLatticeStepsPerDegree);
static_assert(kOriginLatitudeSteps == 551 * kLatticeStepsPerDegree / 10);
static_assert(kOriginLongitudeSteps == 35 * kLatticeStepsPerDegree / 6);
// A third-level quadrant is an eighth of a sheet; a minute field a tenth of its width, a sixth of its height.
static_assert(kSheetHeightSteps % (8 * 8) == 0 && kSheetWidthSteps % (8 * 8) == 0);
static_assert(kMinuteSteps % 8 == 0 && kMinuteSteps * kMinuteRowsPerSheet == kSheetHeightSteps &&
              kMinuteSteps * kMinuteColumnsPerSheet == kSheetWidthSteps);
static_assert(kSheetWidth * kMinutesPerDegree == kMinuteColumnsPerSheet);

}  // namespace brindle::spatial::mtb
