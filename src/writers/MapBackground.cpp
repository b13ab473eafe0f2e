// The map background; see MapBackground.h.
#include "writers/MapBackground.h"

#include "platform/Error.h"
#include "platform/I18n.h"
#include "spatial/MtbGraticule.h"
#include "writers/MapText.h"

#include <gdal.h>
#include <ogr_api.h>

#include <cstdio>
#include <memory>

namespace brindle::writers {
namespace {

namespace mtb = spatial::mtb;

// Red, green and blue run from 0 to 1, the scale Cairo uses.
constexpr Rgb kSea{0.851, 0.914, 0.957};
constexpr Rgb kNeighbour{0.906, 0.906, 0.906};
constexpr Rgb kNeighbourBorder{0.70, 0.70, 0.70};
constexpr Rgb kGermany{1, 1, 1};
constexpr Rgb kLandBorder{0.60, 0.60, 0.60};
constexpr Rgb kNationalBorder{0.30, 0.30, 0.30};
constexpr Rgb kGridLine{0.78, 0.78, 0.78};
constexpr Rgb kGridLabel{0.45, 0.45, 0.45};

// Compared exactly with the "iso" property that the constructor asks ReadBorders for.
constexpr const char* kGermanyCode = "DE";

struct DatasetCloser {
    void operator()(void* dataset) const { GDALClose(dataset); }
};
struct FeatureDestroyer {
    void operator()(void* feature) const { OGR_F_Destroy(static_cast<OGRFeatureH>(feature)); }
};

// The rings of a polygon, or of every polygon of a collection.
void addRings(OGRGeometryH geometry, MapProjector& projector, const PageLayout& layout, std::vector<PageRing>& rings) {
    // Flattening drops the Z and M variants of a type, so polygons with heights are taken as well.
    const OGRwkbGeometryType type = wkbFlatten(OGR_G_GetGeometryType(geometry));
    if (type == wkbMultiPolygon || type == wkbGeometryCollection) {
        // Calls itself for each member, so nested collections are followed to their polygons.
        // Points and lines add nothing.
        for (int i = 0; i < OGR_G_GetGeometryCount(geometry); ++i)
            addRings(OGR_G_GetGeometryRef(geometry, i), projector, layout, rings);
        return;
    }
    if (type != wkbPolygon) return;
    // The outer ring and the holes go into the same flat list. Nothing marks a hole; the even-odd
    // fill rule set by the constructor keeps it open.
    for (int i = 0; i < OGR_G_GetGeometryCount(geometry); ++i) {
        OGRGeometryH ring = OGR_G_GetGeometryRef(geometry, i);
        PageRing points;
        for (int p = 0; p < OGR_G_GetPointCount(ring); ++p) {
            const MapPoint point = projector.fromWgs84(OGR_G_GetX(ring, p), OGR_G_GetY(ring, p));
            points.emplace_back(layout.pageX(point.x), layout.pageY(point.y));
        }
        rings.push_back(std::move(points));
    }
}

// Only adds to the current path, so several calls can build up one path that a single fill or
// stroke then uses.
void tracePath(cairo_t* cr, const std::vector<PageRing>& rings) {
    for (const PageRing& ring : rings) {
        // front() on an empty ring would be undefined behaviour.
        if (ring.empty()) continue;
        cairo_move_to(cr, ring.front().first, ring.front().second);
        for (std::size_t i = 1; i < ring.size(); ++i) cairo_line_to(cr, ring[i].first, ring[i].second);
        cairo_close_path(cr);
    }
}


// A graticule line from (lon0, lat0) to (lon1, lat1), followed in steps: it bends in the projection.
void graticuleLine(cairo_t* cr, MapProjector& projector, const PageLayout& layout, double lon0, double lat0,
                   double lon1, double lat1, int steps) {
    // Visits steps + 1 points, both ends included: with 8 steps t runs 0, 0.125 and so on up to 1.
    // steps must be above zero, as it is the divisor.
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const MapPoint point = projector.fromGraticule(lon0 + t * (lon1 - lon0), lat0 + t * (lat1 - lat0));
        if (i == 0)
            cairo_move_to(cr, layout.pageX(point.x), layout.pageY(point.y));
        else
            cairo_line_to(cr, layout.pageX(point.x), layout.pageY(point.y));
    }
}

// Row 7 becomes "07", so row 7 and column 12 join to the sheet number "0712".
std::string twoDigits(int number) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", number);
    return text;
}

void drawGrid(cairo_t* cr, MapProjector& projector, const PageLayout& layout) {
    const SheetRange& sheets = layout.sheets();
    // The southern edge of the last row is the northern edge of the one after it: rows 10 to 12
    // end at sheetRowNorth(13). The eastern edge is found the same way.
    const double north = mtb::sheetRowNorth(sheets.firstRow), south = mtb::sheetRowNorth(sheets.lastRow + 1);
    const double west = mtb::sheetColumnWest(sheets.firstColumn), east = mtb::sheetColumnWest(sheets.lastColumn + 1);
    // A region shows its quadrants too.
    const int parts = sheets.region ? 2 : 1;
    // Three sheet rows of a region give 6 half rows, and the loop below, running to rows
    // inclusive, draws 7 lines.
    const int rows = (sheets.lastRow - sheets.firstRow + 1) * parts;
    const int columns = (sheets.lastColumn - sheets.firstColumn + 1) * parts;
    // A parallel bends by a tenth of a point at most between points four columns apart.
    for (int r = 0; r <= rows; ++r) {
        const double lat = north - r * mtb::kSheetHeight / parts;
        // 40 columns give 10 steps of four columns each; a narrow grid still gets 8.
        graticuleLine(cr, projector, layout, west, lat, east, lat, std::max(columns / 4, 8));
    }
    for (int c = 0; c <= columns; ++c) {
        const double lon = west + c * mtb::kSheetWidth / parts;
        graticuleLine(cr, projector, layout, lon, north, lon, south, 8);
    }
    setColour(cr, kGridLine);
    cairo_set_line_width(cr, sheets.region ? 0.35 : 0.2);
    cairo_stroke(cr);

    // Row numbers along the left edge, column numbers along the top.
    const double size = sheets.region ? 6.5 : 4.2;
    setColour(cr, kGridLabel);
    for (int row = sheets.firstRow; row <= sheets.lastRow; ++row) {
        // Half a sheet below the row's northern edge is its middle. The text is right-aligned and
        // ends 1.5 points left of the grid.
        const MapPoint at = projector.fromGraticule(west, mtb::sheetRowNorth(row) - mtb::kSheetHeight / 2);
        drawText(cr, twoDigits(row), layout.pageX(at.x) - 1.5, layout.pageY(at.y) - size * 0.62,
                 {.size = size, .align = TextAlign::Right});
    }
    for (int column = sheets.firstColumn; column <= sheets.lastColumn; ++column) {
        const MapPoint at = projector.fromGraticule(mtb::sheetColumnWest(column) + mtb::kSheetWidth / 2, north);
        drawText(cr, twoDigits(column), layout.pageX(at.x), layout.pageY(at.y) - size * 1.35,
                 {.size = size, .align = TextAlign::Centre});
    }
    if (!sheets.region) return;
    // A county atlas: each sheet's number inside it, at its top left.
    for (int row = sheets.firstRow; row <= sheets.lastRow; ++row)
        for (int column = sheets.firstColumn; column <= sheets.lastColumn; ++column) {
            // An inset of 4 % of the sheet from its western and northern edges keeps the number
            // off the grid lines.
            const MapPoint at = projector.fromGraticule(mtb::sheetColumnWest(column) + mtb::kSheetWidth * 0.04,
                                                        mtb::sheetRowNorth(row) - mtb::kSheetHeight * 0.04);
            drawText(cr, twoDigits(row) + twoDigits(column), layout.pageX(at.x), layout.pageY(at.y),
                     {.size = 6});
        }
}

}  // namespace

// The rings come back in page coordinates, so they fit only the projector and layout given here.
std::vector<BorderShape> ReadBorders(const std::filesystem::path& file, const char* by, MapProjector& projector,
                                     const PageLayout& layout) {
    // GDAL's drivers are registered only when the GeoJSON one is not there yet.
    if (GDALGetDriverByName("GeoJSON") == nullptr) GDALAllRegister();
    const char* const drivers[] = {"GeoJSON", nullptr};
    std::unique_ptr<void, DatasetCloser> dataset(
        GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr));
    // The layer belongs to the dataset, which therefore stays open until the last feature is read.
    // A file that cannot be opened and one without a layer end in the same error.
    OGRLayerH layer = dataset ? GDALDatasetGetLayer(dataset.get(), 0) : nullptr;
    if (layer == nullptr)
        throw platform::Error(
            platform::formatText(platform::tr("The map background %s cannot be read. It belongs to the add-in folder; "
                                              "install Brindle again."),
                                 {file.string()}),
            file);
    std::vector<BorderShape> shapes;
    OGR_L_ResetReading(layer);
    // Without a property name, or with one the file does not have, the index is -1 and the keys
    // stay empty.
    const int field = by ? OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), by) : -1;
    for (;;) {
        // Each feature is owned here and destroyed at the end of its turn. Its geometry is only
        // borrowed, so the rings are copied out before that.
        std::unique_ptr<void, FeatureDestroyer> feature(OGR_L_GetNextFeature(layer));
        if (!feature) break;
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature.get());
        if (geometry == nullptr) continue;
        BorderShape shape;
        if (field >= 0) shape.key = OGR_F_GetFieldAsString(feature.get(), field);
        addRings(geometry, projector, layout, shape.rings);
        shapes.push_back(std::move(shape));
    }
    return shapes;
}

// Paints from back to front: sea, neighbours, Germany, grid, borders and frame. The grid comes
// after Germany's fill, which would otherwise hide it, and before the borders, which stay unbroken
// on top.
MapBackground::MapBackground(const std::filesystem::path& addinFolder, MapProjector& projector,
                             const PageLayout& layout) {
    const std::filesystem::path folder = addinFolder / "maps";
    const std::vector<BorderShape> countries = ReadBorders(folder / kCountriesFile, "iso", projector, layout);
    const std::vector<BorderShape> laender = ReadBorders(folder / kLaenderFile, nullptr, projector, layout);

    const cairo_rectangle_t page{0, 0, kPageWidth, kPageHeight};
    // A recording surface keeps the drawing operations instead of pixels, so they can be replayed
    // on every page.
    recording_.reset(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &page));
    CairoPtr cr(cairo_create(recording_.get()));
    cairo_t* c = cr.get();
    cairo_rectangle(c, layout.frameLeft(), layout.frameTop(), layout.frameWidth(), layout.frameHeight());
    // Countries reach beyond the map, and the clip cuts them at the frame.
    cairo_clip(c);
    setColour(c, kSea);
    cairo_paint(c);
    // Bevelled joins look as round ones at these widths, and a PDF page costs
    // far less with them: its viewer and Cairo stroke every border again for it.
    cairo_set_line_join(c, CAIRO_LINE_JOIN_BEVEL);
    // A point inside a hole lies within two rings, an even number, and stays unfilled whichever
    // way the rings run.
    cairo_set_fill_rule(c, CAIRO_FILL_RULE_EVEN_ODD);

    std::vector<PageRing> germany;
    for (const BorderShape& country : countries) {
        if (country.key == kGermanyCode) {
            // Germany is set aside because its rings are needed twice, for the fill now and for
            // the border at the end.
            germany.insert(germany.end(), country.rings.begin(), country.rings.end());
            continue;
        }
        tracePath(c, country.rings);
    }
    setColour(c, kNeighbour);
    // Keeps the path so that the stroke below can use it again; the stroke then clears it for the
    // next shape.
    cairo_fill_preserve(c);
    setColour(c, kNeighbourBorder);
    cairo_set_line_width(c, 0.4);
    cairo_stroke(c);

    tracePath(c, germany);
    setColour(c, kGermany);
    // Also covers the part of the neighbours' border lines that falls inside Germany.
    cairo_fill(c);

    drawGrid(c, projector, layout);

    for (const BorderShape& land : laender) tracePath(c, land.rings);
    setColour(c, kLandBorder);
    cairo_set_line_width(c, 0.45);
    cairo_stroke(c);
    // Traced anew because the fill used up the path. Drawn after the Länder, the darker and wider
    // line covers theirs where both run along the national border.
    tracePath(c, germany);
    setColour(c, kNationalBorder);
    cairo_set_line_width(c, 0.8);
    cairo_stroke(c);

    // With the clip still set, the outer half of the frame line would be cut off, leaving 0.25 of
    // its 0.5 points.
    cairo_reset_clip(c);
    cairo_rectangle(c, layout.frameLeft(), layout.frameTop(), layout.frameWidth(), layout.frameHeight());
    setColour(c, kNationalBorder);
    cairo_set_line_width(c, 0.5);
    cairo_stroke(c);
    // A Cairo context keeps its first error and ignores later drawing, so one check at the end
    // covers all the calls above.
    checkCairo(cairo_status(c));
}

void MapBackground::paint(cairo_t* cr) const {
    // Saving and restoring gives the caller's context back with its own source, which the next
    // line replaces.
    cairo_save(cr);
    cairo_set_source_surface(cr, recording_.get(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace brindle::writers
