// The outline of a grid square as a closed ring, built in the MTB graticule on
// DHDN and carried to ETRS89 point by point as the centres are, so the square
// drawn around a centre is the square that centre stands for.
#pragma once

#include "spatial/GridSquareCentre.h"

#include <vector>

namespace brindle::spatial {

class GeodeticCalls;

struct LongLat {
    double X = 0;  // longitude in degrees
    double Y = 0;  // latitude in degrees
};

// Graticule lines are straight in DHDN but bend slightly in ETRS89, so each
// edge is followed by points between its corners; 8 segments keep the drawn
// edge within millimetres of the carried one.
inline constexpr int kOutlineSegmentsPerEdge = 8;

// The ring of a cell in its graticule: from the south-west corner east, north,
// west and back (counter-clockwise), segmentsPerEdge segments to an edge,
// closed by repeating its first point: 4 * segmentsPerEdge + 1 points. The
// corners are the cell's edges exactly. segmentsPerEdge below 1 counts as 1.
std::vector<LongLat> GridCellRing(const GridCell& cell, int segmentsPerEdge = kOutlineSegmentsPerEdge);

// A ring of DHDN points carried to ETRS89 through the library (with the
// BeTA2007 grid), the closing point equal to the first. Throws
// EGridloreException with the library's text when it refuses a point, so a
// failed transformation never yields a made-up outline; GeodeticDataMissing
// when the grid is missing.
std::vector<LongLat> RingToOutputLatLong(GeodeticCalls& library, const std::vector<LongLat>& ring);

}  // namespace brindle::spatial
