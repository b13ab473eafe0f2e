// The target grid systems of a run and every fact about each of them, in one
// table: its name, the notation and spatial system of its references, how many
// quadrant digits it keeps, and how German references of the other notation
// come into it.
#pragma once

#include "preparation/ConversionTables.h"
#include "spatial/GridSquareCentre.h"

#include <span>
#include <string_view>

namespace brindle::preparation {

// The order of the wizard's items and of the settings file's rgGridSystem.
enum class GridSystemId { MTB, MTBQ, MTBQQ, MTBQQQ, MTBQYX };

// The spatial system codes of the two German notations, as the host stores them.
inline constexpr std::string_view kQuadrantRefSystem = "QQQ";
inline constexpr std::string_view kMinuteRefSystem = "QYX";

struct GridSystem {
    GridSystemId id;
    std::string_view name;            // as the user chooses it: "MTBQQQ"
    spatial::GridNotation notation;   // of the references the run writes
    std::string_view refSystem;       // that notation's spatial system code (TargetRefSystem)
    int precision;                    // quadrant digits kept, 0 to 3 (OutputPrecision)
    // The table that brings German references of the other notation into this
    // one; null for the grids no finer than a quadrant, which take either
    // notation as it is.
    const ConversionTable& (*conversions)();
    // The wizard's two choices for those references (message ids); null without conversions.
    const char* convertOtherNotation;
    const char* discardOtherNotation;

    bool convertsGermanNotations() const { return conversions != nullptr; }
    // The code of the German notation that is not this grid's own.
    std::string_view otherRefSystem() const {
        return refSystem == kQuadrantRefSystem ? kMinuteRefSystem : kQuadrantRefSystem;
    }
};

// Every grid system in item order.
std::span<const GridSystem> gridSystems();
const GridSystem& gridSystem(GridSystemId id);
// The grid system of a name, letter case ignored; null when there is none.
const GridSystem* findGridSystem(std::string_view name);

}  // namespace brindle::preparation
