// The GIS outputs written through GDAL/OGR (GeoPackage, GeoJSON): a table of
// OGR formats, each one row, and the translation of the prepared rows into
// features: a point per record in finest mode, the grid square as a polygon
// in aggregated mode.
#pragma once

#include "preparation/RunOptions.h"

#include <filesystem>
#include <span>

namespace brindle::preparation { class RunContext; }

namespace brindle::writers {

struct OgrFormat {
    preparation::OutputFormat format;
    const char* driver;   // GDAL's short name of the driver that writes it
    const char* caption;  // the progress caption (a message id)
    // The driver's "NAME=VALUE" layer creation options in each mode.
    std::span<const char* const> finestOptions;
    std::span<const char* const> aggregatedOptions;
    int aggregatedEpsg;  // the squares' reference system (kAggregatedEpsg, or WGS 84 where the format knows no other)
    // Whether its bytes go through a write watch (WriteWatch.h): the driver
    // looks at no result of its writes itself.
    bool watchWrites;
};

// The layer's name in each mode: fixed, so scripts and project files find it
// whatever the file is called (a name from the file could also be one that a
// GeoPackage reserves, "gpkg...").
inline constexpr const char* kFinestLayer = "records";
inline constexpr const char* kAggregatedLayer = "squares";

// The reference systems of the layers, by EPSG code: the host's latitudes and
// longitudes are WGS 84, the grid squares are carried to ETRS89 as their
// centres. GeoJSON (RFC 7946) is WGS 84 only: its squares keep the ETRS89
// numbers, which in Germany lie less than a metre from WGS 84's.
inline constexpr int kFinestEpsg = 4326;
inline constexpr int kAggregatedEpsg = 4258;
inline constexpr int kWgs84Epsg = 4326;

std::span<const OgrFormat> ogrFormats();
// The OGR format of an output format; throws std::out_of_range when it has none.
const OgrFormat& ogrFormat(preparation::OutputFormat format);

// The run's GIS file (OutputFile) in the run's format and mode, after its caption.
void ExportOgr(preparation::RunContext& run);

// Finest mode from #interim: a point at the sample's longitude and latitude
// (none when either is missing) with the finest CSV's fields, LAT and LONG as
// numbers, and SAMPLE_DATE, the first day of the sample's vague date.
void ExportOgrFinest(preparation::RunContext& run, const OgrFormat& format, const std::filesystem::path& outputFile);
// Aggregated mode from #output and #gridcenter (built by the run's centre
// builder and dropped afterwards): the grid square as a polygon in ETRS89 with
// the aggregated CSV's fields, CENTER_X and CENTER_Y as numbers, RECORDS, and
// FIRST_YEAR and LAST_YEAR of those records.
void ExportOgrAggregated(preparation::RunContext& run, const OgrFormat& format,
                         const std::filesystem::path& outputFile);

}  // namespace brindle::writers
