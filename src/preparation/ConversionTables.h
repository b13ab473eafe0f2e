// The three built-in tables that turn the quadrant part of a German reference
// from one notation into the other (fromRef -> toref), one per target grid.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brindle::preparation {

struct ConversionRow {
    std::string fromRef;
    std::string toref;
};

using ConversionTable = std::vector<ConversionRow>;

// QQQ into QYX: 80 rows, the two-digit rows of every quadrant, then the three-digit ones.
const ConversionTable& ConversionTableMTBQYX();
// QYX into QQQ: 60 rows, quadrant 1 first.
const ConversionTable& ConversionTableMTBQQQ();
// QYX into QQ: 60 rows, quadrant 1 first.
const ConversionTable& ConversionTableMTBQQ();

// The table of a target grid system; empty for MTB and MTBQ, which convert nothing.
const ConversionTable& conversionTableFor(std::string_view targetGridSystem);

}  // namespace brindle::preparation
