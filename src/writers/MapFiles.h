// The files of the map formats: the safe file name of a taxon's map, the
// world file and the reference system of a georeferenced PNG, and a sink that
// takes Cairo's bytes into a file so that every failed write is an exception.
#pragma once

#include "writers/FileStream.h"
#include "writers/MapLayout.h"

#include <cairo.h>

#include <exception>
#include <filesystem>
#include <string>

namespace brindle::writers {

// "Bellis_perennis_NBNSYS0000004105": the Latin name in ASCII letters, digits
// and "-" (umlauts spelt out, anything else one "_"), cut to a length every
// file system takes, then the taxon list item key, which keeps names unique.
std::string mapFileStem(const std::string& latinName, const std::string& key);

// The six lines of a world file (.pgw) for a picture of the page drawn at
// pixelsPerPoint: pixel sizes and the centre of the top left pixel, in metres.
std::string worldFileText(const PageLayout& layout, double pixelsPerPoint);
// The GDAL side file (.png.aux.xml) that gives the picture its reference system.
std::string auxXmlText(int epsg);

// Cairo's output into a FileStream; finish() reports the first failed write.
class CairoFileSink {
public:
    explicit CairoFileSink(const std::filesystem::path& file) : stream_(file) {}
    static cairo_status_t write(void* sink, const unsigned char* data, unsigned int length);
    // Throws what a write threw, or platform::Error for a Cairo failure (status); closes the file.
    void finish(cairo_status_t status);

private:
    FileStream stream_;
    std::exception_ptr failure_;
};

}  // namespace brindle::writers
