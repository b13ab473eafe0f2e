// Grid-square outlines; see GridSquareOutline.h.
#include "spatial/GridSquareOutline.h"

#include "geodll/geodll.h"
#include "platform/I18n.h"
#include "spatial/GeodeticCalls.h"
#include "spatial/GeodeticFailure.h"
#include "spatial/MtbGraticule.h"

#include <algorithm>
#include <cstdlib>

namespace brindle::spatial {
namespace {

constexpr const char* kOutlineNotTransformed =
    N_("The geodetic library could not transform the grid-square outline into ETRS89.");

// One division of whole numbers, rounded once: the same lattice point always
// gives the same double.
double degrees(long steps) { return static_cast<double>(steps) / mtb::kLatticeStepsPerDegree; }

// The lattice points from a towards b every spacing steps, b itself left out.
template <typename Add>
void edgePoints(long a, long b, long spacing, Add add) {
    // A spacing of 0 or less, or one as long as the edge or longer, becomes the whole edge, so
    // only a is given. An edge of no length makes the step 0 and must return here, before the
    // loop.
    const long step = spacing > 0 && spacing < std::labs(b - a) ? spacing : std::labs(b - a);
    if (step == 0) return;
    // Runs up or down depending on which end is larger. Leaving out b keeps corners single,
    // because the next edge of the ring starts there.
    for (long at = a; a < b ? at < b : at > b; at += a < b ? step : -step) add(at);
}

}  // namespace

// Only the size matters, so south and west stay 0. Three quadrant digits give 192 >> 3 = 24 by 320
// >> 3 = 40 steps; minute fields ignore the digit count.
LatticeCell SmallestLatticeCell(GridNotation notation, int quadrantDigits) {
    if (notation == GridNotation::Minute) return {0, 0, mtb::kMinuteSteps, mtb::kMinuteSteps};
    const int halvings = std::clamp(quadrantDigits, 0, 3);
    return {0, 0, mtb::kSheetHeightSteps >> halvings, mtb::kSheetWidthSteps >> halvings};
}

OutlineSpacing OutlineSpacingOf(const LatticeCell& smallest, int segmentsPerEdge) {
    // At least one segment, which also rules out a division by zero. With 8 segments, a 24 by 40
    // square gets spacings of 3 and 5.
    const int n = std::max(segmentsPerEdge, 1);
    return {smallest.height / n, smallest.width / n};
}

std::vector<LongLat> GridCellRing(const LatticeCell& cell, OutlineSpacing spacing) {
    const long west = cell.west;
    const long east = cell.west + cell.width;
    const long south = cell.south;
    const long north = cell.south + cell.height;
    std::vector<LongLat> ring;
    // The four edges must follow one another in this order, each starting where the last one
    // stopped. A sheet at spacings 3 and 5 gets 64 points an edge, 257 with the closing one.
    edgePoints(west, east, spacing.east, [&](long x) { ring.push_back({degrees(x), degrees(south)}); });
    edgePoints(south, north, spacing.north, [&](long y) { ring.push_back({degrees(east), degrees(y)}); });
    edgePoints(east, west, spacing.east, [&](long x) { ring.push_back({degrees(x), degrees(north)}); });
    edgePoints(north, south, spacing.north, [&](long y) { ring.push_back({degrees(west), degrees(y)}); });
    // A cell without height and width yields no edge points; its corner is added so that front()
    // below has something to refer to.
    if (ring.empty()) ring.push_back({degrees(west), degrees(south)});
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
            // i > 0 guarantees that carried already holds the first point. A ring whose last point
            // differs from its first is carried as it is, without being closed.
            carried.push_back(carried.front());
            break;
        }
        LongLat target;
        // The first refused point throws, so no partly carried ring is returned.
        if (library.coordtrans3(ring[i].X, ring[i].Y, GEODLL_COORDSYS_GEOGRAPHIC_DEGREES, GEODLL_REFSYS_DHDN, target.X,
                                target.Y, GEODLL_COORDSYS_GEOGRAPHIC_DEGREES, GEODLL_REFSYS_ETRS89) == 0)
            RaiseLibraryError(library, platform::tr(kOutlineNotTransformed), true);
        carried.push_back(target);
    }
    return carried;
}

}  // namespace brindle::spatial
