// The three built-in tables that turn the quadrant part of a German reference
// from one notation into the other (fromRef -> toref), one per target grid
// that has them (see GridSystem.h).
#pragma once

#include <string>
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

}  // namespace brindle::preparation
