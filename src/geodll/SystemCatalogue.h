// How each numbered system of the library (geodll.h) is built as a PROJ
// coordinate reference system.
#pragma once

#include "geodll/ProjHandle.h"
#include "geodll/geodll.h"

#include <cstdint>
#include <string>

namespace brindle::geodll {

// One system as PROJ sees it: coordinate system 6 is stored as 0, and zone is
// 0 for every system without zones.
struct SystemId {
    std::uint32_t coordSys = GEODLL_COORDSYS_GEOGRAPHIC;
    std::uint32_t refSys = GEODLL_REFSYS_WGS84;
    std::uint32_t zone = 0;
    bool operator==(const SystemId&) const = default;
};

// The user system of setusercoordsys1: projection 1 transverse Mercator, 2
// Lambert conformal conic with two standard parallels.
struct UserSystem {
    std::int32_t projection = 0;
    double parameters[8] = {};
    bool operator==(const UserSystem&) const = default;
};

// The source system of a call. A Gauss-Krueger easting carries its zone in its
// millions, so sourceX gives it; a UTM source needs strip.
SystemId sourceSystem(std::uint32_t coordSys, std::uint32_t refSys, std::uint32_t strip,
                      double sourceX);
// The target system of a call. Strip 0 for Gauss-Krueger or UTM takes the zone
// in which the geographic source longitude sourceX lies.
SystemId targetSystem(std::uint32_t coordSys, std::uint32_t refSys, std::uint32_t strip,
                      const SystemId& source, double sourceX);

bool isGeographic(const SystemId& system);

// The coordinate reference system, axes in (X, Y) order once normalised.
// user must be set for GEODLL_COORDSYS_USER.
PjPtr createCrs(PJ_CONTEXT* context, const SystemId& system, const UserSystem* user);

// "coordinate system 2 (zone 3), reference system 17" for messages.
std::string describeEnglish(const SystemId& system);
std::string describeGerman(const SystemId& system);

}  // namespace brindle::geodll
