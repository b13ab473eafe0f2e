// One GIS file of one layer written through GDAL/OGR: the file, its layer with
// the declared reference system and fields, and the features one by one, all
// in one transaction where the format has them. GDAL's types stay inside.
#pragma once

#include "platform/Error.h"

#include "spatial/GridSquareOutline.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

namespace brindle::writers {

// GDAL could not create, write or close a file; what() names the file and
// gives GDAL's own reason.
class OgrWriteError : public platform::Error {
public:
    using platform::Error::Error;
};

enum class OgrFieldType { Text, Real, Integer, Date };
enum class OgrGeometry { Point, Polygon };

struct OgrField {
    const char* name;  // UTF-8, as the file shows it
    OgrFieldType type;
};

struct OgrLayer {
    std::string name;
    OgrGeometry geometry;
    int epsg;  // the layer's reference system, by its EPSG code
    std::span<const OgrField> fields;
    std::span<const char* const> options;  // the driver's "NAME=VALUE" layer creation options
};

// Who checks that the file's bytes reach the disk.
enum class OgrWrites {
    ByDriver,  // the driver itself reports a failed write (SQLite under GeoPackage)
    Watched,   // a write watch of ours (WriteWatch.h), for a driver that does not
};

class OgrFile {
public:
    // Creates file with the GDAL driver of that short name ("GPKG"), replacing
    // a file of that name, with the layer and its fields, and starts the
    // transaction when the format has them. Throws OgrWriteError.
    OgrFile(const std::filesystem::path& file, const char* driver, const OgrLayer& layer,
            OgrWrites writes = OgrWrites::ByDriver);
    // Without close(): rolls back, closes and removes the file, quietly (an
    // error is on its way).
    ~OgrFile();
    OgrFile(const OgrFile&) = delete;
    OgrFile& operator=(const OgrFile&) = delete;

    // The next feature, field by field (positions as in the layer's fields);
    // a field not set since the last add() is null.
    void setText(int field, const std::string& utf8);
    void setReal(int field, double value);
    void setInteger(int field, std::int64_t value);
    void setDate(int field, int year, int month, int day);
    // Its geometry, of the layer's type; none set: the feature has none.
    void setPoint(double x, double y);
    // A polygon of one closed ring (x longitude, y latitude).
    void setPolygon(std::span<const spatial::LongLat> ring);
    // Writes the feature and starts the next, empty one. Throws OgrWriteError.
    void add();
    // Commits and closes; a failure here (a full disk) is reported, not lost.
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace brindle::writers
