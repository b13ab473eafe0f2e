// Where everything of a distribution map goes on its A4 page: the map frame,
// the extent of the grid it shows, the transform from the projection's metres
// to the page's points, and the colours of the period classes.
#pragma once

#include "writers/MapProjection.h"

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

namespace brindle::writers {

// Owners of Cairo's objects.
struct CairoDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using CairoPtr = std::unique_ptr<cairo_t, CairoDeleter>;
using SurfacePtr = std::unique_ptr<cairo_surface_t, CairoDeleter>;

// Throws platform::Error with Cairo's words for a status other than success.
void checkCairo(cairo_status_t status);

// A4 portrait, in points.
inline constexpr double kPageWidth = 595.276;
inline constexpr double kPageHeight = 841.89;
inline constexpr double kPageMargin = 28;

struct Rgb {
    double r = 0, g = 0, b = 0;
};

// The sheets a map shows, by row and column of the MTB grid (inclusive).
struct SheetRange {
    int firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
    bool region = false;  // the sheets of a region list, not the whole series
};

// The sheets of the run: the German series, or the block that holds every sheet of its region list.
SheetRange sheetsOfRun(const preparation::RunOptions& options);

class PageLayout {
public:
    // Fits the sheets' projected extent into the page's map frame.
    PageLayout(MapProjector& projector, const SheetRange& sheets);

    // The frame the map is drawn in, in points from the page's top left.
    double frameLeft() const { return frameLeft_; }
    double frameTop() const { return frameTop_; }
    double frameWidth() const { return frameWidth_; }
    double frameHeight() const { return frameHeight_; }
    // Where the legend starts below the frame.
    double legendTop() const { return frameTop_ + frameHeight_ + 10; }

    double pageX(double easting) const { return frameLeft_ + (easting - west_) * scale_; }
    double pageY(double northing) const { return frameTop_ + (north_ - northing) * scale_; }
    double eastingOf(double pageX) const { return west_ + (pageX - frameLeft_) / scale_; }
    double northingOf(double pageY) const { return north_ - (pageY - frameTop_) / scale_; }
    // Points per metre.
    double scale() const { return scale_; }
    const SheetRange& sheets() const { return sheets_; }

private:
    SheetRange sheets_;
    double frameLeft_ = kPageMargin;
    double frameTop_ = 92;
    double frameWidth_ = kPageWidth - 2 * kPageMargin;
    double frameHeight_ = 628;
    double west_ = 0, north_ = 0, scale_ = 1;
};

// The colour of a period class (periodClass): the periods from the oldest to
// the latest, then "no date".
Rgb classColour(int periodClass, int periods);

void setColour(cairo_t* cr, const Rgb& colour);

}  // namespace brindle::writers
