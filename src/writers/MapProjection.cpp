// The map's projection; see MapProjection.h.
#include "writers/MapProjection.h"

#include "geodll/geodll.h"
#include "platform/I18n.h"
#include "platform/TextCompare.h"
#include "spatial/GeodeticCalls.h"
#include "spatial/GeodeticFailure.h"

namespace brindle::writers {
namespace {

using preparation::MapProjection;

constexpr std::uint32_t kUtmZone = 32;
constexpr std::uint32_t kGaussKruegerZone = 3;

constexpr const char* kPointNotProjected = N_("A point of the map could not be projected.");

}  // namespace

// Anything but Utm32 counts as Gauss-Krueger zone 3, the same split that project and name make; a
// third projection has to be added in all three.
int epsgOf(MapProjection projection) { return projection == MapProjection::Utm32 ? 25832 : 31467; }

// Compares with codes built by epsgOf, so the two directions cannot drift apart. The whole text
// must match: a bare "25832" without its prefix gives none.
std::optional<MapProjection> projectionOfText(const std::string& text) {
    for (const MapProjection projection : {MapProjection::Utm32, MapProjection::GaussKrueger3})
        if (platform::equalsIgnoringCase(text, "EPSG:" + std::to_string(epsgOf(projection)))) return projection;
    return std::nullopt;
}

MapProjector::MapProjector(spatial::GeodeticCalls& library, MapProjection projection)
    : library_(library), projection_(projection) {
    library_.setlanguage(GEODLL_LANGUAGE_ENGLISH);
}

// MTB cells are given in DHDN. Passing them as WGS 84 would shift the dots against the borders.
MapPoint MapProjector::fromGraticule(double longitude, double latitude) {
    return project(longitude, latitude, GEODLL_REFSYS_DHDN);
}

MapPoint MapProjector::fromWgs84(double longitude, double latitude) {
    return project(longitude, latitude, GEODLL_REFSYS_WGS84);
}

// Grid, reference system and zone are chosen together from the projection, since coordinates are
// right only with all three. The library writes its result into point.
MapPoint MapProjector::project(double longitude, double latitude, unsigned sourceRefSys) {
    MapPoint point;
    const bool utm = projection_ == MapProjection::Utm32;
    const std::uint16_t done = library_.coordtrans(
        longitude, latitude, GEODLL_COORDSYS_GEOGRAPHIC_DEGREES, sourceRefSys, point.x, point.y,
        utm ? GEODLL_COORDSYS_UTM : GEODLL_COORDSYS_GAUSS_KRUEGER, utm ? GEODLL_REFSYS_ETRS89 : GEODLL_REFSYS_DHDN,
        utm ? kUtmZone : kGaussKruegerZone);
    // A return of 0 means the point was refused, and the failure is raised here so that no dot
    // lands at an unprojected place.
    if (done == 0) spatial::RaiseLibraryError(library_, platform::tr(kPointNotProjected), true);
    return point;
}

int MapProjector::epsg() const { return epsgOf(projection_); }

const char* MapProjector::name() const {
    return projection_ == MapProjection::Utm32 ? "ETRS89 / UTM zone 32N" : "DHDN / 3-degree Gauss-Kruger zone 3";
}

}  // namespace brindle::writers
