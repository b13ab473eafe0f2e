// The table of target grid systems; see GridSystem.h.
#include "preparation/GridSystem.h"

#include "platform/I18n.h"
#include "platform/TextCompare.h"

#include <array>
#include <stdexcept>

namespace brindle::preparation {
namespace {

using spatial::GridNotation;

// Message ids shared by MTBQQ and MTBQQQ, the two quadrant grids that convert minute references.
const char* const kConvertMinutes = N_("Convert MTBQYX data resulting in some imprecise data");
const char* const kDiscardMinutes = N_("Discard MTBQYX data");

// The rows must stand in the order of GridSystemId, because gridSystem takes the id's value as the
// index: MTBQ is 1 and reads the second row. A null conversion function goes with null message
// ids.
const std::array<GridSystem, 5> kGridSystems{{
    {GridSystemId::MTB, "MTB", GridNotation::Quadrant, kQuadrantRefSystem, 0, nullptr, nullptr, nullptr},
    {GridSystemId::MTBQ, "MTBQ", GridNotation::Quadrant, kQuadrantRefSystem, 1, nullptr, nullptr, nullptr},
    {GridSystemId::MTBQQ, "MTBQQ", GridNotation::Quadrant, kQuadrantRefSystem, 2, &ConversionTableMTBQQ,
     kConvertMinutes, kDiscardMinutes},
    {GridSystemId::MTBQQQ, "MTBQQQ", GridNotation::Quadrant, kQuadrantRefSystem, 3, &ConversionTableMTBQQQ,
     kConvertMinutes, kDiscardMinutes},
    {GridSystemId::MTBQYX, "MTBQYX", GridNotation::Minute, kMinuteRefSystem, 3, &ConversionTableMTBQYX,
     N_("Convert MTBQQ and MTBQQQ data resulting in some imprecise data"), N_("Discard MTBQQ and MTBQQQ data")},
}};

}  // namespace

std::span<const GridSystem> gridSystems() { return kGridSystems; }

const GridSystem& gridSystem(GridSystemId id) {
    // The cast is to an unsigned type, so a negative id becomes a huge index and is refused below
    // as well.
    const auto index = static_cast<std::size_t>(id);
    if (index >= kGridSystems.size()) throw std::out_of_range("no such grid system");
    return kGridSystems[index];
}

const GridSystem* findGridSystem(std::string_view name) {
    // The result points into the constant table, so it stays valid and is not the caller's to
    // free.
    for (const GridSystem& system : kGridSystems)
        if (platform::equalsIgnoringCase(system.name, name)) return &system;
    return nullptr;
}

}  // namespace brindle::preparation
