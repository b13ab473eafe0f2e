// The atlas pages; see MapPage.h.
#include "writers/MapPage.h"

#include "platform/I18n.h"
#include "writers/MapText.h"

#include <algorithm>
#include <cmath>

namespace brindle::writers {
namespace {

using platform::formatText;
using platform::tr;

// Colour of the title, labels and index. It is set again after each symbol, since drawSymbol
// leaves the symbol's colour on the context.
constexpr Rgb kText{0.1, 0.1, 0.1};
// Used for the footer and for the legend's ring sample, which stands for a status and not for a
// period class.
constexpr Rgb kQuiet{0.4, 0.4, 0.4};
// A dot fills this share of its square's smaller side, so neighbours stay apart.
constexpr double kDotShare = 0.42;
// In points: the radius of a record without a cell, and the floor for small cells. It takes over
// once a square's smaller side on the page is under about 1.07 points (0.45 / 0.42).
constexpr double kSmallestRadius = 0.45;
// A ring's line is this share of its radius.
constexpr double kRingShare = 0.4;

// The index: lines on the first page and on each further page, two columns each.
constexpr double kIndexLine = 10;
// Below the settings, whose region text is cut to a few lines.
constexpr double kFirstIndexTop = 300;
// A threshold, not an exact length: regionText tests it before each entry and cuts only between
// entries, so the text can run past it by one entry.
constexpr std::size_t kRegionTextBytes = 200;
constexpr double kIndexTop = 60;
// Ends the index 16 points above the footer, which starts at kPageHeight - 24.
constexpr double kIndexBottom = kPageHeight - 40;
constexpr int kIndexColumns = 2;

// A line that would fit only in part is dropped. The span must hold at least one whole line, as
// drawIndex divides by the result.
int linesBetween(double top, double bottom) { return static_cast<int>((bottom - top) / kIndexLine); }
// The 16 points are the room for the heading "Taxa". DrawFrontPages starts the list at the same
// offset; if the two differed, FrontPageCount would no longer match what is drawn. On a page 842
// points high this would be (802 - 316) / 10 = 48 lines, so 96 entries.
int entriesOnFirstPage() { return linesBetween(kFirstIndexTop + 16, kIndexBottom) * kIndexColumns; }
int entriesOnLaterPage() { return linesBetween(kIndexTop + 16, kIndexBottom) * kIndexColumns; }

// Adds one circle to the current path without painting it. A ring's circle is drawn in by half the
// line's width, so that its outer edge is that of a filled dot: for radius 5 the circle has radius
// 4 and the line width 2, covering 3 to 5.
void traceDot(cairo_t* cr, const PageDot& dot, bool ring) {
    const double radius = ring ? dot.radius * (1 - kRingShare / 2) : dot.radius;
    // Without a new sub-path, cairo_arc would draw a line from the end of the previous circle to
    // the start of this one, and batched dots would be joined.
    cairo_new_sub_path(cr);
    cairo_arc(cr, dot.x, dot.y, radius, 0, 2 * M_PI);
}

// Paints all circles traced since the last call and empties the path, as cairo_stroke and
// cairo_fill both do. One line width serves the whole path, so its rings must share a radius.
void finishDots(cairo_t* cr, bool ring, double radius) {
    if (ring) {
        cairo_set_line_width(cr, radius * kRingShare);
        cairo_stroke(cr);
    } else {
        cairo_fill(cr);
    }
}

void drawSymbol(cairo_t* cr, double x, double y, double radius, const Rgb& colour, bool ring) {
    setColour(cr, colour);
    traceDot(cr, {x, y, radius}, ring);
    finishDots(cr, ring, radius);
}

// Expects dots[i] to be the place of taxon.squares[i], as DotPlacer::of returns them. Squares are
// painted in their order, so a later dot covers an earlier one; batching joins only neighbours in
// the list and keeps that order.
void drawDots(cairo_t* cr, const AtlasPages& atlas, const TaxonMap& taxon, const std::vector<PageDot>& dots,
              DotShapes shapes) {
    const std::vector<int>& periods = atlas.options.maps.periods;
    const int classes = static_cast<int>(periods.size());
    cairo_save(cr);
    const PageLayout& layout = atlas.layout;
    // The clip keeps dots at the map's edge from reaching into the title or the legend;
    // cairo_restore lifts it again.
    cairo_rectangle(cr, layout.frameLeft(), layout.frameTop(), layout.frameWidth(), layout.frameHeight());
    cairo_clip(cr);
    // A run of squares of one class, kind and size is one path when batched.
    int pendingClass = -1;
    bool pendingRing = false;
    double pendingRadius = 0;
    // Paints the pending run with its own kind and radius, not those of the square that ended it.
    // A pendingClass of -1 means nothing is waiting, which also covers the first square and a
    // taxon without squares.
    const auto flush = [&] {
        if (pendingClass >= 0) finishDots(cr, pendingRing, pendingRadius);
        pendingClass = -1;
    };
    for (std::size_t i = 0; i < taxon.squares.size() && i < dots.size(); ++i) {
        const MapSquare& square = taxon.squares[i];
        const PageDot& dot = dots[i];
        const int period = periodClass(square.latestYear, periods);
        // With classes 1, 1, 2 and equal radii and kinds, Batched paints two paths and EachOwn
        // three. The radii are compared exactly, so a slightly different size also starts a new
        // path.
        if (shapes == DotShapes::EachOwn || period != pendingClass || square.ring != pendingRing ||
            dot.radius != pendingRadius) {
            // This has to come before setColour, because the waiting path is painted in whatever
            // colour is set at that moment.
            flush();
            setColour(cr, classColour(period, classes));
            pendingClass = period;
            pendingRing = square.ring;
            pendingRadius = dot.radius;
        }
        traceDot(cr, dot, square.ring);
    }
    // The last run has no following square to end it.
    flush();
    cairo_restore(cr);
}

std::string yearsText(const TaxonMap& taxon) {
    const std::string records = std::to_string(taxon.records);
    // Both years are needed for a span; if either is missing the records count as undated.
    if (!taxon.firstYear || !taxon.lastYear) return formatText(tr("Records: %s, none with a date"), {records});
    if (*taxon.firstYear == *taxon.lastYear)
        return formatText(tr("Records: %s, in %s"), {records, std::to_string(*taxon.firstYear)});
    return formatText(tr("Records: %s, from %s to %s"),
                      {records, std::to_string(*taxon.firstYear), std::to_string(*taxon.lastYear)});
}

// Each char is a status of its own: "XY" becomes "X, Y".
std::string statusLetters(const std::string& letters) {
    std::string text;
    for (const char letter : letters) {
        if (!text.empty()) text += ", ";
        text += letter;
    }
    return text;
}

// The legend's entries, with the number of squares of each when counts are given.
double drawLegend(cairo_t* cr, const AtlasPages& atlas, double top, const std::vector<long>* counts, long rings) {
    const std::vector<int>& periods = atlas.options.maps.periods;
    const int classes = static_cast<int>(periods.size());
    const double left = atlas.layout.frameLeft();
    setColour(cr, kText);
    double y = top + drawText(cr, tr("Latest record in the square"), left, top, {.size = 8, .bold = true}) + 3;
    double x = left;
    // There are two more classes than start years, less one: for the periods 1950 and 1980 the
    // loop runs from 0 to 3, giving "before 1950", "1950 to 1979", "from 1980" and "no date". A
    // counts vector must therefore have periods.size() + 2 elements.
    for (int period = 0; period <= classes + 1; ++period) {
        std::string label = periodLabel(period, periods);
        if (counts) label += " (" + std::to_string((*counts)[period]) + ")";
        const double width = textWidth(cr, label, {.size = 8});
        // An entry that would pass the frame's right edge moves to the next row. With the frame
        // ending at 540, a label 90 wide at x = 450 would reach 552 and so wraps.
        if (x + 12 + width > atlas.layout.frameLeft() + atlas.layout.frameWidth()) {
            x = left;
            y += 12;
        }
        drawSymbol(cr, x + 4, y + 5, 3.6, classColour(period, classes), false);
        setColour(cr, kText);
        drawText(cr, label, x + 11, y, {.size = 8});
        x += 11 + width + 14;
    }
    // Steps below the last row of classes, however many rows there were, so the ring has a line of
    // its own.
    y += 13;
    std::string ring = formatText(tr("Ring: the latest record has the status %s"),
                                  {statusLetters(atlas.options.maps.ringStatus)});
    if (counts) ring += " (" + std::to_string(rings) + ")";
    drawSymbol(cr, left + 4, y + 5, 3.6, kQuiet, true);
    setColour(cr, kText);
    y += drawText(cr, ring, left + 11, y, {.size = 8});
    // The bottom of the legend, from which both callers place what follows.
    return y;
}

std::string gridName(const preparation::RunOptions& options) { return std::string(options.gridSystem().name); }

void drawFooter(cairo_t* cr, const AtlasPages& atlas, int pageNumber) {
    setColour(cr, kQuiet);
    const std::string text = formatText(tr("Grid %s, %s. Borders: Natural Earth. Drawn by Brindle."),
                                        {gridName(atlas.options), atlas.projectionName});
    drawText(cr, text, kPageMargin, kPageHeight - 24, {.size = 6.5});
    if (pageNumber > 0)
        drawText(cr, std::to_string(pageNumber), kPageWidth - kPageMargin, kPageHeight - 24,
                 {.size = 7, .align = TextAlign::Right});
}

std::string modeName(const preparation::RunOptions& options) {
    return options.aggregated() ? tr("aggregated, one dot per square of the grid")
                                : tr("finest, each record's square at its own resolution");
}

std::string periodsText(const std::vector<int>& periods) {
    std::string text;
    for (const int year : periods) text += (text.empty() ? "" : ", ") + std::to_string(year);
    return text;
}

// The region as the user wrote it, its blocks as blocks.
std::string regionText(const preparation::RunOptions& options) {
    // No sheets means no restriction, so the whole country is named. Sheets without a region text
    // are listed themselves.
    if (options.regionSheets.empty()) return tr("Germany");
    const std::vector<std::string> entries =
        options.region.empty() ? options.regionSheets : preparation::splitMtbList(options.region);
    std::string text;
    for (const std::string& entry : entries) {
        // Tested before appending, so the ellipsis appears only when at least one entry is left
        // out.
        if (text.size() > kRegionTextBytes) return text + " …";
        text += (text.empty() ? "" : "; ") + entry;
    }
    return text;
}

void drawIndex(cairo_t* cr, const std::vector<TaxonMap>& taxa, std::size_t first, std::size_t count, double top,
               int firstTaxonPage) {
    const double columnWidth = (kPageWidth - 2 * kPageMargin) / kIndexColumns;
    const int lines = linesBetween(top, kIndexBottom);
    for (std::size_t i = 0; i < count && first + i < taxa.size(); ++i) {
        const int column = static_cast<int>(i) / lines;
        const int line = static_cast<int>(i) % lines;
        const double x = kPageMargin + column * columnWidth;
        const double y = top + line * kIndexLine;
        const TaxonMap& taxon = taxa[first + i];
        setColour(cr, kText);
        // The name wraps 30 points before the column's end and the page number ends 8 points
        // before it, which leaves 22 points for the number.
        drawMarkup(cr, "<i>" + escapedMarkup(taxon.name) + "</i>", x, y,
                   {.size = 7.5, .width = columnWidth - 30});
        // Holds only while each taxon takes exactly one page in the order of taxa: with
        // firstTaxonPage 3, the taxon at index 50 is on page 53.
        drawText(cr, std::to_string(firstTaxonPage + static_cast<int>(first + i)), x + columnWidth - 8, y,
                 {.size = 7.5, .align = TextAlign::Right});
    }
}

}  // namespace

// Takes the class numbers that drawLegend runs through, 0 to periods.size() + 1. periods must not
// be empty, since class 0 reads its first year.
std::string periodLabel(int periodClass, const std::vector<int>& periods) {
    const int classes = static_cast<int>(periods.size());
    if (periodClass > classes) return tr("no date");
    if (periodClass == 0) return formatText(tr("before %s"), {std::to_string(periods.front())});
    if (periodClass == classes) return formatText(tr("from %s"), {std::to_string(periods.back())});
    // A period ends the year before the next one starts: 1950 and 1980 give "1950 to 1979".
    return formatText(tr("%s to %s"), {std::to_string(periods[periodClass - 1]), std::to_string(periods[periodClass] - 1)});
}

// Fills cells_ without a lock, so one placer must not be used from several threads at once. The
// finished dots can then be handed to the page drawing, which does not need the placer.
PageDot DotPlacer::of(const MapSquare& square) {
    // A record without a cell has only its WGS 84 point; it gets the smallest dot and is not kept
    // in the cache.
    if (!square.cell) {
        const MapPoint point = projector_.fromWgs84(square.pointLongitude, square.pointLatitude);
        return {layout_.pageX(point.x), layout_.pageY(point.y), kSmallestRadius};
    }
    const spatial::GridCell& cell = *square.cell;
    // Height and width belong to the key, because cells of different resolution can share a
    // south-west corner. The doubles are compared exactly, so a cell computed slightly differently
    // is simply projected again.
    const auto key = std::make_tuple(cell.south, cell.west, cell.height, cell.width);
    if (const auto found = cells_.find(key); found != cells_.end()) return found->second;
    const double midLat = cell.south + cell.height / 2, midLon = cell.west + cell.width / 2;
    const MapPoint centre = projector_.fromGraticule(midLon, midLat);
    const MapPoint west = projector_.fromGraticule(cell.west, midLat);
    const MapPoint east = projector_.fromGraticule(cell.west + cell.width, midLat);
    const MapPoint south = projector_.fromGraticule(midLon, cell.south);
    const MapPoint north = projector_.fromGraticule(midLon, cell.south + cell.height);
    // The cell's width and height in metres, measured through its middle, as a projected cell is
    // not an exact rectangle. Taking the smaller keeps the dot inside in both directions: a side
    // of 11000 m at 0.0005 points per metre is 5.5 points, giving a radius of 2.31.
    const double side = std::min(std::hypot(east.x - west.x, east.y - west.y), std::hypot(north.x - south.x, north.y - south.y));
    const PageDot dot{layout_.pageX(centre.x), layout_.pageY(centre.y),
                      std::max(kSmallestRadius, side * layout_.scale() * kDotShare)};
    cells_.emplace(key, dot);
    return dot;
}

std::vector<PageDot> DotPlacer::of(const TaxonMap& taxon) {
    std::vector<PageDot> dots;
    dots.reserve(taxon.squares.size());
    for (const MapSquare& square : taxon.squares) dots.push_back(of(square));
    return dots;
}

// Paints from back to front: background, dots, then the texts. dots must belong to this taxon,
// while the legend's counts come from its squares.
void DrawTaxonPage(cairo_t* cr, const AtlasPages& atlas, const TaxonMap& taxon, const std::vector<PageDot>& dots,
                   DotShapes shapes, int pageNumber, PageBase base) {
    cairo_save(cr);
    if (base == PageBase::Background) {
        setColour(cr, {1, 1, 1});
        cairo_paint(cr);
        atlas.background.paint(cr);
    }
    drawDots(cr, atlas, taxon, dots, shapes);

    // The title: the Latin name in italics with its authority, the German name below.
    setColour(cr, kText);
    // Name and authority go into markup, where an unescaped ampersand or angle bracket would be
    // read as syntax.
    std::string title = "<b><i>" + escapedMarkup(taxon.name) + "</i></b>";
    if (!taxon.authority.empty()) title += " <span size=\"smaller\">" + escapedMarkup(taxon.authority) + "</span>";
    const double width = kPageWidth - 2 * kPageMargin;
    // Moves y below the title, including the lines it wrapped to, so the German name does not run
    // into a long title.
    double y = kPageMargin + drawMarkup(cr, title, kPageMargin, kPageMargin, {.size = 15, .width = width});
    if (!taxon.germanName.empty()) drawText(cr, taxon.germanName, kPageMargin, y + 1, {.size = 11, .width = width});

    // One counter per legend entry, two more than there are start years: periodClass gives 0 for
    // years before the first and periods.size() + 1 for no date.
    std::vector<long> counts(atlas.options.maps.periods.size() + 2, 0);
    long rings = 0;
    for (const MapSquare& square : taxon.squares) {
        ++counts[periodClass(square.latestYear, atlas.options.maps.periods)];
        if (square.ring) ++rings;
    }
    y = drawLegend(cr, atlas, atlas.layout.legendTop(), &counts, rings) + 4;
    setColour(cr, kText);
    drawText(cr, yearsText(taxon), atlas.layout.frameLeft(), y, {.size = 8});
    drawFooter(cr, atlas, pageNumber);
    cairo_restore(cr);
}

// One page always, even for no taxa, and then the rest rounded up to whole pages. With 96 entries
// on the first page and 144 on later ones, 300 taxa leave 204, and (204 + 143) / 144 = 2 makes
// three pages. The early return also keeps the unsigned subtraction from wrapping round.
int FrontPageCount(std::size_t taxa) {
    const auto first = static_cast<std::size_t>(entriesOnFirstPage());
    if (taxa <= first) return 1;
    const auto later = static_cast<std::size_t>(entriesOnLaterPage());
    return 1 + static_cast<int>((taxa - first + later - 1) / later);
}

void DrawFrontPages(cairo_t* cr, const AtlasPages& atlas, const std::vector<TaxonMap>& taxa,
                    const std::function<void()>& showPage) {
    // The number of front pages must be known before anything is drawn, as the index on the first
    // page already names the taxa's pages.
    const int frontPages = FrontPageCount(taxa.size());
    const int firstTaxonPage = frontPages + 1;
    const double width = kPageWidth - 2 * kPageMargin;
    setColour(cr, kText);
    double y = kPageMargin + 20;
    y += drawText(cr, tr("Distribution atlas"), kPageMargin, y, {.size = 24, .bold = true}) + 4;
    y += drawText(cr, formatText(tr("%s taxa, one map each"), {std::to_string(taxa.size())}), kPageMargin, y,
                  {.size = 12}) + 18;
    // No counts here: this legend explains the symbols for the whole atlas.
    y = drawLegend(cr, atlas, y, nullptr, 0) + 18;

    setColour(cr, kText);
    y += drawText(cr, tr("Settings of the run"), kPageMargin, y, {.size = 10, .bold = true}) + 3;
    const std::pair<std::string, std::string> settings[] = {
        {tr("Mode"), modeName(atlas.options)},
        {tr("Grid"), gridName(atlas.options)},
        {tr("Periods start"), periodsText(atlas.options.maps.periods)},
        {tr("Ring for the status"), statusLetters(atlas.options.maps.ringStatus)},
        {tr("Projection"), atlas.projectionName},
        {tr("Region"), regionText(atlas.options)},
    };
    for (const auto& [key, value] : settings) {
        drawText(cr, key, kPageMargin, y, {.size = 8});
        // The row is as high as its value, which may wrap; the keys keep a column of 110 points.
        y += drawText(cr, value, kPageMargin + 110, y, {.size = 8, .width = width - 110}) + 1;
    }
    // A fixed top, not the running y, so that FrontPageCount can work out the pages without laying
    // out any text.
    const double indexTop = kFirstIndexTop;
    drawText(cr, tr("Taxa"), kPageMargin, indexTop, {.size = 10, .bold = true});
    // Counts the index places used so far and is the first taxon of the next page. It may pass the
    // number of taxa on the last page, where drawIndex stops at the end of the list.
    std::size_t shown = static_cast<std::size_t>(entriesOnFirstPage());
    drawIndex(cr, taxa, 0, shown, indexTop + 16, firstTaxonPage);
    drawFooter(cr, atlas, 1);
    showPage();
    for (int page = 2; page <= frontPages; ++page) {
        setColour(cr, kText);
        drawText(cr, tr("Taxa"), kPageMargin, kIndexTop, {.size = 10, .bold = true});
        const auto count = static_cast<std::size_t>(entriesOnLaterPage());
        drawIndex(cr, taxa, shown, count, kIndexTop + 16, firstTaxonPage);
        shown += count;
        drawFooter(cr, atlas, page);
        showPage();
    }
}

}  // namespace brindle::writers
