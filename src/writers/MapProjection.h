// The projection of a distribution map, through the geodetic library: the
// MTB graticule (DHDN) and the borders (WGS 84) into ETRS89 / UTM zone 32N or
// DHDN / Gauss-Krueger zone 3, in metres.
#pragma once

#include "preparation/RunOptions.h"

#include <optional>
#include <string>

namespace brindle::spatial { class GeodeticCalls; }

namespace brindle::writers {

struct MapPoint {
    double x = 0;  // easting, metres
    double y = 0;  // northing
};

class MapProjector {
public:
    MapProjector(spatial::GeodeticCalls& library, preparation::MapProjection projection);

    // Throw EGridloreException (or GeodeticDataMissing) for a point the library refuses.
    MapPoint fromGraticule(double longitude, double latitude);
    MapPoint fromWgs84(double longitude, double latitude);

    int epsg() const;
    // The reference system's name as a legend gives it: "ETRS89 / UTM zone 32N".
    const char* name() const;

private:
    MapPoint project(double longitude, double latitude, unsigned sourceRefSys);

    spatial::GeodeticCalls& library_;
    preparation::MapProjection projection_;
};

// The EPSG code of a projection, and the projection of "EPSG:25832" or
// "EPSG:31467" (letter case ignored); none for another text.
int epsgOf(preparation::MapProjection projection);
std::optional<preparation::MapProjection> projectionOfText(const std::string& text);

}  // namespace brindle::writers
