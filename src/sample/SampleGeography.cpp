// The spatial references of the sample database; see SampleGeography.h.
#include "sample/SampleGeography.h"

#include "spatial/GridSquareCentre.h"
#include "spatial/MtbGraticule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace brindle::sample {

namespace {

using spatial::mtb::kOriginLatitude;
using spatial::mtb::kOriginLongitude;
using spatial::mtb::kSheetHeight;
using spatial::mtb::kSheetWidth;

// A sheet's row and column with the point's remaining offset inside it. The offsets run from 0 up
// to, but not including, the sheet's height and width, and quadrant() consumes them.
struct SheetPosition {
    int row, column;
    double down, right;  // from the sheet's north-west corner, in degrees
};

// Rows count southwards and columns eastwards from the graticule's origin sheet. Flooring, where a
// cast alone would cut towards zero, gives points north or west of the origin the next lower
// number instead of folding them onto the origin sheet. A point on a shared edge belongs to the
// southern or eastern sheet.
std::optional<SheetPosition> sheetOf(double lat, double lon) {
    const double rowsDown = (kOriginLatitude - lat) / kSheetHeight;
    const double columnsRight = (lon - kOriginLongitude) / kSheetWidth;
    const int row = spatial::mtb::kOriginRow + static_cast<int>(std::floor(rowsDown));
    const int column = spatial::mtb::kOriginColumn + static_cast<int>(std::floor(columnsRight));
    constexpr int kLast = spatial::mtb::kLastSheetNumber;
    if (row < 1 || row > kLast || column < 1 || column > kLast) return std::nullopt;
    // The fractions of a sheet are scaled back to degrees, the unit quadrant() and the minute
    // arithmetic work in.
    return SheetPosition{row, column, (rowsDown - std::floor(rowsDown)) * kSheetHeight,
                         (columnsRight - std::floor(columnsRight)) * kSheetWidth};
}

std::string sheetNumber(const SheetPosition& p) { return spatial::SheetNumber(p.row, p.column); }

// Quadrant digit of a cell (1 NW, 2 NE, 3 SW, 4 SE); moves down/right into it.
char quadrant(double& down, double& right, double height, double width) {
    // A point exactly on a middle line counts as south or east, matching the edge rule of sheetOf.
    // South and east together give '1' + 2 + 1 = '4'.
    const bool south = down >= height / 2;
    const bool east = right >= width / 2;
    // Taking off the half makes the offsets relative to the chosen cell's own corner, so that the
    // next call can divide that cell with halved sizes.
    if (south) down -= height / 2;
    if (east) right -= width / 2;
    return static_cast<char>('1' + (south ? 2 : 0) + (east ? 1 : 0));
}

struct Ellipsoid {
    double a, f;
};

// lat0 and lon0 are in degrees, the false origin in metres; k0 is the scale on the central
// meridian.
struct TransverseMercator {
    Ellipsoid ellipsoid;
    double lat0, lon0, k0, falseEasting, falseNorthing;
};

// Length in metres along the meridian from the equator to phi, which is in radians, as a series in
// the squared eccentricity.
double meridianArc(const Ellipsoid& e, double phi) {
    const double e2 = e.f * (2 - e.f);
    const double e4 = e2 * e2;
    const double e6 = e4 * e2;
    return e.a * ((1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256) * phi -
                  (3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024) * std::sin(2 * phi) +
                  (15 * e4 / 256 + 45 * e6 / 1024) * std::sin(4 * phi) - (35 * e6 / 3072) * std::sin(6 * phi));
}

// Snyder's series; metres to a few centimetres near the central meridian.
void project(const TransverseMercator& tm, double lat, double lon, double& easting, double& northing) {
    constexpr double kRad = std::numbers::pi / 180;
    const double e2 = tm.ellipsoid.f * (2 - tm.ellipsoid.f);
    const double ep2 = e2 / (1 - e2);
    const double phi = lat * kRad;
    const double n = tm.ellipsoid.a / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
    const double t = std::tan(phi) * std::tan(phi);
    const double c = ep2 * std::cos(phi) * std::cos(phi);
    // Distance from the central meridian in radians, shrunk by the latitude. Both sums below are
    // power series in it, so their error grows away from lon0.
    const double a = (lon - tm.lon0) * kRad * std::cos(phi);
    const double m = meridianArc(tm.ellipsoid, phi);
    // Northings count from lat0, so its arc is subtracted: zero for UTM, the arc to 49 degrees for
    // the British grid.
    const double m0 = meridianArc(tm.ellipsoid, tm.lat0 * kRad);
    easting = tm.falseEasting +
              tm.k0 * n * (a + (1 - t + c) * std::pow(a, 3) / 6 +
                           (5 - 18 * t + t * t + 72 * c - 58 * ep2) * std::pow(a, 5) / 120);
    northing = tm.falseNorthing +
               tm.k0 * (m - m0 + n * std::tan(phi) *
                                     (a * a / 2 + (5 - t + 9 * c + 4 * c * c) * std::pow(a, 4) / 24 +
                                      (61 - 58 * t + t * t + 600 * c - 330 * ep2) * std::pow(a, 6) / 720));
}

}  // namespace

std::optional<std::string> qqqReference(double lat, double lon, int digits) {
    auto position = sheetOf(lat, lon);
    if (!position) return std::nullopt;
    std::string reference = sheetNumber(*position);
    double height = kSheetHeight;
    double width = kSheetWidth;
    // Each level quarters the cell of the one before. With a sheet 6 minutes high and 10 wide, a
    // point 4 minutes down and 2 right gives 3, then 1, then 4. No digits leave the bare sheet
    // number.
    for (int level = 0; level < digits; ++level) {
        reference += quadrant(position->down, position->right, height, width);
        height /= 2;
        width /= 2;
    }
    return reference;
}

std::optional<std::string> qyxReference(double lat, double lon) {
    auto position = sheetOf(lat, lon);
    if (!position) return std::nullopt;
    std::string reference = sheetNumber(*position);
    // This call also moves the offsets into the quadrant, which the minute counts below depend on.
    reference += quadrant(position->down, position->right, kSheetHeight, kSheetWidth);
    // A quadrant is 3 minutes high and 5 wide: one-minute rows and columns.
    const int y = std::min(3, 1 + static_cast<int>(std::floor(position->down * 60)));
    // 0.03 degrees is 1.8 minutes and gives column 2. The upper limit catches an offset that
    // rounding has pushed onto the quadrant's far edge, which would otherwise give column 6.
    const int x = std::min(5, 1 + static_cast<int>(std::floor(position->right * 60)));
    reference += static_cast<char>('0' + y);
    reference += static_cast<char>('0' + x);
    return reference;
}

std::string utmReference(double lat, double lon) {
    // Zones are 6 degrees wide and start at 180 W: longitude 9.07 gives 31 + 1 = 32, whose central
    // meridian is 32 * 6 - 183 = 9.
    const int zone = static_cast<int>(std::floor((lon + 180) / 6)) + 1;
    const TransverseMercator utm{{6378137.0, 1 / 298.257223563}, 0, zone * 6.0 - 183, 0.9996, 500000, 0};
    double easting = 0;
    double northing = 0;
    project(utm, lat, lon, easting, northing);
    static constexpr char kBands[] = "CDEFGHJKLMNPQRSTUVWX";
    const int band = std::clamp(static_cast<int>(std::floor((lat + 80) / 8)), 0, 19);
    char text[40];
    std::snprintf(text, sizeof text, "%d%c %.0f %.0f", zone, kBands[band], easting, northing);
    return text;
}

std::optional<std::string> osgbReference(double lat, double lon) {
    // Airy 1830 ellipsoid; the datum shift (about 100 m) does not matter here.
    const TransverseMercator national{{6377563.396, (6377563.396 - 6356256.909) / 6377563.396},
                                      49, -2, 0.9996012717, 400000, -100000};
    double easting = 0;
    double northing = 0;
    project(national, lat, lon, easting, northing);
    // Limits the squares to 7 eastwards and 13 northwards, so that the letter arithmetic below
    // gets indexes of 0 to 6 and 0 to 12.
    if (easting < 0 || northing < 0 || easting >= 700000 || northing >= 1300000) return std::nullopt;
    const int e100 = static_cast<int>(easting / 100000);
    const int n100 = static_cast<int>(northing / 100000);
    int first = (19 - n100) - (19 - n100) % 5 + (e100 + 10) / 5;
    int second = (19 - n100) * 5 % 25 + e100 % 5;
    if (first > 7) ++first;  // the letter I is not used
    if (second > 7) ++second;
    char text[24];
    // The metres inside the square are cut, not rounded, to 10 m, so a value stays within four
    // digits: 30120 becomes 3012.
    std::snprintf(text, sizeof text, "%c%c %04d %04d", 'A' + first, 'A' + second,
                  static_cast<int>(std::fmod(easting, 100000) / 10), static_cast<int>(std::fmod(northing, 100000) / 10));
    return text;
}

std::string latLongReference(double lat, double lon) {
    char text[48];
    // The sign is carried by the letter, hence the absolute values; zero counts as N and E.
    std::snprintf(text, sizeof text, "%.4f%c, %.4f%c", std::fabs(lat), lat >= 0 ? 'N' : 'S', std::fabs(lon),
                  lon >= 0 ? 'E' : 'W');
    return text;
}

}  // namespace brindle::sample
