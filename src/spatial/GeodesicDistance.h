// The distance between two points along the ellipsoid, for the uncertainty a
// grid square gives a place: half its diagonal.
#pragma once

#include "spatial/GridSquareOutline.h"

namespace brindle::spatial {

// The geodesic distance in metres between two ETRS89 points on the GRS80
// ellipsoid (Vincenty's inverse formula, within a millimetre for the
// distances of a grid square). Throws std::domain_error for points the
// iteration does not settle on, which only nearly antipodal points are.
double GeodesicDistance(const LongLat& from, const LongLat& to);

// Half the longer diagonal of a ring's four corners (south-west, south-east,
// north-east, north-west, as GridCellRing gives them with no points between),
// in whole metres rounded up, so the circle around the centre holds the square.
long HalfDiagonalMetres(const std::vector<LongLat>& corners);

}  // namespace brindle::spatial
