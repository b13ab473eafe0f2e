// PROJ's own command-line tool as the independent reference for the library's results.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace brindle::geodll::test {

using Pair = std::array<double, 2>;

// Runs cs2cs from one CRS to another over the points (in the CRSs' own axis
// order) with the network off, and gives its first two output columns.
std::vector<Pair> runCs2cs(const std::string& from, const std::string& to,
                           const std::vector<Pair>& points);

// Latitude/longitude points over Germany on a coarse lattice, plus points on
// and next to MTB sheet and quadrant borders, where a wrong datum shows first.
std::vector<Pair> pointsAcrossGermany();

}  // namespace brindle::geodll::test
