// The pages of a distribution atlas: one page per taxon (its title, its
// squares as dots over the background, the legend with the count of each
// class), and the front pages of the PDF (title, legend, the run's settings,
// the index of the taxa with their pages).
#pragma once

#include "writers/MapBackground.h"
#include "writers/MapData.h"

#include <functional>
#include <map>
#include <tuple>

namespace brindle::writers {

// Where a square's dot goes on the page, and how large it is.
struct PageDot {
    double x = 0, y = 0, radius = 0;
};

// The dots of the squares, each projected once: many taxa share a square.
class DotPlacer {
public:
    DotPlacer(MapProjector& projector, const PageLayout& layout) : projector_(projector), layout_(layout) {}
    PageDot of(const MapSquare& square);
    // The dots of a taxon's squares, in their order.
    std::vector<PageDot> of(const TaxonMap& taxon);

private:
    MapProjector& projector_;
    const PageLayout& layout_;
    std::map<std::tuple<double, double, double, double>, PageDot> cells_;
};

// What every page of a run shares; nothing of it changes while pages are
// drawn, so pages may be drawn side by side.
struct AtlasPages {
    const preparation::RunOptions& options;
    const PageLayout& layout;
    const MapBackground& background;
    const char* projectionName;
};

// How the dots are drawn: one shape each (SVG, where each square is a symbol
// of its own), or the dots of a class in one path (fewer bytes in a PDF).
enum class DotShapes { EachOwn, Batched };

// Whether a page is drawn over the background, or the caller put it there (a copy of its pixels).
enum class PageBase { Background, AlreadyThere };

// Draws a taxon's page with the dots of its squares (DotPlacer) onto cr
// (user space in points); pageNumber 0 draws none.
void DrawTaxonPage(cairo_t* cr, const AtlasPages& atlas, const TaxonMap& taxon, const std::vector<PageDot>& dots,
                   DotShapes shapes, int pageNumber, PageBase base = PageBase::Background);

// The front pages of the atlas for these taxa, each taxon's page numbered
// after them in their order. Calls showPage after each front page.
int FrontPageCount(std::size_t taxa);
void DrawFrontPages(cairo_t* cr, const AtlasPages& atlas, const std::vector<TaxonMap>& taxa,
                    const std::function<void()>& showPage);

// The label of a period class: "before 1950", "1950–1979", "from 1980", "no date".
std::string periodLabel(int periodClass, const std::vector<int>& periods);

}  // namespace brindle::writers
