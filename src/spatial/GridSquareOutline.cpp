// Grid-square outlines; see GridSquareOutline.h.
#include "spatial/GridSquareOutline.h"

#include "geodll/geodll.h"
#include "platform/I18n.h"
#include "spatial/GeodeticCalls.h"
#include "spatial/GeodeticFailure.h"

#include <algorithm>

namespace brindle::spatial {
namespace {

constexpr const char* kOutlineNotTransformed =
    N_("The geodetic library could not transform the grid-square outline into ETRS89.");

// The point at step i of n from a to b; the last step lands on b exactly.
double along(double a, double b, int i, int n) { return i == n ? b : a + (b - a) * i / n; }

}  // namespace

std::vector<LongLat> GridCellRing(const GridCell& cell, int segmentsPerEdge) {
    const int n = std::max(segmentsPerEdge, 1);
    const double west = cell.west;
    const double east = cell.west + cell.width;
    const double south = cell.south;
    const double north = cell.south + cell.height;
    std::vector<LongLat> ring;
    ring.reserve(4 * static_cast<std::size_t>(n) + 1);
    for (int i = 0; i < n; ++i) ring.push_back({along(west, east, i, n), south});
    for (int i = 0; i < n; ++i) ring.push_back({east, along(south, north, i, n)});
    for (int i = 0; i < n; ++i) ring.push_back({along(east, west, i, n), north});
    for (int i = 0; i < n; ++i) ring.push_back({west, along(north, south, i, n)});
    ring.push_back(ring.front());
    return ring;
}

std::vector<LongLat> RingToOutputLatLong(GeodeticCalls& library, const std::vector<LongLat>& ring) {
    library.setlanguage(GEODLL_LANGUAGE_ENGLISH);
    std::vector<LongLat> carried;
    carried.reserve(ring.size());
    for (std::size_t i = 0; i < ring.size(); ++i) {
        // The closing point is the first one, carried once so the ring stays closed.
        if (i + 1 == ring.size() && i > 0 && ring[i].X == ring.front().X && ring[i].Y == ring.front().Y) {
            carried.push_back(carried.front());
            break;
        }
        LongLat target;
        if (library.coordtrans3(ring[i].X, ring[i].Y, GEODLL_COORDSYS_GEOGRAPHIC_DEGREES, GEODLL_REFSYS_DHDN, target.X,
                                target.Y, GEODLL_COORDSYS_GEOGRAPHIC_DEGREES, GEODLL_REFSYS_ETRS89) == 0)
            RaiseLibraryError(library, platform::tr(kOutlineNotTransformed), true);
        carried.push_back(target);
    }
    return carried;
}

}  // namespace brindle::spatial
