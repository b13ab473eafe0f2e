#include "spatial/GridSquareCentre.h"

#include "geodll/geodll.h"
#include "platform/I18n.h"
#include "platform/Regional.h"
#include "spatial/GeodeticCalls.h"
#include "spatial/GeodeticFailure.h"
#include "spatial/MtbGraticule.h"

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

[[noreturn]] void rejectAt(std::string_view reference, const char* reason, std::size_t index) {
    reject(reference, platform::formatText(platform::tr(reason), {std::to_string(index + 1)}));
}

int digitAt(std::string_view reference, std::size_t index) {
    const char c = reference[index];
    if (c < '0' || c > '9') rejectAt(reference, kExpectedDigit, index);
    return c - '0';
}

int quadrantAt(std::string_view reference, std::size_t index) {
    const int d = digitAt(reference, index);
    if (d < 1 || d > 4) rejectAt(reference, kExpectedQuadrant, index);
    return d;
}

// Quadrants 1 and 2 lie in the northern half, 2 and 4 in the eastern half.
void enterQuadrant(GridCell& cell, int quadrant) {
    cell.height /= 2;
    cell.width /= 2;
    if (quadrant <= 2) cell.south += cell.height;
    if (quadrant == 2 || quadrant == 4) cell.west += cell.width;
}

}  // namespace

GridNotation NotationOfSystem(std::string_view outputSys) {
    return outputSys == "QQQ" ? GridNotation::Quadrant : GridNotation::Minute;
}

GridCell GridSquareCell(std::string_view reference, GridNotation notation) {
    if (reference.size() < 4) reject(reference, platform::tr(kTooShort));
    const int row = digitAt(reference, 0) * 10 + digitAt(reference, 1);
    const int column = digitAt(reference, 2) * 10 + digitAt(reference, 3);
    // A sheet's south edge is the north edge of the row below it.
    GridCell cell{mtb::sheetRowNorth(row + 1), mtb::sheetColumnWest(column), mtb::kSheetHeight, mtb::kSheetWidth};

    if (reference.size() >= 5) enterQuadrant(cell, quadrantAt(reference, 4));
    if (notation == GridNotation::Quadrant) {
        if (reference.size() >= 6) enterQuadrant(cell, quadrantAt(reference, 5));
        if (reference.size() >= 7) enterQuadrant(cell, quadrantAt(reference, 6));
    } else if (reference.size() >= 7) {
        // Minute rows A to C of a quadrant from the north, columns 1 to 5 from the west.
        const char letter = reference[5];
        if (letter < 'A' || letter >= 'A' + mtb::kMinuteRowsPerQuadrant) rejectAt(reference, kExpectedRowLetter, 5);
        const int y = letter - 'A' + 1;
        const int x = digitAt(reference, 6);
        if (x < 1 || x > mtb::kMinuteColumnsPerQuadrant) rejectAt(reference, kExpectedColumn, 6);
        cell.south += (mtb::kMinuteRowsPerQuadrant - y) / mtb::kMinutesPerDegree;
        cell.west += (x - 1) / mtb::kMinutesPerDegree;
        cell.height = mtb::kMinute;
        cell.width = mtb::kMinute;
    }
    return cell;
}

void CheckSheetInSeries(std::string_view reference) {
    if (reference.size() < 4) reject(reference, platform::tr(kTooShort));
    const int row = digitAt(reference, 0) * 10 + digitAt(reference, 1);
    const int column = digitAt(reference, 2) * 10 + digitAt(reference, 3);
    if (row < mtb::kFirstSeriesRow || row > mtb::kLastSeriesRow)
        reject(reference, platform::formatText(platform::tr(kRowOutsideSeries), {std::string(reference.substr(0, 2))}));
    if (column < mtb::kFirstSeriesColumn || column > mtb::kLastSeriesColumn)
        reject(reference,
               platform::formatText(platform::tr(kColumnOutsideSeries), {std::string(reference.substr(2, 2))}));
}

GridCentre GridSquareCentre(std::string_view reference, GridNotation notation) {
    const GridCell cell = GridSquareCell(reference, notation);
    return GridCentre{cell.west + cell.width / 2, cell.south + cell.height / 2};
}

TLatLong CentreToOutputLatLong(GeodeticCalls& library, double x, double y) {
    library.setlanguage(GEODLL_LANGUAGE_ENGLISH);
    double targetX = 0;
    double targetY = 0;
    if (library.coordtrans3(x, y, GEODLL_COORDSYS_GEOGRAPHIC_DEGREES, GEODLL_REFSYS_DHDN, targetX, targetY,
                            GEODLL_COORDSYS_GEOGRAPHIC_DEGREES, GEODLL_REFSYS_ETRS89) == 0)
        RaiseLibraryError(library, platform::tr(kCentreNotTransformed), true);
    return TLatLong{platform::formatGeneral(targetY), platform::formatGeneral(targetX)};
}

}  // namespace brindle::spatial
