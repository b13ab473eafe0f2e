// GDAL as the independent reader of the GIS files: read_ogr.py's lines, and
// the points of a feature's geometry parsed back into numbers.
#pragma once

#include "support/IndependentReaders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace brindle::writers::test {

// The Python that has GDAL's bindings (Debian's), preferring the build's own.
inline std::string pythonWithGdal() {
    const std::string configured = BRINDLE_PYTHON;
    if (!configured.empty() && brindle_test::runCommand(configured + " -c 'import osgeo.ogr'").status == 0)
        return configured;
    return "/usr/bin/python3";
}

// read_ogr.py's lines for one of its commands (layer, features, geometry,
// centres); a failing read is a test failure.
inline std::vector<std::string> readOgr(const std::string& command, const std::filesystem::path& file) {
    const auto result =
        brindle_test::runCommand(pythonWithGdal() + " " + BRINDLE_SOURCE_DIR + "/tests/writers/read_ogr.py " +
                                 command + " " + brindle_test::shellQuote(file.string()));
    EXPECT_EQ(result.status, 0) << result.output;
    return brindle_test::lines(result.output);
}

// GDAL's GeoPackage validator; its output lists the errors.
inline brindle_test::CommandResult validateGeoPackage(const std::filesystem::path& file) {
    return brindle_test::runCommand(pythonWithGdal() + " " + BRINDLE_SOURCE_DIR + "/tests/writers/read_ogr.py validate " +
                                    brindle_test::shellQuote(file.string()));
}

using Point = std::pair<double, double>;  // x (longitude), y (latitude)

// A line of "read_ogr.py geometry": "x y, x y, ...".
inline std::vector<Point> pointsOf(const std::string& line) {
    std::vector<Point> points;
    std::istringstream in(line);
    std::string piece;
    while (std::getline(in, piece, ',')) {
        std::istringstream pair(piece);
        Point p;
        if (pair >> p.first >> p.second) points.push_back(p);
    }
    return points;
}

// The values of a "read_ogr.py features" line as their JSON texts: strings
// with their quotes, numbers as written, null.
inline std::vector<std::string> jsonValues(const std::string& line) {
    std::vector<std::string> values;
    std::string current;
    bool inString = false;
    for (std::size_t i = 1; i + 1 < line.size(); ++i) {
        const char c = line[i];
        if (inString && c == '\\') {
            current += c;
            current += line[++i];
            continue;
        }
        if (c == '"') inString = !inString;
        if (!inString && c == ',') {
            values.push_back(current);
            current.clear();
            if (line[i + 1] == ' ') ++i;
            continue;
        }
        current += c;
    }
    if (!current.empty()) values.push_back(current);
    return values;
}

}  // namespace brindle::writers::test
