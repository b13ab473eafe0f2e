// The polygons of the 16 Länder as the maps draw them (data/maps/laender.geojson),
// built into the program by EmbedLaender.cmake: the sample draws its German
// places inside them without depending on an installed maps folder.
#pragma once

#include <span>

namespace brindle::sample {

// WGS 84 degrees, as in the GeoJSON file.
struct OutlinePoint {
    double lon, lat;
};

// The points [first, first + count) of the outline; closed (the last repeats the first).
struct OutlineRing {
    int first, count;
};

// The rings [firstRing, firstRing + ringCount): the outer ring, then its holes.
struct OutlinePolygon {
    int firstRing, ringCount;
};

struct LaenderOutline {
    std::span<const OutlinePoint> points;
    std::span<const OutlineRing> rings;
    std::span<const OutlinePolygon> polygons;
};

const LaenderOutline& laenderOutline();

}  // namespace brindle::sample
