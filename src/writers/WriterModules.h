// The writers that draw on GDAL (GeoPackage, GeoJSON) or on Cairo and Pango
// (the maps) live in modules of the add-in folder, loaded by the runs that
// write those formats: loading GDAL's hundred and more libraries at every
// start would cost each other run more time than its work.
#pragma once

namespace brindle::preparation { class RunContext; }

namespace brindle::writers {

// The module files and the entry each exports: a function of one
// preparation::RunContext& that writes the run's file or files.
inline constexpr const char* kGisModule = "libbrindle_gis.so";
inline constexpr const char* kMapsModule = "libbrindle_maps.so";
inline constexpr const char* kOgrEntry = "brindleExportOgr";
inline constexpr const char* kPdfMapsEntry = "brindleExportPdfMaps";
inline constexpr const char* kPngMapsEntry = "brindleExportPngMaps";
inline constexpr const char* kSvgMapsEntry = "brindleExportSvgMaps";

using ModuleWriter = void (*)(preparation::RunContext& run);

// Each loads its module from the run's add-in folder (once a process: a
// module, like GDAL inside it, stays loaded) and writes through it. Throws
// platform::Error naming the module and what to do when it cannot be loaded.
void ExportOgrThroughModule(preparation::RunContext& run);
void ExportPdfMapsThroughModule(preparation::RunContext& run);
void ExportPngMapsThroughModule(preparation::RunContext& run);
void ExportSvgMapsThroughModule(preparation::RunContext& run);

}  // namespace brindle::writers
