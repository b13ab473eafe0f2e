// Distribution maps: one page per taxon in the German atlas style, as one PDF
// atlas (front pages with the legend, the run's settings and an index, then
// the taxa in the order of their names), or a folder with an SVG or a
// georeferenced PNG (world file and reference system beside it) per taxon.
#pragma once

namespace brindle::preparation { class RunContext; }

namespace brindle::writers {

void ExportPdfMaps(preparation::RunContext& run);
void ExportPngMaps(preparation::RunContext& run);
void ExportSvgMaps(preparation::RunContext& run);

// A PNG is the page at this many pixels per point (144 dots per inch).
inline constexpr double kPngPixelsPerPoint = 2;

// The extensions of a georeferenced PNG's companions.
inline constexpr const char* kWorldFileExtension = ".pgw";
inline constexpr const char* kAuxXmlExtension = ".png.aux.xml";

}  // namespace brindle::writers
