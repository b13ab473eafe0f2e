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
// edge is followed by points between its corners; 8 segments to the side of
// a grid's smallest square keep the drawn edge within millimetres of the
// carried one.
inline constexpr int kOutlineSegmentsPerEdge = 8;

// The lattice steps between the points of an edge, north-south and east-west.
struct OutlineSpacing {
    long north = 0;
    long east = 0;
};

// The smallest square of a grid: a minute field, or a sheet halved once for
// each quadrant digit.
LatticeCell SmallestLatticeCell(GridNotation notation, int quadrantDigits);

// One spacing for all squares of a grid, the smallest square's sides in
// segmentsPerEdge parts, so a larger square's edge has a point wherever the
// smaller squares along it have a corner.
OutlineSpacing OutlineSpacingOf(const LatticeCell& smallest, int segmentsPerEdge = kOutlineSegmentsPerEdge);

// The ring of a cell in its graticule: from the south-west corner east, north,
// west and back (counter-clockwise), a point every spacing steps along each
// edge (a spacing of 0 or less: the corners only), closed by repeating its
// first point. Each point is the degree nearest its lattice point, whichever
// cell it is computed for, so neighbours have the same points along the edge
// they share.
std::vector<LongLat> GridCellRing(const LatticeCell& cell, OutlineSpacing spacing);

// A ring of DHDN points carried to ETRS89 through the library (with the
// BeTA2007 grid), the closing point equal to the first. Throws
// EGridloreException with the library's text when it refuses a point, so a
// failed transformation never yields a made-up outline; GeodeticDataMissing
// when the grid is missing.
std::vector<LongLat> RingToOutputLatLong(GeodeticCalls& library, const std::vector<LongLat>& ring);

}  // namespace brindle::spatial
