// The map formats; see MapOutput.h.
#include "writers/MapOutput.h"

#include "platform/Error.h"
#include "platform/I18n.h"
#include "preparation/RunContext.h"
#include "writers/MapFiles.h"
#include "writers/MapPage.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace brindle::writers {
namespace {

namespace fs = std::filesystem;
using platform::formatText;
using platform::tr;

// Taxa a warning names before it says how many more there are.
constexpr std::size_t kNamedInWarning = 20;

// Everything the pages of one run share, made once.
struct MapRun {
    explicit MapRun(preparation::RunContext& run)
        : projector(run.geodesy(), run.options().maps.projection),
          layout(projector, sheetsOfRun(run.options())),
          background(run.addinPath(), projector, layout),
          dots(projector, layout),
          pages{run.options(), layout, background, projector.name()} {}

    // Members are built in the order of their declaration, and each one below uses earlier ones:
    // the layout needs the projector, the background and the dots need both. Reordering them would
    // use unbuilt objects.
    MapProjector projector;
    PageLayout layout;
    MapBackground background;
    DotPlacer dots;
    AtlasPages pages;
};

void warnOfTaxaWithoutSquares(preparation::RunContext& run, const std::vector<std::string>& names) {
    if (names.empty()) return;
    std::string list;
    // With 23 names, the first 20 are listed and the rest become "and 3 more"; the count in front
    // of the list stays 23.
    for (std::size_t i = 0; i < names.size() && i < kNamedInWarning; ++i) list += (i ? ", " : "") + names[i];
    if (names.size() > kNamedInWarning)
        list += formatText(tr(" and %s more"), {std::to_string(names.size() - kNamedInWarning)});
    run.addRunWarning(formatText(tr("%s taxa have no square to draw, so they have no map: %s"),
                                 {std::to_string(names.size()), list}));
}

// Warns about the taxa left out before any drawing starts, so the warning is there even if the
// export is cancelled later.
std::vector<TaxonMap> readMaps(preparation::RunContext& run) {
    run.setProgressCaption(tr("Reading the squares of the maps"));
    std::vector<std::string> withoutSquares;
    std::vector<TaxonMap> taxa = ReadTaxonMaps(run, withoutSquares);
    warnOfTaxaWithoutSquares(run, withoutSquares);
    return taxa;
}

// Calls draw for each taxon with the progress moving and Cancel looked at
// between taxa; false when a cancel stopped it.
bool forEachTaxon(preparation::RunContext& run, const std::vector<TaxonMap>& taxa,
                  const std::function<void(const TaxonMap&, std::size_t)>& draw) {
    run.setProgressCaption(tr("Drawing the distribution maps"));
    for (std::size_t i = 0; i < taxa.size(); ++i) {
        // Looked at before each taxon, so a page once begun is completed and draw is not left
        // halfway.
        if (run.cancelRequested()) return false;
        draw(taxa[i], i);
        // Counts finished taxa, so three taxa report 33, 66 and 100.
        run.setProgress(static_cast<int>((i + 1) * 100 / taxa.size()));
    }
    return true;
}

// The stems of the taxa's files, each once: keys the host never gives (with
// characters a file name cannot hold) could otherwise meet in one name.
std::vector<std::string> uniqueStems(const std::vector<TaxonMap>& taxa) {
    std::vector<std::string> stems;
    std::set<std::string> used;
    for (const TaxonMap& taxon : taxa) {
        std::string stem = mapFileStem(taxon.name, taxon.key);
        // insert tells whether the stem was free. A second taxon with the stem "a_b" gets "a_b_2",
        // a third "a_b_3"; the suffix is added to the plain stem each time, not to the previous
        // try.
        for (int n = 2; !used.insert(stem).second; ++n) stem = mapFileStem(taxon.name, taxon.key) + "_" + std::to_string(n);
        stems.push_back(std::move(stem));
    }
    return stems;
}

// Registers the final path as a file of the run but returns the path to write to, as writtenPath
// gives it. Callers must write to the returned path.
fs::path folderFile(preparation::RunContext& run, const std::string& name) {
    const fs::path final = fs::path(run.options().outputFolder) / name;
    run.addPublishedFile(final);
    return run.options().writtenPath(final);
}

// Runs draw(page, i) for i below count on every core, each thread with a
// page of its own from makePage; this thread moves the progress and looks at
// Cancel. The first exception of a draw stops the others and is thrown here.
void onEveryCore(preparation::RunContext& run, std::size_t count, const std::function<SurfacePtr()>& makePage,
                 const std::function<void(cairo_surface_t*, std::size_t)>& draw) {
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> stop{false};
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto work = [&] {
        // Made inside the thread and reused for all its pictures, so no two threads draw on the
        // same surface and there is no more than one page per thread in memory.
        const SurfacePtr page = makePage();
        // stop is tested before an index is taken; next++ is atomic, so each index goes to one
        // thread only.
        for (std::size_t i; !stop && (i = next++) < count;) {
            try {
                draw(page.get(), i);
            } catch (...) {
                const std::lock_guard lock(failureLock);
                // Only the first failure is kept; threads that were still drawing may fail after
                // it, and the lock orders them.
                if (!failure) failure = std::current_exception();
                stop = true;
            }
            // Counted for failed draws too, as the waiting loop below measures finished attempts.
            ++done;
        }
    };
    {
        // hardware_concurrency may return 0 when the number is unknown; one thread is then still
        // started.
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        std::vector<std::jthread> threads;
        // No more threads than pictures. With a count of 0 none starts and the loop below is
        // skipped, which also avoids dividing by 0.
        for (std::size_t t = 0; t < std::min<std::size_t>(cores, count); ++t) threads.emplace_back(work);
        while (done < count && !stop) {
            // A cancel keeps threads from taking further pictures; those being drawn are still
            // finished.
            if (run.cancelRequested()) stop = true;
            run.setProgress(static_cast<int>(done * 100 / count));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // The block above has ended, so its jthreads are joined and failure can be read without the
    // lock.
    if (failure) std::rethrow_exception(failure);
}

void checkDrawn(cairo_t* cr) { checkCairo(cairo_status(cr)); }

}  // namespace

void ExportPdfMaps(preparation::RunContext& run) {
    const std::vector<TaxonMap> taxa = readMaps(run);
    MapRun maps(run);
    const fs::path file = run.options().writtenPath(run.options().outputFile);
    // Declared before the surface so that it is destroyed after it: Cairo may still write to the
    // sink while the surface is being finished, also when an exception unwinds this function.
    CairoFileSink sink(file);
    SurfacePtr surface(cairo_pdf_surface_create_for_stream(&CairoFileSink::write, &sink, kPageWidth, kPageHeight));
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, tr("Distribution atlas").c_str());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Brindle");
    CairoPtr cr(cairo_create(surface.get()));
    DrawFrontPages(cr.get(), maps.pages, taxa, [&] { cairo_show_page(cr.get()); });
    // Pages count from 1, so with 3 front pages the first taxon is on page 4. The outline links
    // and the page numbers handed to DrawTaxonPage both rest on this.
    const int firstTaxonPage = FrontPageCount(taxa.size()) + 1;
    const bool complete = forEachTaxon(run, taxa, [&](const TaxonMap& taxon, std::size_t i) {
        const int page = firstTaxonPage + static_cast<int>(i);
        cairo_pdf_surface_add_outline(surface.get(), CAIRO_PDF_OUTLINE_ROOT, taxon.name.c_str(),
                                      ("page=" + std::to_string(page)).c_str(), CAIRO_PDF_OUTLINE_FLAG_ITALIC);
        DrawTaxonPage(cr.get(), maps.pages, taxon, maps.dots.of(taxon), DotShapes::Batched, page);
        cairo_show_page(cr.get());
        // A Cairo context keeps its first error and ignores later drawing, so checking after each
        // page stops the export there instead of running through all remaining taxa.
        checkDrawn(cr.get());
    });
    // Also catches an error of the front pages when there is no taxon to draw.
    checkDrawn(cr.get());
    // The context goes first, then finishing makes Cairo write out the rest of the document. The
    // status is read after that, so it covers those last bytes, and before reset() gives the
    // surface up.
    cr.reset();
    cairo_surface_finish(surface.get());
    const cairo_status_t status = cairo_surface_status(surface.get());
    surface.reset();
    // After a cancel the sink is not finished, so neither a write failure nor a Cairo status is
    // reported for the partial document.
    if (complete) sink.finish(status);
}

void ExportSvgMaps(preparation::RunContext& run) {
    const std::vector<TaxonMap> taxa = readMaps(run);
    MapRun maps(run);
    const std::vector<std::string> stems = uniqueStems(taxa);
    // A cancel can be ignored here, because each file is completed within its own turn and nothing
    // follows the loop.
    forEachTaxon(run, taxa, [&](const TaxonMap& taxon, std::size_t i) {
        CairoFileSink sink(folderFile(run, stems[i] + ".svg"));
        SurfacePtr surface(cairo_svg_surface_create_for_stream(&CairoFileSink::write, &sink, kPageWidth, kPageHeight));
        cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PT);
        {
            // The block releases the context before the surface is finished.
            CairoPtr cr(cairo_create(surface.get()));
            // EachOwn is asked for here, where the PDF and PNG exports ask for Batched; the 0
            // stands where the PDF export passes a page number.
            DrawTaxonPage(cr.get(), maps.pages, taxon, maps.dots.of(taxon), DotShapes::EachOwn, 0);
            checkDrawn(cr.get());
        }
        cairo_surface_finish(surface.get());
        const cairo_status_t status = cairo_surface_status(surface.get());
        surface.reset();
        sink.finish(status);
    });
}

void ExportPngMaps(preparation::RunContext& run) {
    const std::vector<TaxonMap> taxa = readMaps(run);
    MapRun maps(run);
    // Rounded to whole pixels; the background and every thread's page use these same numbers,
    // which the byte copy in drawPicture depends on.
    const int width = static_cast<int>(std::lround(kPageWidth * kPngPixelsPerPoint));
    const int height = static_cast<int>(std::lround(kPageHeight * kPngPixelsPerPoint));
    // The background drawn once in pixels; each page starts as a copy of it.
    SurfacePtr background(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    {
        CairoPtr cr(cairo_create(background.get()));
        cairo_scale(cr.get(), kPngPixelsPerPoint, kPngPixelsPerPoint);
        // The surface starts out black, so it is painted white before the background goes on.
        setColour(cr.get(), {1, 1, 1});
        cairo_paint(cr.get());
        maps.background.paint(cr.get());
        checkDrawn(cr.get());
    }
    // Finishes pending drawing before the threads read the pixels directly; from here on the
    // background is only read.
    cairo_surface_flush(background.get());
    // All pictures show the same page layout in the same projection, so one world file text and
    // one side file text serve every taxon.
    const std::string worldFile = worldFileText(maps.layout, kPngPixelsPerPoint);
    const std::string auxXml = auxXmlText(maps.projector.epsg());

    // The projection stays on this thread; the pages are drawn and written on every core.
    std::vector<std::vector<PageDot>> dots;
    std::vector<fs::path> pictures;
    const std::vector<std::string> stems = uniqueStems(taxa);
    // Everything the threads need is prepared here by index: dots, paths and the small side files.
    // They then only read these vectors, and run is not used from several threads.
    for (std::size_t i = 0; i < taxa.size(); ++i) {
        dots.push_back(maps.dots.of(taxa[i]));
        const std::string& stem = stems[i];
        pictures.push_back(folderFile(run, stem + ".png"));
        writeWholeFile(folderFile(run, stem + kWorldFileExtension), worldFile);
        writeWholeFile(folderFile(run, stem + kAuxXmlExtension), auxXml);
    }
    const auto drawPicture = [&](cairo_surface_t* page, std::size_t i) {
        // Cairo requires a flush before its pixels are touched from outside and mark_dirty
        // afterwards, or it may work with stale contents.
        cairo_surface_flush(page);
        // Replaces the whole page, including what the thread's previous picture left. Both
        // surfaces have the same format and size and therefore the same stride, so one copy of
        // stride times height covers them.
        std::memcpy(cairo_image_surface_get_data(page), cairo_image_surface_get_data(background.get()),
                    static_cast<std::size_t>(cairo_image_surface_get_stride(page)) * height);
        cairo_surface_mark_dirty(page);
        {
            CairoPtr cr(cairo_create(page));
            cairo_scale(cr.get(), kPngPixelsPerPoint, kPngPixelsPerPoint);
            // AlreadyThere tells the page drawing that the background has been copied in.
            DrawTaxonPage(cr.get(), maps.pages, taxa[i], dots[i], DotShapes::Batched, 0, PageBase::AlreadyThere);
            checkDrawn(cr.get());
        }
        CairoFileSink sink(pictures[i]);
        // The PNG is written in full during this call, so its status can go straight to finish(),
        // which throws on failure; onEveryCore then stops the other threads.
        sink.finish(cairo_surface_write_to_png_stream(page, &CairoFileSink::write, &sink));
    };
    run.setProgressCaption(tr("Drawing the distribution maps"));
    onEveryCore(run, taxa.size(), [&] { return SurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)); },
                drawPicture);
}

}  // namespace brindle::writers
