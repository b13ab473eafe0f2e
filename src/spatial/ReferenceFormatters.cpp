#include "spatial/ReferenceFormatters.h"

#include "spatial/MtbGraticule.h"

#include <cmath>
#include <cstdio>

namespace brindle::spatial {
namespace {

// IFBL blocks are 32 km by 20 km of 8 by 5 squares of 4 km.
constexpr double kBlockWidth = 32000;
constexpr double kBlockHeight = 20000;
constexpr double kSquareSize = 4000;
constexpr double kKilometre = 1000;
constexpr int kLastBlockLetterIndex = 25;  // 'Z'
constexpr int kLastBlockColumn = 9;

// Row and column of a sheet with their fractional positions inside it.
struct SheetPosition {
    double r;
    double c;
    int row;
    int column;
};

// Empty when the point lies outside rows and columns 1 to 99; checked on the
// doubles so huge values never reach an integer conversion.
std::optional<SheetPosition> sheetPosition(double x, double y, const GridOrigin& origin) {
    const double r = (origin.y - y) / mtb::kSheetHeight + mtb::kOriginRow;
    const double c = (x - origin.x) * mtb::kSheetsPerDegreeOfLongitude + mtb::kOriginColumn;
    const double row = std::floor(r);
    const double column = std::floor(c);
    if (!(row >= 1 && column >= 1 && row <= mtb::kLastSheetNumber && column <= mtb::kLastSheetNumber))
        return std::nullopt;
    return SheetPosition{r, c, static_cast<int>(row), static_cast<int>(column)};
}

// The part of a sheet a fraction falls in, 1 to parts.
int partOf(double fraction, int parts) {
    const int part = static_cast<int>(std::floor(fraction * parts)) + 1;
    return part > parts ? parts : part;  // a fraction rounded up to 1 stays in the last part
}

std::string sheetReference(const SheetPosition& sheet, int d5, int d6, int d7) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02d%02d%d%d%d", sheet.row, sheet.column, d5, d6, d7);
    return buffer;
}

}  // namespace

std::optional<std::string> FormatMtbQuadrant(double x, double y, const GridOrigin& origin) {
    const auto sheet = sheetPosition(x, y, origin);
    if (!sheet) return std::nullopt;
    // Eighths of the sheet from the north (a) and from the west (b).
    const int a = partOf(sheet->r - sheet->row, 8);
    const int b = partOf(sheet->c - sheet->column, 8);
    const int q1 = 1 + (a >= 5 ? 2 : 0) + (b >= 5 ? 1 : 0);
    const auto inSecondHalfOfQuadrant = [](int eighth) { return ((eighth - 1) / 2) % 2 == 1; };
    const int q2 = 1 + (inSecondHalfOfQuadrant(a) ? 2 : 0) + (inSecondHalfOfQuadrant(b) ? 1 : 0);
    const int q3 = 1 + (a % 2 == 0 ? 2 : 0) + (b % 2 == 0 ? 1 : 0);
    return sheetReference(*sheet, q1, q2, q3);
}

std::optional<std::string> FormatMtbMinute(double x, double y, const GridOrigin& origin) {
    const auto sheet = sheetPosition(x, y, origin);
    if (!sheet) return std::nullopt;
    // Minutes from the north (a, 1 to 6) and from the west (b, 1 to 10).
    const int a = partOf(sheet->r - sheet->row, mtb::kMinuteRowsPerSheet);
    const int b = partOf(sheet->c - sheet->column, mtb::kMinuteColumnsPerSheet);
    const int quadrant =
        1 + (a > mtb::kMinuteRowsPerQuadrant ? 2 : 0) + (b > mtb::kMinuteColumnsPerQuadrant ? 1 : 0);
    const int rowInQuadrant = (a - 1) % mtb::kMinuteRowsPerQuadrant + 1;
    const int columnInQuadrant = (b - 1) % mtb::kMinuteColumnsPerQuadrant + 1;
    return sheetReference(*sheet, quadrant, rowInQuadrant, columnInQuadrant);
}

std::optional<std::string> FormatIfbl(double x, double y, const GridOrigin& origin) {
    // Metres south and east of the origin; a point on the origin's northern edge is outside.
    const double cy = std::ceil(origin.y - y) - 1;
    const double cx = std::floor(x - origin.x);
    if (!(cx >= 0 && cy >= 0)) return std::nullopt;
    const double blockRow = std::floor(cy / kBlockHeight);
    const double blockColumn = std::floor(cx / kBlockWidth);
    if (blockRow + 1 > kLastBlockLetterIndex || blockColumn > kLastBlockColumn) return std::nullopt;

    int letterIndex = static_cast<int>(blockRow);
    const int column = static_cast<int>(blockColumn);
    const double yInBlock = cy - blockRow * kBlockHeight;
    const double xInBlock = cx - blockColumn * kBlockWidth;
    const int r4 = static_cast<int>(std::floor(yInBlock / kSquareSize)) + 1;
    const int c4 = static_cast<int>(std::floor(xInBlock / kSquareSize)) + 1;
    const int r1 = static_cast<int>(std::floor((yInBlock - (r4 - 1) * kSquareSize) / kKilometre)) + 1;
    const int c1 = static_cast<int>(std::floor((xInBlock - (c4 - 1) * kSquareSize) / kKilometre)) + 1;
    const int q = 1 + (r1 >= 3 ? 2 : 0) + (c1 >= 3 ? 1 : 0);
    const int s = 1 + (r1 % 2 == 0 ? 2 : 0) + (c1 % 2 == 0 ? 1 : 0);
    if (letterIndex > 7) ++letterIndex;  // the letter I is not used

    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%c%d%d%d%d%d", static_cast<char>('A' + letterIndex), column,
                  r4, c4, q, s);
    return buffer;
}

std::string FormatPlainPair(double x, double y, const platform::RegionalSettings& settings) {
    return platform::formatFixed(x, 2, settings) + settings.listSeparator + ' ' +
           platform::formatFixed(y, 2, settings);
}

std::string HemisphereForm(const std::string& latitudeText, double latitude,
                           const std::string& longitudeText, double longitude,
                           const platform::RegionalSettings& settings) {
    const std::string latitudePart =
        latitude > 0 ? latitudeText + "N" : platform::formatGeneral(-latitude, settings) + "S";
    const std::string longitudePart =
        longitude > 0 ? longitudeText + "E" : platform::formatGeneral(-longitude, settings) + "W";
    return "LTLN: " + latitudePart + settings.listSeparator + ' ' + longitudePart;
}

}  // namespace brindle::spatial
