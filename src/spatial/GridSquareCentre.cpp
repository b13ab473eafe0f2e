/*
 * Turns an MTB grid reference into the square it names, in degrees or in whole lattice steps, and
 * a square's centre into ETRS89 text. A reference is first parsed into a path of sheet, quadrants
 * and minute field; one template then narrows the sheet down that path in either unit, so both
 * forms follow the same rules. Malformed references throw during parsing, but whether the sheet
 * belongs to the German series is a separate check that the cell and centre functions do not make.
 * Centres stay in DHDN until the geodetic library carries them over.
 */
#include "spatial/GridSquareCentre.h"

#include "geodll/geodll.h"
#include "platform/I18n.h"
#include "platform/Regional.h"
#include "spatial/GeodeticCalls.h"
#include "spatial/GeodeticFailure.h"
#include "spatial/MtbGraticule.h"

#include <cstdio>

namespace brindle::spatial {
namespace {

constexpr const char* kInvalidReference = N_("'%s' is not a valid MTB grid reference: %s");
constexpr const char* kExpectedDigit = N_("character %s must be a digit");
constexpr const char* kExpectedQuadrant = N_("character %s must be a quadrant digit from 1 to 4");
constexpr const char* kExpectedRowLetter = N_("character %s must be the row letter A, B or C");
constexpr const char* kExpectedColumn = N_("character %s must be a column digit from 1 to 5");
constexpr const char* kTooShort = N_("it needs at least the four digits of a sheet");
constexpr const char* kRowOutsideSeries = N_("the sheet row %s lies outside the MTB sheets, rows 09 to 87");
constexpr const char* kColumnOutsideSeries = N_("the sheet column %s lies outside the MTB sheets, columns 00 to 56");
constexpr const char* kCentreNotTransformed =
    N_("The geodetic library could not transform the grid-square centre into ETRS89.");

[[noreturn]] void reject(std::string_view reference, const std::string& reason) {
    throw platform::ConversionError(
        platform::formatText(platform::tr(kInvalidReference), {std::string(reference), reason}));
}

// index counts from 0 but the message counts from 1: a bad quadrant digit at index 4 is reported
// as character 5.
[[noreturn]] void rejectAt(std::string_view reference, const char* reason, std::size_t index) {
    reject(reference, platform::formatText(platform::tr(reason), {std::to_string(index + 1)}));
}

// Does not check index against the length, so callers must have done so.
int digitAt(std::string_view reference, std::size_t index) {
    const char c = reference[index];
    if (c < '0' || c > '9') rejectAt(reference, kExpectedDigit, index);
    return c - '0';
}

// A letter is reported as a missing digit, while 0 or 5 to 9 is reported as a wrong quadrant.
int quadrantAt(std::string_view reference, std::size_t index) {
    const int d = digitAt(reference, index);
    if (d < 1 || d > 4) rejectAt(reference, kExpectedQuadrant, index);
    return d;
}

// A square as its reference names it: a sheet, then up to three quadrant
// digits (QQQ), or a quadrant and a minute field's row and column (QYX).
struct SquarePath {
    int row = 0;
    int column = 0;
    // Only the first depth entries count; the rest stay 0.
    int quadrants[3] = {};
    int depth = 0;        // quadrant digits given
    int minuteRow = 0;    // 1 to 3 from the north; 0 without a minute field
    int minuteColumn = 0; // 1 to 5 from the west
};

// A reference may stop early: "3920" is the whole sheet and "39203" its south-western quadrant.
// Characters past the notation's full length are not looked at.
SquarePath pathOf(std::string_view reference, GridNotation notation) {
    if (reference.size() < 4) reject(reference, platform::tr(kTooShort));
    SquarePath path;
    path.row = digitAt(reference, 0) * 10 + digitAt(reference, 1);
    path.column = digitAt(reference, 2) * 10 + digitAt(reference, 3);
    const std::size_t quadrantDigits = notation == GridNotation::Quadrant ? 3 : 1;
    // The bound of three digits also keeps depth within the quadrants array.
    for (std::size_t i = 4; i < reference.size() && i < 4 + quadrantDigits; ++i)
        path.quadrants[path.depth++] = quadrantAt(reference, i);
    // The loop has already taken index 4 as the quadrant. The minute field is read only when both
    // its row letter and its column digit are there.
    if (notation == GridNotation::Minute && reference.size() >= 7) {
        const char letter = reference[5];
        if (letter < 'A' || letter >= 'A' + mtb::kMinuteRowsPerQuadrant) rejectAt(reference, kExpectedRowLetter, 5);
        path.minuteRow = letter - 'A' + 1;
        path.minuteColumn = digitAt(reference, 6);
        if (path.minuteColumn < 1 || path.minuteColumn > mtb::kMinuteColumnsPerQuadrant)
            rejectAt(reference, kExpectedColumn, 6);
    }
    return path;
}

// The cell of a path in degrees or in lattice steps: the sheet, halved for
// each quadrant (quadrants 1 and 2 lie in the northern half, 2 and 4 in the
// eastern), then the minute field within its quadrant.
template <typename Cell, typename Units>
Cell cellOf(const SquarePath& path, Units units) {
    // A sheet's south edge is the north edge of the row below it.
    Cell cell{units.rowNorth(path.row + 1), units.columnWest(path.column), units.sheetHeight, units.sheetWidth};
    // For "3920324" in steps, the sheet starts at south 99840, west 17280, sized 192 by 320. Digit
    // 3 halves it to 96 by 160 in place, 2 moves it north 48 and east 80, and 4 moves it east 40.
    // The result is south 99888, west 17400, 24 high and 40 wide.
    for (int i = 0; i < path.depth; ++i) {
        // Halve before moving: the shift north or east is the size of the new quadrant, not of its
        // parent.
        cell.height /= 2;
        cell.width /= 2;
        if (path.quadrants[i] <= 2) cell.south += cell.height;
        if (path.quadrants[i] == 2 || path.quadrants[i] == 4) cell.west += cell.width;
    }
    if (path.minuteRow != 0) {
        // Rows count from the north but the cell is anchored at its south edge, so A lies 2
        // minutes up, B 1 and C 0. "39203B5" gives south 99840 + 32 and west 17280 + 4 * 32.
        cell.south += units.minutes(mtb::kMinuteRowsPerQuadrant - path.minuteRow);
        cell.west += units.minutes(path.minuteColumn - 1);
        // The size is replaced only after the shifts, which start from the quadrant's south-west
        // corner.
        cell.height = units.minutes(1);
        cell.width = units.minutes(1);
    }
    return cell;
}

struct Degrees {
    static double rowNorth(int row) { return mtb::sheetRowNorth(row); }
    static double columnWest(int column) { return mtb::sheetColumnWest(column); }
    // kMinutesPerDegree is a double, so 1 minute is a sixtieth here and not an integer 0.
    static double minutes(int n) { return n / mtb::kMinutesPerDegree; }
    double sheetHeight = mtb::kSheetHeight;
    double sheetWidth = mtb::kSheetWidth;
};

// Whole numbers stay exact: three halvings take a sheet from 192 by 320 to 24 by 40 without a
// remainder.
struct LatticeSteps {
    static long rowNorth(int row) { return mtb::sheetRowNorthSteps(row); }
    static long columnWest(int column) { return mtb::sheetColumnWestSteps(column); }
    static long minutes(int n) { return n * mtb::kMinuteSteps; }
    long sheetHeight = mtb::kSheetHeightSteps;
    long sheetWidth = mtb::kSheetWidthSteps;
};

}  // namespace

GridNotation NotationOfSystem(std::string_view outputSys) {
    return outputSys == "QQQ" ? GridNotation::Quadrant : GridNotation::Minute;
}

// Zero padding keeps two digits each, so row 9 and column 0 give "0900".
std::string SheetNumber(int row, int column) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d%02d", row, column);
    return text;
}

GridCell GridSquareCell(std::string_view reference, GridNotation notation) {
    return cellOf<GridCell>(pathOf(reference, notation), Degrees{});
}

LatticeCell GridSquareLatticeCell(std::string_view reference, GridNotation notation) {
    return cellOf<LatticeCell>(pathOf(reference, notation), LatticeSteps{});
}

// Looks at the first four characters only; a bad quadrant or minute field passes here and is
// caught when the square is computed.
void CheckSheetInSeries(std::string_view reference) {
    if (reference.size() < 4) reject(reference, platform::tr(kTooShort));
    const int row = digitAt(reference, 0) * 10 + digitAt(reference, 1);
    const int column = digitAt(reference, 2) * 10 + digitAt(reference, 3);
    // The row is tested first, so a sheet outside both ranges is reported for its row. The message
    // quotes the typed characters, which keeps a leading zero as in "08".
    if (row < mtb::kFirstSeriesRow || row > mtb::kLastSeriesRow)
        reject(reference, platform::formatText(platform::tr(kRowOutsideSeries), {std::string(reference.substr(0, 2))}));
    if (column < mtb::kFirstSeriesColumn || column > mtb::kLastSeriesColumn)
        reject(reference,
               platform::formatText(platform::tr(kColumnOutsideSeries), {std::string(reference.substr(2, 2))}));
}

// For "3920" the cell runs from 52.0 and 9.0 degrees, 0.1 high and a sixth wide, so the centre is
// about X 9.0833, Y 52.05.
GridCentre GridSquareCentre(std::string_view reference, GridNotation notation) {
    const GridCell cell = GridSquareCell(reference, notation);
    return GridCentre{cell.west + cell.width / 2, cell.south + cell.height / 2};
}

TLatLong CentreToOutputLatLong(GeodeticCalls& library, double x, double y) {
    library.setlanguage(GEODLL_LANGUAGE_ENGLISH);
    double targetX = 0;
    double targetY = 0;
    // Zero means refused, and the targets are then never read. The true below marks the call as
    // coming from DHDN, so missing data is reported as the BeTA2007 grid.
    if (library.coordtrans3(x, y, GEODLL_COORDSYS_GEOGRAPHIC_DEGREES, GEODLL_REFSYS_DHDN, targetX, targetY,
                            GEODLL_COORDSYS_GEOGRAPHIC_DEGREES, GEODLL_REFSYS_ETRS89) == 0)
        RaiseLibraryError(library, platform::tr(kCentreNotTransformed), true);
    // The library works with X as longitude and Y as latitude, whereas TLatLong takes latitude
    // first, hence the swap.
    return TLatLong{platform::formatGeneral(targetY), platform::formatGeneral(targetX)};
}

}  // namespace brindle::spatial
