// The shape output: a point per exported record with its attribute record,
// written as an ESRI shapefile (.shp, .shx, .dbf) by the shapefile writer,
// with the reference system (.prj) and code page (.cpg) GIS programs read.
#pragma once

#include "platform/Error.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brindle::preparation { class RunContext; }
namespace brindle::shapefile {
class TSVOGISReadWrite;
class TSVOShapeList;
}  // namespace brindle::shapefile

namespace brindle::writers {

// A shapefile write that did not go through; what() holds the writer's own
// messages, one per line: those it has not shown in a box of its own, or all
// of them, marked as told, when it has shown each, so that no error report
// tells a message twice.
class ShapeWriteError : public platform::Error {
public:
    using platform::Error::Error;
};

// Shapefile readers take a .shp or .dbf of at most 2 GB (their offsets are
// signed 32-bit numbers).
inline constexpr std::uint64_t kShapefileFileLimit = 0x7FFFFFFF;

// The sizes of a point shapefile's .shp and .dbf: rows points, each with an
// attribute record of dbfRecordLength bytes (its deletion flag included) in
// a table of fields fields.
struct PointShapefileSizes {
    std::uint64_t shp = 0;
    std::uint64_t dbf = 0;
};
PointShapefileSizes pointShapefileSizes(std::uint64_t rows, std::uint64_t dbfRecordLength, std::uint64_t fields);

// Throws platform::Error, naming the file and GeoPackage, when a shapefile of
// those sizes would pass what readers take: before anything is written.
void checkShapefileSizes(const PointShapefileSizes& sizes, std::uint64_t rows, const std::filesystem::path& shapeFile);

// The run's shapefile (OutputFile) in the run's mode, after its caption,
// written by a shapefile writer of its own.
void ExportShape(preparation::RunContext& run);

// Finest mode from #interim: 13 fields, the point at the sample's longitude and latitude.
void ExportShapeFinest(preparation::RunContext& run, const std::filesystem::path& outputFile,
                       shapefile::TSVOGISReadWrite& writer);
// Aggregated mode from #output: 9 fields, the point at the grid square's centre.
void ExportShapeAggregated(preparation::RunContext& run, const std::filesystem::path& outputFile,
                           shapefile::TSVOGISReadWrite& writer);

// The .prj (WGS 84 for finest points, ETRS89 for grid centres) and the .cpg
// (the attribute table's code page) beside a written shapefile.
void WriteShapeCompanions(const std::filesystem::path& shapeFile, bool aggregated);
// A code page as a .cpg names it: "1252" for iconv's "WINDOWS-1252" or "CP1252".
std::string codePageFileText(std::string_view iconvName);

// Defines one attribute field: type code first (which resets the width to the
// type's default), then the width unless it is 0.
void AddShapeField(shapefile::TSVOShapeList& list, const std::string& name, std::uint16_t width,
                   std::uint8_t typeCode);

}  // namespace brindle::writers
