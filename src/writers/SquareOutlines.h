// The outlines of a run's grid squares in ETRS89, each made once: the squares
// of many taxa are the same squares. The GIS files draw them and the Darwin
// Core Archive gives them as footprints, so both carry the same points.
#pragma once

#include "spatial/GridSquareOutline.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace brindle::preparation { struct GridSystem; }

namespace brindle::writers {

// Every square of the grid has its edge points as far apart as its smallest
// square has, so a sheet's edge and the quadrants along it meet without
// slivers; a square smaller than that (none of the run's grid is) keeps its
// own eight segments.
class SquareOutlines {
public:
    // library must outlive the outlines.
    SquareOutlines(spatial::GeodeticCalls& library, const preparation::GridSystem& grid);

    // The closed ring of a square of #output (grid, outputsys as stored);
    // valid as long as the outlines. Throws as RingToOutputLatLong does.
    const std::vector<spatial::LongLat>& of(const std::string& grid, const std::string& outputSys);
    // Its four corners and the first again, without the points between.
    std::vector<spatial::LongLat> cornersOf(const std::string& grid, const std::string& outputSys);

private:
    spatial::GeodeticCalls& library_;
    spatial::OutlineSpacing spacing_;
    std::unordered_map<std::string, std::vector<spatial::LongLat>> rings_;
};

}  // namespace brindle::writers
