// Germany's border for the sample; see GermanBorder.h.
#include "sample/GermanBorder.h"

#include "sample/LaenderOutline.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace brindle::sample {
namespace {

constexpr GeoBox kEmptyBox{std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                           std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};

bool holds(const GeoBox& box, double lat, double lon) {
    return lat >= box.south && lat <= box.north && lon >= box.west && lon <= box.east;
}

void widen(GeoBox& box, const GeoBox& by) {
    box.south = std::min(box.south, by.south);
    box.north = std::max(box.north, by.north);
    box.west = std::min(box.west, by.west);
    box.east = std::max(box.east, by.east);
}

std::span<const OutlinePoint> pointsOf(const LaenderOutline& outline, const OutlineRing& ring) {
    return outline.points.subspan(static_cast<std::size_t>(ring.first), static_cast<std::size_t>(ring.count));
}

// A polygon's outer ring bounds it: most points need the full test for one or two Länder only.
std::vector<GeoBox> polygonBoxes(const LaenderOutline& outline) {
    std::vector<GeoBox> boxes;
    for (const OutlinePolygon& polygon : outline.polygons) {
        GeoBox box = kEmptyBox;
        for (const OutlinePoint& p : pointsOf(outline, outline.rings[static_cast<std::size_t>(polygon.firstRing)]))
            widen(box, {p.lat, p.lat, p.lon, p.lon});
        boxes.push_back(box);
    }
    return boxes;
}

const std::vector<GeoBox>& boxesOfPolygons() {
    static const std::vector<GeoBox> boxes = polygonBoxes(laenderOutline());
    return boxes;
}

// Crossings of the ray east of the point with the ring's edges: odd means inside.
bool oddCrossings(std::span<const OutlinePoint> ring, double lat, double lon) {
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const OutlinePoint& a = ring[i];
        const OutlinePoint& b = ring[j];
        if ((a.lat > lat) != (b.lat > lat) && lon < a.lon + (lat - a.lat) * (b.lon - a.lon) / (b.lat - a.lat))
            inside = !inside;
    }
    return inside;
}

// Inside the outer ring and in none of the holes: an odd count over all rings.
bool insidePolygon(const LaenderOutline& outline, const OutlinePolygon& polygon, double lat, double lon) {
    bool inside = false;
    for (int r = polygon.firstRing; r < polygon.firstRing + polygon.ringCount; ++r) {
        if (oddCrossings(pointsOf(outline, outline.rings[static_cast<std::size_t>(r)]), lat, lon)) inside = !inside;
    }
    return inside;
}

}  // namespace

const GeoBox& germanyBox() {
    static const GeoBox box = [] {
        GeoBox all = kEmptyBox;
        for (const GeoBox& polygon : boxesOfPolygons()) widen(all, polygon);
        return all;
    }();
    return box;
}

bool insideGermany(double lat, double lon) {
    const LaenderOutline& outline = laenderOutline();
    const std::vector<GeoBox>& boxes = boxesOfPolygons();
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (holds(boxes[i], lat, lon) && insidePolygon(outline, outline.polygons[i], lat, lon)) return true;
    return false;
}

}  // namespace brindle::sample
