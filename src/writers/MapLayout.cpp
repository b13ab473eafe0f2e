// The page of a map; see MapLayout.h.
#include "writers/MapLayout.h"

#include "platform/Error.h"
#include "spatial/MtbGraticule.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brindle::writers {
namespace {

namespace mtb = spatial::mtb;

// Dots from ochre (the oldest period) over green, blue and purple to red (the
// latest); a period class takes colours spread over these.
constexpr Rgb kPeriodColours[] = {
    {0.902, 0.647, 0.196}, {0.416, 0.659, 0.310}, {0.231, 0.545, 0.761}, {0.557, 0.369, 0.635}, {0.753, 0.153, 0.176}};
constexpr Rgb kNoDateColour{0.55, 0.55, 0.55};


}  // namespace

SheetRange sheetsOfRun(const preparation::RunOptions& options) {
    SheetRange range{mtb::kFirstSeriesRow, mtb::kLastSeriesRow, mtb::kFirstSeriesColumn, mtb::kLastSeriesColumn, false};
    bool any = false;
    for (const std::string& sheet : options.regionSheets) {
        if (sheet.size() < 4 || !std::all_of(sheet.begin(), sheet.begin() + 4, [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const int row = std::stoi(sheet.substr(0, 2));
        const int column = std::stoi(sheet.substr(2, 2));
        if (!any) {
            range = {row, row, column, column, true};
            any = true;
        }
        range.firstRow = std::min(range.firstRow, row);
        range.lastRow = std::max(range.lastRow, row);
        range.firstColumn = std::min(range.firstColumn, column);
        range.lastColumn = std::max(range.lastColumn, column);
    }
    return range;
}

PageLayout::PageLayout(MapProjector& projector, const SheetRange& sheets) : sheets_(sheets) {
    // The extent of the sheets' outline, followed along every edge: graticule
    // lines bend in the projection.
    double west = std::numeric_limits<double>::max(), east = -west, south = west, north = -west;
    const double top = mtb::sheetRowNorth(sheets.firstRow), bottom = mtb::sheetRowNorth(sheets.lastRow + 1);
    const double left = mtb::sheetColumnWest(sheets.firstColumn), right = mtb::sheetColumnWest(sheets.lastColumn + 1);
    constexpr int kSteps = 32;
    for (int i = 0; i <= kSteps; ++i) {
        const double t = static_cast<double>(i) / kSteps;
        for (const auto& [lon, lat] : {std::pair{left + t * (right - left), top}, std::pair{left + t * (right - left), bottom},
                                       std::pair{left, bottom + t * (top - bottom)}, std::pair{right, bottom + t * (top - bottom)}}) {
            const MapPoint point = projector.fromGraticule(lon, lat);
            west = std::min(west, point.x);
            east = std::max(east, point.x);
            south = std::min(south, point.y);
            north = std::max(north, point.y);
        }
    }
    // Room for the row numbers left of the grid and the column numbers above it.
    const double labelRoom = 12;
    const double width = east - west, height = north - south;
    scale_ = std::min((frameWidth_ - 2 * labelRoom) / width, (frameHeight_ - 2 * labelRoom) / height);
    // The extent centred in the frame.
    west_ = west - ((frameWidth_ / scale_) - width) / 2;
    north_ = north + ((frameHeight_ / scale_) - height) / 2;
}

Rgb classColour(int periodClass, int periods) {
    const int classes = periods + 1;
    if (periodClass >= classes) return kNoDateColour;
    constexpr int kLast = static_cast<int>(std::size(kPeriodColours)) - 1;
    if (classes == 1) return kPeriodColours[kLast];
    const int at = static_cast<int>(std::lround(static_cast<double>(periodClass) * kLast / (classes - 1)));
    return kPeriodColours[std::clamp(at, 0, kLast)];
}

void checkCairo(cairo_status_t status) {
    if (status != CAIRO_STATUS_SUCCESS) throw platform::Error(std::string("Cairo: ") + cairo_status_to_string(status));
}

void setColour(cairo_t* cr, const Rgb& colour) { cairo_set_source_rgb(cr, colour.r, colour.g, colour.b); }

}  // namespace brindle::writers
