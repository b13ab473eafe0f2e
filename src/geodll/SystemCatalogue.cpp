/*
 * Resolves the numeric arguments of a call into SystemId values and turns those into PROJ
 * coordinate reference systems. sourceSystem and targetSystem check the numbers and settle the
 * zone, from the millions of the easting, the strip or the source longitude. createCrs then takes
 * the EPSG geographic system of the datum and, for projected systems, joins it with a conversion
 * and easting/northing axes in metres. It does not repeat the earlier checks, so the SystemId it
 * gets must already hold known numbers. A failed PROJ creation becomes a GeodeticError.
 */
#include "geodll/SystemCatalogue.h"

#include "geodll/GeodeticError.h"

#include <proj_experimental.h>

#include <algorithm>
#include <cmath>

namespace brindle::geodll {

namespace {

constexpr double kDegree = 0.0174532925199433;  // radians, as the EPSG data gives it

// The EPSG geographic system of each datum; every projected system is built on one.
const char* geodeticCrsCode(std::uint32_t refSys) {
    switch (refSys) {
    case GEODLL_REFSYS_WGS84: return "4326";
    case GEODLL_REFSYS_ETRS89: return "4258";
    case GEODLL_REFSYS_DHDN: return "4314";
    case GEODLL_REFSYS_BELGE_1972: return "4313";
    // Null marks an unknown datum. checkRefSys relies on it, while createCrs passes the code on
    // untested, so refSys must have been checked before.
    default: return nullptr;
    }
}

void checkCoordSys(std::uint32_t coordSys) {
    switch (coordSys) {
    case GEODLL_COORDSYS_GEOGRAPHIC:
    case GEODLL_COORDSYS_GEOGRAPHIC_DEGREES:
    case GEODLL_COORDSYS_GAUSS_KRUEGER:
    case GEODLL_COORDSYS_UTM:
    case GEODLL_COORDSYS_BELGIAN_LAMBERT_72:
    // Accepted even while no user system is defined; conversionFor reports that later.
    case GEODLL_COORDSYS_USER:
        return;
    default:
        throw GeodeticError(GEODLL_ERROR_UNKNOWN_COORDSYS,
                            "Unknown coordinate system " + std::to_string(coordSys) + ".",
                            "Unbekanntes Koordinatensystem " + std::to_string(coordSys) + ".");
    }
}

void checkRefSys(std::uint32_t refSys) {
    if (geodeticCrsCode(refSys)) return;
    throw GeodeticError(GEODLL_ERROR_UNKNOWN_REFSYS,
                        "Unknown reference system " + std::to_string(refSys) + ".",
                        "Unbekanntes Bezugssystem " + std::to_string(refSys) + ".");
}

// Expects Gauss-Krueger or UTM; anything else would end in the UTM message. Zone 0 is refused, so
// callers handle strip 0 beforehand.
std::uint32_t checkedZone(std::uint32_t coordSys, std::uint32_t strip) {
    if (coordSys == GEODLL_COORDSYS_GAUSS_KRUEGER && strip >= 1 && strip <= GEODLL_GAUSS_KRUEGER_ZONES)
        return strip;
    if (coordSys == GEODLL_COORDSYS_UTM && strip >= 1 && strip <= GEODLL_UTM_ZONES) return strip;
    const std::string n = std::to_string(strip);
    if (coordSys == GEODLL_COORDSYS_GAUSS_KRUEGER)
        throw GeodeticError(GEODLL_ERROR_INVALID_STRIP,
                            "Strip " + n + " is not a Gauss-Krueger zone (1 to 120).",
                            "Streifen " + n + " ist keine Gauß-Krüger-Zone (1 bis 120).");
    throw GeodeticError(GEODLL_ERROR_INVALID_STRIP, "Strip " + n + " is not a UTM zone (1 to 60).",
                        "Streifen " + n + " ist keine UTM-Zone (1 bis 60).");
}

// Longitude in [-180, 180).
double normalisedLongitude(double longitude) {
    // fmod keeps the sign of its first operand, hence the correction below: -190 gives -10, then
    // 350, then 170. 190 gives 10 and then -170, and 180 itself becomes -180.
    const double wrapped = std::fmod(longitude + 180.0, 360.0);
    return (wrapped < 0 ? wrapped + 360.0 : wrapped) - 180.0;
}

std::uint32_t zoneOfLongitude(std::uint32_t coordSys, double longitude) {
    const double lon = normalisedLongitude(longitude);
    if (coordSys == GEODLL_COORDSYS_UTM) {
        // Zones are 6 degrees wide and start at -180: longitude 10 gives floor(190 / 6) = 31, so
        // zone 32. The cap below matters when rounding in the wrap yields exactly 180, which would
        // count as zone 61.
        const auto zone = static_cast<std::uint32_t>(std::floor((lon + 180.0) / 6.0)) + 1;
        return std::min<std::uint32_t>(zone, GEODLL_UTM_ZONES);
    }
    // Gauss-Krueger: the nearest multiple of 3 degrees is the central meridian.
    long zone = std::lround(lon / 3.0);
    // Zones west of Greenwich, and the one centred on it, count from the top: longitude -4 rounds
    // to -1 and becomes 119, longitude 1 rounds to 0 and becomes 120. Longitude 10 rounds to 3,
    // central meridian 9, and stays.
    if (zone <= 0) zone += GEODLL_GAUSS_KRUEGER_ZONES;
    return static_cast<std::uint32_t>(zone);
}

// Coordinate system 6 is stored as 0, so each geographic system has one SystemId.
std::uint32_t storedCoordSys(std::uint32_t coordSys) {
    // Without this, systems 0 and 6 would get separate cache entries, and isGeographic would miss
    // system 6.
    if (coordSys == GEODLL_COORDSYS_GEOGRAPHIC_DEGREES) return GEODLL_COORDSYS_GEOGRAPHIC;
    return coordSys;
}

PjPtr checked(PJ_CONTEXT* context, PJ* object, const std::string& what) {
    if (!object)
        throw GeodeticError(GEODLL_ERROR_PROJ_DATA,
                            "PROJ cannot build " + what + ": " + lastProjError(context) + ".",
                            "PROJ kann " + what + " nicht bilden: " + lastProjError(context) + ".");
    return PjPtr(object);
}

PjPtr epsgCrs(PJ_CONTEXT* context, const char* code) {
    return checked(context,
                   proj_create_from_database(context, "EPSG", code, PJ_CATEGORY_CRS, 0, nullptr),
                   std::string("EPSG:") + code);
}

// The parameter order differs from PROJ's: p[0] is the central meridian and p[1] the latitude of
// origin, but PROJ expects the latitude first. For transverse Mercator p[2] is the scale and p[3],
// p[4] are the false easting and northing; for Lambert p[2], p[3] are the standard parallels and
// p[4], p[5] the false easting and northing.
PjPtr userConversion(PJ_CONTEXT* context, const UserSystem& user) {
    const double* p = user.parameters;
    if (user.projection == 1)
        return checked(context,
                       proj_create_conversion_transverse_mercator(context, p[1], p[0], p[2], p[3],
                                                                  p[4], "Degree", kDegree,
                                                                  "Metre", 1.0),
                       "the user system");
    return checked(context,
                   proj_create_conversion_lambert_conic_conformal_2sp(
                       context, p[1], p[0], p[2], p[3], p[4], p[5], "Degree", kDegree, "Metre", 1.0),
                   "the user system");
}

PjPtr conversionFor(PJ_CONTEXT* context, const SystemId& system, const UserSystem* user) {
    switch (system.coordSys) {
    case GEODLL_COORDSYS_GAUSS_KRUEGER:
        // Zone 3 gets central meridian 9 and false easting 3500000, so the zone number leads the
        // easting; sourceSystem reads it back from there.
        return checked(context,
                       proj_create_conversion_transverse_mercator(
                           context, 0.0, 3.0 * system.zone, 1.0, system.zone * 1e6 + 500000.0, 0.0,
                           "Degree", kDegree, "Metre", 1.0),
                       "Gauss-Krueger zone " + std::to_string(system.zone));
    case GEODLL_COORDSYS_UTM:
        // The final 1 selects the northern form, without a false northing, so points south of the
        // equator have negative northings.
        return checked(context, proj_create_conversion_utm(context, static_cast<int>(system.zone), 1),
                       "UTM zone " + std::to_string(system.zone));
    case GEODLL_COORDSYS_BELGIAN_LAMBERT_72: {
        // Belge 1972 / Belgian Lambert 72: its conversion, put on whichever datum is asked for.
        const PjPtr lambert = epsgCrs(context, "31370");
        return checked(context, proj_crs_get_coordoperation(context, lambert.get()),
                       "Belgian Lambert 72");
    }
    default:
        if (!user)
            throw GeodeticError(GEODLL_ERROR_USER_SYSTEM_UNDEFINED,
                                "Coordinate system 1000 is used before setusercoordsys1 defined it.",
                                "Koordinatensystem 1000 wird benutzt, bevor setusercoordsys1 es "
                                "definiert hat.");
        return userConversion(context, *user);
    }
}

}  // namespace

SystemId sourceSystem(std::uint32_t coordSys, std::uint32_t refSys, std::uint32_t strip,
                      double sourceX) {
    checkCoordSys(coordSys);
    checkRefSys(refSys);
    if (coordSys == GEODLL_COORDSYS_GAUSS_KRUEGER) {
        // 3500000 / 1e6 floors to 3, so zone 3; 500000 floors to 0 and is refused. The range is
        // tested before the cast because converting a double that does not fit the unsigned
        // integer is undefined. The strip argument plays no part.
        const double millions = std::floor(sourceX / 1e6);
        if (!(millions >= 1 && millions <= static_cast<double>(GEODLL_GAUSS_KRUEGER_ZONES))) {
            const std::string x = formatNumber(sourceX);
            throw GeodeticError(GEODLL_ERROR_INVALID_STRIP,
                                "The Gauss-Krueger easting " + x +
                                    " carries no zone number (1 to 120) in its millions.",
                                "Der Gauß-Krüger-Rechtswert " + x +
                                    " enthält in den Millionen keine Zonennummer (1 bis 120).");
        }
        return {coordSys, refSys, static_cast<std::uint32_t>(millions)};
    }
    if (coordSys == GEODLL_COORDSYS_UTM) {
        // coordtrans passes strip 0 for its source, so a UTM source needs coordtrans3.
        if (strip == 0)
            throw GeodeticError(GEODLL_ERROR_INVALID_STRIP,
                                "UTM source coordinates need their zone as strip number (1 to 60).",
                                "UTM-Quellkoordinaten brauchen ihre Zone als Streifennummer "
                                "(1 bis 60).");
        return {coordSys, refSys, checkedZone(coordSys, strip)};
    }
    return {storedCoordSys(coordSys), refSys, 0};
}

SystemId targetSystem(std::uint32_t coordSys, std::uint32_t refSys, std::uint32_t strip,
                      const SystemId& source, double sourceX) {
    checkCoordSys(coordSys);
    checkRefSys(refSys);
    if (coordSys == GEODLL_COORDSYS_GAUSS_KRUEGER || coordSys == GEODLL_COORDSYS_UTM) {
        if (strip != 0) return {coordSys, refSys, checkedZone(coordSys, strip)};
        // Only with a geographic source is sourceX a longitude; an easting would yield a
        // meaningless zone.
        if (!isGeographic(source))
            throw GeodeticError(GEODLL_ERROR_INVALID_STRIP,
                                "Strip 0 takes the zone from the longitude and needs geographic "
                                "source coordinates; give the zone as strip number.",
                                "Streifen 0 wählt die Zone nach der geographischen Länge und "
                                "braucht geographische Quellkoordinaten; geben Sie die Zone als "
                                "Streifennummer an.");
        return {coordSys, refSys, zoneOfLongitude(coordSys, sourceX)};
    }
    return {storedCoordSys(coordSys), refSys, 0};
}

bool isGeographic(const SystemId& system) { return system.coordSys == GEODLL_COORDSYS_GEOGRAPHIC; }

PjPtr createCrs(PJ_CONTEXT* context, const SystemId& system, const UserSystem* user) {
    PjPtr geodetic = epsgCrs(context, geodeticCrsCode(system.refSys));
    // The EPSG system is complete as it stands, with latitude first; buildTransformation reorders
    // the axes later.
    if (isGeographic(system)) return geodetic;
    const PjPtr conversion = conversionFor(context, system, user);
    const PjPtr axes = checked(
        context, proj_create_cartesian_2D_cs(context, PJ_CART2D_EASTING_NORTHING, "metre", 1.0),
        "a cartesian coordinate system");
    return checked(context,
                   proj_create_projected_crs(context, describeEnglish(system).c_str(),
                                             geodetic.get(), conversion.get(), axes.get()),
                   describeEnglish(system));
}

// Also serves as the name of the projected system in createCrs. The stored number appears, so a
// caller who passed 6 reads 0.
std::string describeEnglish(const SystemId& system) {
    std::string text = "coordinate system " + std::to_string(system.coordSys);
    if (system.zone != 0) text += " (zone " + std::to_string(system.zone) + ")";
    return text + ", reference system " + std::to_string(system.refSys);
}

std::string describeGerman(const SystemId& system) {
    std::string text = "Koordinatensystem " + std::to_string(system.coordSys);
    if (system.zone != 0) text += " (Zone " + std::to_string(system.zone) + ")";
    return text + ", Bezugssystem " + std::to_string(system.refSys);
}

}  // namespace brindle::geodll
