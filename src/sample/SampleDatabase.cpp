// The sample records database; see SampleDatabase.h.
#include "sample/SampleDatabase.h"

#include "db/PgConnection.h"
#include "db/SqliteConnection.h"
#include "db/HostSchema.h"
#include "db/RecordsWriter.h"
#include "platform/Error.h"
#include "platform/Regional.h"
#include "platform/I18n.h"
#include "platform/PartFile.h"
#include "platform/ScratchFile.h"
#include "sample/GermanBorder.h"
#include "sample/SampleGeography.h"
#include "sample/SampleTaxa.h"
#include "geodll/geodll.h"
#include "spatial/GeodeticCalls.h"
#include "spatial/GeodeticFailure.h"
#include "spatial/GridSquareCentre.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace brindle::sample {

using namespace db;
namespace {

// splitmix64: the same numbers on every platform and library, unlike the
// distributions of <random>.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double between(double low, double high) { return low + (high - low) * uniform(); }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    bool chance(double p) { return uniform() < p; }
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& items) { return items[static_cast<std::size_t>(below(N))]; }

private:
    std::uint64_t state_;
};

struct Point {
    double lat, lon;
};

// Most records of an atlas project come from its home region (here the
// Weserbergland, all of it in Germany); the rest are spread over Germany.
enum class Spread { Home, Germany };

Spread randomSpread(Random& random) { return random.chance(0.6) ? Spread::Home : Spread::Germany; }

// A point of the spread's box; a point for Germany still has to fall inside its border.
Point pointOf(Random& random, Spread spread) {
    if (spread == Spread::Home) return {random.between(51.4, 52.6), random.between(8.4, 10.6)};
    const GeoBox& germany = germanyBox();
    return {random.between(germany.south, germany.north), random.between(germany.west, germany.east)};
}

// About six draws in ten fall inside the border: more than this many misses
// means the built-in border is broken, and drawing on would never end.
constexpr int kMostDraws = 10000;

[[noreturn]] void throwNoPlaceInGermany() {
    throw platform::Error("None of " + std::to_string(kMostDraws) +
                          " sample places drawn fell inside Germany's border; the border Brindle builds in from "
                          "data/maps/laender.geojson is broken: check that file and build Brindle again");
}

// Points abroad, which every export leaves out: some inside sheet rows and
// columns 1 to 99 but off the German sheets, rows 09 to 87 and columns 00 to 56
// (the region filter removes them), some beyond the grid. Austria's stop short of 47.2 N: nearer,
// the datum shift can put one on a sheet of row 87.
Point foreignPoint(Random& random) {
    switch (random.below(5)) {
        case 0: return {random.between(55.2, 55.8), random.between(9.0, 12.0)};   // Denmark
        case 1: return {random.between(46.5, 47.1), random.between(10.0, 15.0)};  // Austria
        case 2: return {random.between(50.5, 53.5), random.between(15.5, 18.0)};  // Poland
        case 3: return {random.between(51.5, 53.0), random.between(4.5, 5.7)};    // Netherlands
        default: return {random.between(40.0, 43.0), random.between(-4.0, -1.0)}; // Spain
    }
}

const std::array<const char*, 16> kPlaces{
    "Hameln, Klütberg", "Bodenwerder, Weserufer", "Holzminden, Solling", "Höxter, Ziegenberg",
    "Bad Pyrmont, Kurpark", "Rinteln, Taubenberg", "Dassel, Ilme", "Polle, Burgberg",
    "Eschershausen, Ith", "Stadtoldendorf, Homburgwald", "Lauenförde, Weserwiesen", "Uslar, Ahlewiesen",
    "Kassel, Dönche", "Göttingen, Kerstlingeröder Feld", "Hann. Münden, Werraufer", "Alfeld, Sieben Berge"};

struct Dates {
    int start, end;
    const char* type;
};

// Records over several decades, more of them recent.
Dates randomDates(Random& random) {
    const double u = random.uniform();
    const int year = 2025 - static_cast<int>(std::floor(75 * u * u));
    const int month = 3 + random.below(8);
    const int day = 1 + random.below(28);
    const double kind = random.uniform();
    if (kind < 0.75) {
        const int date = dayNumber(year, month, day);
        return {date, date, "D"};
    }
    if (kind < 0.85) return {dayNumber(year, month, 1), dayNumber(year, month, 28 + (month == 2 ? 0 : 2)), "O"};
    return {dayNumber(year, 1, 1), dayNumber(year, 12, 31), "Y"};
}

// Slashes as some hosts store German references: "4321/413".
std::string withSlash(const std::string& reference) {
    return reference.size() > 4 ? reference.substr(0, 4) + "/" + reference.substr(4) : reference;
}

// How a recorder gives a German reference: its notation, how much of it
// (QQQ: the sheet and 0 to 3 quadrant digits; QYX: the minute field, the
// quadrant and minute row, or the quadrant only) and whether with a slash.
struct GridForm {
    bool qyx = false;
    std::size_t length = 7;
    bool slash = false;
};

GridForm randomGridForm(Random& random, bool qyx) {
    GridForm form;
    form.qyx = qyx;
    const double cut = random.uniform();
    if (qyx)
        form.length = cut < 0.15 ? 5 : cut < 0.20 ? 6 : 7;
    else
        form.length = cut < 0.05 ? 4 : cut < 0.30 ? 5 : cut < 0.60 ? 6 : 7;
    form.slash = random.chance(0.3);
    return form;
}

// The reference of a point on the MTB graticule (DHDN) in the form, without
// its slash; empty off the grid's sheets.
std::optional<std::string> gridReference(const GridForm& form, Point point) {
    auto reference = form.qyx ? qyxReference(point.lat, point.lon) : qqqReference(point.lat, point.lon, 3);
    if (reference) reference->resize(form.length);
    return reference;
}

SampleRow gridRow(const GridForm& form, const std::string& reference, Point host) {
    SampleRow row;
    row.spatialRef = form.slash ? withSlash(reference) : reference;
    row.spatialRefSystem = form.qyx ? "QYX" : "QQQ";
    row.lat = host.lat;
    row.lon = host.lon;
    return row;
}

SampleRow pointRow(std::string reference, const char* system, Point p) {
    SampleRow row;
    row.spatialRef = std::move(reference);
    row.spatialRefSystem = system;
    row.lat = p.lat;
    row.lon = p.lon;
    return row;
}

// The places of the samples. Whatever is given in a German grid, as latitude
// and longitude or in UTM lies inside Germany's border, and so does the centre
// of a grid reference's square, placed as an export places it: the maps draw
// that centre. The British records lie in Britain, the foreign ones abroad and
// the invalid ones north of the German sheets.
class SamplePlaces {
public:
    SamplePlaces(Random& random, spatial::GeodeticCalls& library) : random_(random), library_(library) {}

    SampleRow next() {
        const double kind = random_.uniform();
        if (kind < 0.45) return germanGridSample(false);
        if (kind < 0.65) return germanGridSample(true);
        if (kind < 0.77) {
            const Point p = latLongInGermany();
            return pointRow(latLongReference(p.lat, p.lon), "LTLN", p);
        }
        if (kind < 0.88) {
            const Point p = pointInGermany(randomSpread(random_));
            return pointRow(utmReference(p.lat, p.lon), "UTM", p);
        }
        if (kind < 0.92) {
            // British records of a recorder's holiday: outside the MTB grid.
            const Point p{random_.between(50.8, 53.5), random_.between(-3.5, 0.5)};
            return pointRow(osgbReference(p.lat, p.lon).value_or("SU 0000 0000"), "OSGB", p);
        }
        if (kind < 0.97) {
            const Point p = foreignPoint(random_);
            return pointRow(latLongReference(p.lat, p.lon), "LTLN", p);
        }
        if (kind < 0.99) {
            // A German reference whose sample has no latitude: never exported.
            SampleRow row = germanGridSample(random_.chance(0.3));
            row.lat.reset();
            row.lon.reset();
            return row;
        }
        // A German reference on a sheet north of the German grid range (rows 02 to 08).
        const GridForm form = randomGridForm(random_, false);
        const Point p{random_.between(55.15, 55.75), random_.between(8.5, 12.0)};
        return gridRow(form, *gridReference(form, p), toHostDatum(p));
    }

private:
    // A WGS 84 point inside the border.
    Point pointInGermany(Spread spread) {
        for (int draw = 0; draw < kMostDraws; ++draw) {
            const Point p = pointOf(random_, spread);
            if (insideGermany(p.lat, p.lon)) return p;
        }
        throwNoPlaceInGermany();
    }

    // On the four decimals of its reference: where a host that reads the
    // reference puts the sample, so that the reference lies in Germany too.
    Point latLongInGermany() {
        const Spread spread = randomSpread(random_);
        for (int draw = 0; draw < kMostDraws; ++draw) {
            const Point drawn = pointOf(random_, spread);
            const Point p{std::round(drawn.lat * 1e4) / 1e4, std::round(drawn.lon * 1e4) / 1e4};
            if (insideGermany(p.lat, p.lon)) return p;
        }
        throwNoPlaceInGermany();
    }

    // The form is chosen first and only the point drawn again, so that places
    // near the border change none of the shares of the forms.
    SampleRow germanGridSample(bool qyx) {
        const GridForm form = randomGridForm(random_, qyx);
        const Spread spread = randomSpread(random_);
        for (int draw = 0; draw < kMostDraws; ++draw) {
            const Point graticule = pointOf(random_, spread);
            const auto reference = gridReference(form, graticule);
            if (!reference) continue;
            const Point host = toHostDatum(graticule);
            if (insideGermany(host.lat, host.lon) && squareCentreInGermany(*reference, qyx))
                return gridRow(form, *reference, host);
        }
        throwNoPlaceInGermany();
    }

    // The centre an export gives the square: the finest square the reference
    // names, moved into ETRS89 by the library.
    bool squareCentreInGermany(std::string reference, bool qyx) {
        // The export reads a QYX minute row as its letter: 3920325 is 39203B5.
        if (qyx && reference.size() >= 7) reference[5] = static_cast<char>('A' + (reference[5] - '1'));
        const spatial::GridCentre centre =
            spatial::GridSquareCentre(reference, qyx ? spatial::GridNotation::Minute : spatial::GridNotation::Quadrant);
        const spatial::TLatLong placed = spatial::CentreToOutputLatLong(library_, centre.X, centre.Y);
        return insideGermany(platform::parseFloat(placed.Lat), platform::parseFloat(placed.Long));
    }

    // A point of the MTB graticule goes into WGS 84 by the same library call
    // that gives the output its grid-square centres, so that converting it
    // back lands in its own square.
    Point toHostDatum(Point graticule) {
        double lon = 0;
        double lat = 0;
        if (library_.coordtrans3(graticule.lon, graticule.lat, GEODLL_COORDSYS_GEOGRAPHIC_DEGREES, GEODLL_REFSYS_DHDN,
                                 lon, lat, GEODLL_COORDSYS_GEOGRAPHIC_DEGREES, GEODLL_REFSYS_WGS84) == 0) {
            // Missing PROJ data is no fault of this point: say what to install.
            if (library_.lastErrorNumber() == GEODLL_ERROR_PROJ_DATA) spatial::RaiseLibraryError(library_, {}, true);
            std::string why = library_.geterrorcode();
            throw platform::Error("The geodetic library could not transform the sample point " +
                                  latLongReference(graticule.lat, graticule.lon) + " from DHDN into WGS 84" +
                                  (why.empty() ? std::string(".") : ": " + why));
        }
        return {lat, lon};
    }

    Random& random_;
    spatial::GeodeticCalls& library_;
};

SampleRow makeSample(Random& random, SamplePlaces& places) {
    SampleRow row = places.next();
    const Dates dates = randomDates(random);
    row.dateStart = dates.start;
    row.dateEnd = dates.end;
    row.dateType = dates.type;
    // The place names belong to the home region.
    const bool home = row.lat && *row.lat >= 51.4 && *row.lat <= 52.6 && *row.lon >= 8.4 && *row.lon <= 10.6;
    if (home && random.chance(0.8)) row.locationName = random.pick(kPlaces);
    return row;
}

// Taxa chosen by weight, and one of the taxon's names: mostly the preferred
// Latin name, sometimes a common name, a synonym or the recommended name.
class NamePicker {
public:
    explicit NamePicker(const std::vector<SampleTaxonName>& names) : names_(names) {
        int total = 0;
        for (int t = 0; t < sampleTaxonCount(); ++t) cumulative_.push_back(total += sampleTaxonWeight(t));
        byTaxon_.resize(static_cast<std::size_t>(sampleTaxonCount()));
        for (const auto& name : names) byTaxon_[static_cast<std::size_t>(name.taxon)].push_back(&name);
    }

    const SampleTaxonName& pick(Random& random) const {
        const int target = random.below(cumulative_.back());
        std::size_t taxon = 0;
        while (cumulative_[taxon] <= target) ++taxon;
        const auto& names = byTaxon_[taxon];
        if (names.size() == 1 || random.chance(0.72)) return *names.front();
        return *names[1 + static_cast<std::size_t>(random.below(static_cast<int>(names.size() - 1)))];
    }

    const SampleTaxonName& any(Random& random) const {
        return names_[static_cast<std::size_t>(random.below(static_cast<int>(names_.size())))];
    }

private:
    const std::vector<SampleTaxonName>& names_;
    std::vector<int> cumulative_;
    std::vector<std::vector<const SampleTaxonName*>> byTaxon_;
};

// Good and bad values of each measurement, as recorders type them.
const std::array<const char*, 16> kStatusValues{"+", "+", "+", "0", "I", "X", "W", "Z", "A", "E", "S", "U", "K",
                                                "?", "x", "unbekannt"};
const std::array<const char*, 14> kRastUnValues{"N", "Nord", "O", "Ost", "E", "East", "S", "Süd", "W",
                                                "West", "U", "unsicher", "X", "?"};
const std::array<const char*, 6> kFeValues{"1", "2", "3", "4", "5", "?"};
const std::array<const char*, 8> kUsrValues{"HMU1", "KWA2", "JBO3", "SWE4", "AFI5", "PDR6", "mey", "X"};

class Generator {
public:
    Generator(Connection& connection, const SampleOptions& options, spatial::GeodeticCalls& library)
        : writer_(connection), options_(options), random_(options.seed), library_(library),
          places_(random_, library) {}

    SampleSummary run() {
        library_.setlanguage(GEODLL_LANGUAGE_ENGLISH);
        const auto names = writeSampleTaxa(writer_);
        summary_.taxonNames = static_cast<long>(names.size());
        const NamePicker picker(names);
        const long occurrences = options_.occurrences;
        const long samples = occurrences > 0 ? std::max(1L, (occurrences + 2) / 3) : 0;
        long occurrence = 0;
        for (long s = 0; s < samples; ++s) {
            const std::string sampleKey = writeSample(s);
            // Occurrences are shared out evenly: about three per sample.
            const long end = (s + 1) * occurrences / samples;
            for (; occurrence < end; ++occurrence) writeOccurrence(occurrence, sampleKey, picker);
        }
        return summary_;
    }

private:
    std::string writeSample(long index) {
        SampleRow row = makeSample(random_, places_);
        row.key = makeKey("BRNDLSA0", static_cast<std::uint64_t>(index) + 1);
        writer_.addSample(row);
        ++summary_.samples;
        if (random_.chance(0.4)) {
            writer_.addSampleData(makeKey("BRNDLSD0", static_cast<std::uint64_t>(++summary_.sampleData)), row.key,
                                  kRastUnMeasurement, random_.pick(kRastUnValues));
        }
        lastSampleDate_ = *row.dateStart;
        return row.key;
    }

    void writeOccurrence(long index, const std::string& sampleKey, const NamePicker& picker) {
        const std::string key = makeKey("BRNDLTO0", static_cast<std::uint64_t>(index) + 1);
        writer_.addOccurrence(key, sampleKey);
        ++summary_.occurrences;
        const double determination = random_.uniform();
        if (determination < 0.01) {
            addDetermination(key, picker.any(random_).taxonListItemKey, false);  // none preferred
        } else if (determination >= 0.015) {
            addDetermination(key, picker.pick(random_).taxonListItemKey, true);
            if (random_.chance(0.05)) addDetermination(key, picker.any(random_).taxonListItemKey, false);
        }  // else: no determination at all
        addOccurrenceData(key, 0.35, kStatusMeasurement, kStatusValues);
        addOccurrenceData(key, 0.08, kFeUMeasurement, kFeValues);
        addOccurrenceData(key, 0.08, kFeHMeasurement, kFeValues);
        addOccurrenceData(key, 0.12, kUsrMeasurement, kUsrValues);
        if (random_.chance(0.2)) {
            writer_.addOccurrenceData(nextOccurrenceDataKey(), key, kAbundanceMeasurement,
                                      std::to_string(1 + random_.below(50)));
        }
    }

    void addDetermination(const std::string& occurrenceKey, const std::string& itemKey, bool preferred) {
        writer_.addDetermination(makeKey("BRNDLTD0", static_cast<std::uint64_t>(++summary_.determinations)),
                                 occurrenceKey, itemKey, preferred, lastSampleDate_);
    }

    template <std::size_t N>
    void addOccurrenceData(const std::string& occurrenceKey, double share, MeasurementKeys keys,
                           const std::array<const char*, N>& values) {
        if (random_.chance(share)) writer_.addOccurrenceData(nextOccurrenceDataKey(), occurrenceKey, keys,
                                                             random_.pick(values));
    }

    std::string nextOccurrenceDataKey() {
        return makeKey("BRNDLOD0", static_cast<std::uint64_t>(++summary_.occurrenceData));
    }

    RecordsWriter writer_;
    SampleOptions options_;
    Random random_;
    spatial::GeodeticCalls& library_;
    SamplePlaces places_;
    SampleSummary summary_;
    int lastSampleDate_ = 0;
};

}  // namespace

SampleSummary fillSampleDatabase(Connection& connection, const SampleOptions& options,
                                 spatial::GeodeticCalls& library) {
    if (options.occurrences < 0) throw std::invalid_argument("The number of occurrences cannot be negative");
    SampleSummary summary;
    fillRecordsDatabase(connection, [&] { summary = Generator(connection, options, library).run(); });
    return summary;
}

SampleSummary writeSampleDatabase(const std::filesystem::path& file, const SampleOptions& options,
                                  spatial::GeodeticCalls& library) {
    platform::checkNewFile(file, N_("the sample database"));
    platform::PartFile partial(file);
    SampleSummary summary;
    {
        const auto connection = openNewRecordsFile(partial.path());
        summary = fillSampleDatabase(*connection, options, library);
    }
    partial.publish();
    return summary;
}

SampleSummary writeSampleToServer(std::string_view uri, const SampleOptions& options,
                                  spatial::GeodeticCalls& library) {
    const auto server = PgConnection::open(uri, OpenMode::ReadWrite);
    if (const std::string table = firstHostTable(*server); !table.empty())
        throw platform::Error("The database " + server->shownAddress() + " already holds the table " + table +
                              "; the sample goes into a database without the host tables");
    // The rows are made as for a file, then copied: the same seed gives the
    // same rows, and one COPY per table is far quicker than an INSERT per row.
    const platform::ScratchFile scratch("sample");
    const auto file = openNewRecordsFile(scratch.path());
    const SampleSummary summary = fillSampleDatabase(*file, options, library);
    copyRecordsToServer(*file, *server);
    return summary;
}

}  // namespace brindle::sample
