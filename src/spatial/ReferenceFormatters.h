// The formatters that turn a transformed pair (X, Y) into a reference text of
// a system, and the hemisphere form of a point that has no reference.
#pragma once

#include "platform/Regional.h"

#include <optional>
#include <string>

namespace brindle::spatial {

// Where a grid's rows and columns are counted from.
struct GridOrigin {
    double x = 0;
    double y = 0;
};

// MTB quadrant notation "RRCCqqq" (7 characters); X longitude, Y latitude in
// the grid's graticule. Empty beyond rows and columns 1 to 99.
std::optional<std::string> FormatMtbQuadrant(double x, double y, const GridOrigin& origin);
// MTB minute notation in digits "RRCCqyx" (7 characters). Empty beyond rows and columns 1 to 99.
std::optional<std::string> FormatMtbMinute(double x, double y, const GridOrigin& origin);
// IFBL notation "A01111" (6 characters); X easting, Y northing in metres. Empty
// outside the blocks A to Z (without I) and columns 0 to 9.
std::optional<std::string> FormatIfbl(double x, double y, const GridOrigin& origin);
// "X, Y" with two decimals each, the regional decimal separator and list separator.
std::string FormatPlainPair(double x, double y, const platform::RegionalSettings& settings);

// "LTLN: 40.5N, 3.7W": the texts as given for a positive value, else the general
// form of the negated value (so zero reads "0S" and "0W").
std::string HemisphereForm(const std::string& latitudeText, double latitude,
                           const std::string& longitudeText, double longitude,
                           const platform::RegionalSettings& settings);

}  // namespace brindle::spatial
