// What a distribution map shows of a taxon: its names, and the squares that
// hold its records, each with the year and status of its latest record. Read
// from the prepared tables in either mode.
#pragma once

#include "preparation/RunOptions.h"
#include "spatial/GridSquareCentre.h"

#include <optional>
#include <string>
#include <vector>

namespace brindle::preparation { class RunContext; }

namespace brindle::writers {

struct MapSquare {
    // The square in the MTB graticule; a record that names no square of the
    // grid has its point (WGS 84) instead.
    std::optional<spatial::GridCell> cell;
    double pointLongitude = 0;
    double pointLatitude = 0;
    std::optional<int> latestYear;  // of the latest record; none without a date
    bool ring = false;              // the latest record's status is one drawn as a ring
};

struct TaxonMap {
    std::string key;
    std::string name;
    std::string authority;
    std::string germanName;
    std::vector<MapSquare> squares;  // coarser first, so finer ones are drawn over them
    long records = 0;
    std::optional<int> firstYear;
    std::optional<int> lastYear;
};

// The year of a day number as the records hold it; none for NULL or a value that is no day.
std::optional<int> yearOfDay(double day);

// The run's taxa that have squares, in the order of their names (then keys);
// names of those without any in withoutSquares.
std::vector<TaxonMap> ReadTaxonMaps(preparation::RunContext& run, std::vector<std::string>& withoutSquares);

// At most this many period starts, so that every class has a colour of its own.
inline constexpr int kMaxPeriodStarts = 4;

// The period class of a year: 0 before the first period's start, ... ,
// periods.size() from the last; periods.size() + 1 for no date.
int periodClass(const std::optional<int>& year, const std::vector<int>& periods);

}  // namespace brindle::writers
