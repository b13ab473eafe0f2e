// The squares' outlines; see SquareOutlines.h.
#include "writers/SquareOutlines.h"

#include "platform/TextCompare.h"
#include "preparation/GridSystem.h"

#include <algorithm>

namespace brindle::writers {
namespace {

// Blanks around the stored grid text are stripped before it is read as a cell; the output system
// alone picks the notation it is read in.
spatial::LatticeCell cellOf(const std::string& grid, const std::string& outputSys) {
    return spatial::GridSquareLatticeCell(platform::withoutBlanksAround(grid), spatial::NotationOfSystem(outputSys));
}

}  // namespace

SquareOutlines::SquareOutlines(spatial::GeodeticCalls& library, const preparation::GridSystem& grid)
    : library_(library), spacing_(spatial::OutlineSpacingOf(spatial::SmallestLatticeCell(grid.notation, grid.precision))) {}

const std::vector<spatial::LongLat>& SquareOutlines::of(const std::string& grid, const std::string& outputSys) {
    // The key joins the texts as given, before blanks are stripped, so a padded spelling of a grid
    // gets an entry of its own.
    const std::string key = grid + '|' + outputSys;
    auto found = rings_.find(key);
    if (found == rings_.end()) {
        const spatial::LatticeCell cell = cellOf(grid, outputSys);
        const spatial::OutlineSpacing own = spatial::OutlineSpacingOf(cell);
        // The finer spacing wins on each axis by itself: with 2 north and 3 east for the run and 4
        // and 1 for the square, the ring uses 2 and 1.
        const spatial::OutlineSpacing spacing{std::min(spacing_.north, own.north), std::min(spacing_.east, own.east)};
        // The ring is computed before emplace runs, so a throw leaves no entry and the next call
        // tries again. References handed out earlier survive, as a rehash does not move the map's
        // elements.
        found = rings_.emplace(key, spatial::RingToOutputLatLong(library_, spatial::GridCellRing(cell, spacing))).first;
    }
    return found->second;
}

std::vector<spatial::LongLat> SquareOutlines::cornersOf(const std::string& grid, const std::string& outputSys) {
    // The corners are lattice points of the ring too, so they are its points.
    return spatial::RingToOutputLatLong(library_, spatial::GridCellRing(cellOf(grid, outputSys), {}));
}

}  // namespace brindle::writers
