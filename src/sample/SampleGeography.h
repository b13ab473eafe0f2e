// Spatial references of the sample records database, made from a latitude and
// longitude: the MTB notations QQQ and QYX (from the grid's own graticule, so a
// reference and its point agree to well under a grid cell), UTM, the British
// national grid and the host's plain latitude/longitude form.
#pragma once

#include <optional>
#include <string>

namespace brindle::sample {

// Sheet number and quadrant digits ("4321413"), digits 0 to 3; empty when the
// point lies outside sheet rows and columns 1 to 99.
std::optional<std::string> qqqReference(double lat, double lon, int digits);
// Sheet number, quadrant digit, minute row 1-3 and column 1-5 ("3920315").
std::optional<std::string> qyxReference(double lat, double lon);
// "32U 534512 5763241"
std::string utmReference(double lat, double lon);
// "TQ 3012 8045" (10 m); empty outside the grid's letters.
std::optional<std::string> osgbReference(double lat, double lon);
// "52.0312N, 9.0712E"
std::string latLongReference(double lat, double lon);

}  // namespace brindle::sample
