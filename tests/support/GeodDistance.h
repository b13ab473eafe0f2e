// PROJ's geod as an independent reader of distances: the geodesic in metres
// between two points on GRS80, which geod solves by Karney's method. Needs
// GEOD_EXECUTABLE, the path of geod, from the test target.
#pragma once

#include "support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace brindle_test {

// Longitudes and latitudes in degrees.
inline double geodMetres(double fromLongitude, double fromLatitude, double toLongitude, double toLatitude) {
    char input[160];
    std::snprintf(input, sizeof input, "%.12f %.12f %.12f %.12f", fromLatitude, fromLongitude, toLatitude,
                  toLongitude);
    const CommandResult result =
        runCommand("echo '" + std::string(input) + "' | " GEOD_EXECUTABLE " -I +ellps=GRS80 -f %.12f");
    EXPECT_EQ(result.status, 0) << result.output;
    std::istringstream fields(result.output);
    std::string forward, back;
    double metres = -1;
    fields >> forward >> back >> metres;
    return metres;
}

}  // namespace brindle_test
