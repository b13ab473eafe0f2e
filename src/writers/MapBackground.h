// The static part of every map of a run, drawn once and painted under each
// page: the sea, the neighbouring countries, Germany and its Länder, the MTB
// sheet grid with its row and column numbers (and, for a region, its
// quadrants and sheet numbers).
#pragma once

#include "writers/MapLayout.h"

#include <filesystem>
#include <string>
#include <vector>

namespace brindle::writers {

// The border files, in the add-in folder's maps/ folder.
inline constexpr const char* kCountriesFile = "countries.geojson";
inline constexpr const char* kLaenderFile = "laender.geojson";

// A ring of page points.
using PageRing = std::vector<std::pair<double, double>>;

// The rings of the polygons of a GeoJSON file (WGS 84), projected onto the
// page; each polygon's rings with the value of property `by`, when given.
struct BorderShape {
    std::string key;  // the property's value
    std::vector<PageRing> rings;
};
std::vector<BorderShape> ReadBorders(const std::filesystem::path& file, const char* by, MapProjector& projector,
                                     const PageLayout& layout);

class MapBackground {
public:
    // Throws platform::Error naming the file when a border file is missing or unreadable.
    MapBackground(const std::filesystem::path& addinFolder, MapProjector& projector, const PageLayout& layout);

    // Paints the background onto a page whose user space is in points.
    void paint(cairo_t* cr) const;

private:
    SurfacePtr recording_;
};

}  // namespace brindle::writers
