// Whether a point lies in Germany, by the border the distribution maps draw:
// the union of the Länder of data/maps/laender.geojson.
#pragma once

namespace brindle::sample {

struct GeoBox {
    double south, north, west, east;
};

// The smallest box of latitudes and longitudes (WGS 84) round the border.
const GeoBox& germanyBox();

// lat and lon in WGS 84 (or ETRS89: the two differ by less than a metre) degrees.
bool insideGermany(double lat, double lon);

}  // namespace brindle::sample
