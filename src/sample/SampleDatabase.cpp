// The sample records database; see SampleDatabase.h.
#include "sample/SampleDatabase.h"

#include "db/PgConnection.h"
#include "db/SqliteConnection.h"
#include "db/HostSchema.h"
#include "db/RecordsWriter.h"
#include "platform/Error.h"
#include "sample/SampleGeography.h"
#include "sample/SampleTaxa.h"
#include "geodll/geodll.h"
#include "spatial/GeodeticCalls.h"
#include "spatial/GeodeticFailure.h"

#include <array>
#include <cstdlib>
#include <unistd.h>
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
// Weserbergland); the rest are spread over Germany.
Point germanPoint(Random& random) {
    if (random.chance(0.6)) return {random.between(51.4, 52.6), random.between(8.4, 10.6)};
    return {random.between(47.45, 54.85), random.between(6.05, 14.95)};
}

// Points abroad: some inside sheet rows and columns 1 to 99 but outside the
// German part of the grid (the region filter removes them), some beyond the grid.
Point foreignPoint(Random& random) {
    switch (random.below(5)) {
        case 0: return {random.between(55.2, 55.8), random.between(9.0, 12.0)};   // Denmark
        case 1: return {random.between(46.5, 47.2), random.between(10.0, 15.0)};  // Austria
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

// point lies on the MTB graticule (DHDN); the row keeps it there until the
// generator moves it into the host's datum.
SampleRow germanSample(Random& random, Point point, bool qyx) {
    SampleRow row;
    if (qyx) {
        std::string reference = *sample::qyxReference(point.lat, point.lon);
        const double cut = random.uniform();
        if (cut < 0.15) reference.resize(5);       // quadrant only
        else if (cut < 0.20) reference.resize(6);  // without the minute column
        row.spatialRef = random.chance(0.3) ? withSlash(reference) : reference;
        row.spatialRefSystem = "QYX";
    } else {
        const double u = random.uniform();
        const int digits = u < 0.05 ? 0 : u < 0.30 ? 1 : u < 0.60 ? 2 : 3;
        const std::string reference = *sample::qqqReference(point.lat, point.lon, digits);
        row.spatialRef = random.chance(0.3) ? withSlash(reference) : reference;
        row.spatialRefSystem = "QQQ";
    }
    row.lat = point.lat;
    row.lon = point.lon;
    return row;
}

SampleRow pointSample(std::string reference, const char* system, Point p) {
    SampleRow row;
    row.spatialRef = std::move(reference);
    row.spatialRefSystem = system;
    row.lat = p.lat;
    row.lon = p.lon;
    return row;
}

SampleRow makeSample(Random& random) {
    SampleRow row;
    const double kind = random.uniform();
    if (kind < 0.45) {
        row = germanSample(random, germanPoint(random), false);
    } else if (kind < 0.65) {
        row = germanSample(random, germanPoint(random), true);
    } else if (kind < 0.77) {
        const Point p = germanPoint(random);
        row = pointSample(sample::latLongReference(p.lat, p.lon), "LTLN", p);
    } else if (kind < 0.88) {
        const Point p = germanPoint(random);
        row = pointSample(sample::utmReference(p.lat, p.lon), "UTM", p);
    } else if (kind < 0.92) {
        // British records of a recorder's holiday: outside the MTB grid.
        const Point p{random.between(50.8, 53.5), random.between(-3.5, 0.5)};
        row = pointSample(sample::osgbReference(p.lat, p.lon).value_or("SU 0000 0000"), "OSGB", p);
    } else if (kind < 0.97) {
        const Point p = foreignPoint(random);
        row = pointSample(sample::latLongReference(p.lat, p.lon), "LTLN", p);
    } else if (kind < 0.99) {
        // A German reference whose sample has no latitude: never exported.
        row = germanSample(random, germanPoint(random), random.chance(0.3));
        row.lat.reset();
        row.lon.reset();
    } else {
        // A German reference on a sheet north of the German grid range (rows 02 to 08).
        row = germanSample(random, {random.between(55.15, 55.75), random.between(8.5, 12.0)}, false);
    }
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

bool isGridReferenced(const SampleRow& row) {
    return row.spatialRefSystem == "QQQ" || row.spatialRefSystem == "QYX";
}

class Generator {
public:
    Generator(Connection& connection, const SampleOptions& options, spatial::GeodeticCalls& library)
        : writer_(connection), options_(options), random_(options.seed), library_(library) {}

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
        SampleRow row = makeSample(random_);
        if (isGridReferenced(row) && row.lat) toHostDatum(row);
        row.key = makeKey("BRNDLSA0", static_cast<std::uint64_t>(index) + 1);
        writer_.addSample(row);
        ++summary_.samples;
        if (random_.chance(0.4)) {
            writer_.addSampleData(makeKey("BRNDLSD0", static_cast<std::uint64_t>(++summary_.sampleData)), row.key,
                                  kRastUnMeasurement, random_.pick(kRastUnValues));
        }
        lastSampleDate_ = row.dateStart;
        return row.key;
    }

    // A grid-referenced point goes from the graticule into WGS 84 by the same
    // library call that gives the output its grid-square centres, so that
    // converting it back lands in its own square.
    void toHostDatum(SampleRow& row) {
        double lon = 0;
        double lat = 0;
        if (library_.coordtrans3(*row.lon, *row.lat, GEODLL_COORDSYS_GEOGRAPHIC_DEGREES, GEODLL_REFSYS_DHDN, lon, lat,
                                 GEODLL_COORDSYS_GEOGRAPHIC_DEGREES, GEODLL_REFSYS_WGS84) == 0) {
            // Missing PROJ data is no fault of this point: say what to install.
            if (library_.lastErrorNumber() == GEODLL_ERROR_PROJ_DATA) spatial::RaiseLibraryError(library_, {}, true);
            std::string why = library_.geterrorcode();
            throw platform::Error("The geodetic library could not transform the sample point " +
                                  latLongReference(*row.lat, *row.lon) + " from DHDN into WGS 84" +
                                  (why.empty() ? std::string(".") : ": " + why));
        }
        row.lat = lat;
        row.lon = lon;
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
    SampleSummary summary_;
    int lastSampleDate_ = 0;
};

}  // namespace

SampleSummary fillSampleDatabase(Connection& connection, const SampleOptions& options,
                                 spatial::GeodeticCalls& library) {
    if (options.occurrences < 0) throw std::invalid_argument("The number of occurrences cannot be negative");
    createRecordsTables(connection);
    Transaction transaction(connection);
    const SampleSummary summary = Generator(connection, options, library).run();
    createRecordsIndexes(connection);
    transaction.commit();
    // Sampled statistics: the planner needs the shape of the data, not exact counts.
    connection.executeScript("PRAGMA analysis_limit=1000; ANALYZE;");
    return summary;
}

SampleSummary writeSampleDatabase(const std::filesystem::path& file, const SampleOptions& options,
                                  spatial::GeodeticCalls& library) {
    // An empty name would build ".part" in the working folder and then fail to rename it.
    if (file.empty()) throw std::invalid_argument("No file name was given for the sample database");
    if (std::filesystem::exists(file))
        throw platform::Error(file.string() + " already exists; choose another name or remove it first");
    const auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    if (!std::filesystem::is_directory(folder))
        throw platform::Error("The folder " + folder.string() + " does not exist");
    std::filesystem::path partial = file;
    partial += ".part";
    // What a killed run of the same file left.
    std::filesystem::remove(partial);
    SampleSummary summary;
    try {
        {
            const auto connection = SqliteConnection::open(partial, OpenMode::Create);
            // A file nobody else sees yet: no need to journal or sync every page.
            connection->executeScript("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
            summary = fillSampleDatabase(*connection, options, library);
        }
        std::filesystem::rename(partial, file);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        throw;
    }
    return summary;
}

namespace {

// The host tables in the order they are copied.
constexpr const char* kHostTables[] = {"Taxon", "Taxon_Version", "Taxon_List_Item", "Index_Taxon_Name", "Sample",
                                       "Taxon_Occurrence", "Taxon_Determination", "Taxon_Occurrence_Data",
                                       "Sample_Data"};

// A scratch SQLite file, removed with its owner.
class ScratchFile {
public:
    ScratchFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brindle-sample-XXXXXX").string();
        const int descriptor = ::mkstemp(pattern.data());
        if (descriptor < 0) throw platform::Error("Cannot create a scratch file in " + pattern);
        ::close(descriptor);
        path_ = pattern;
        std::filesystem::remove(path_);
    }
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace

SampleSummary writeSampleToServer(std::string_view uri, const SampleOptions& options,
                                  spatial::GeodeticCalls& library) {
    const auto server = PgConnection::open(uri, OpenMode::ReadWrite);
    for (const char* table : kHostTables)
        if (server->tableExists(table))
            throw platform::Error("The database " + server->shownAddress() + " already holds the table " + table +
                                  "; the sample goes into a database without the host tables");
    // The rows are made as for a file, then copied: the same seed gives the
    // same rows, and one COPY per table is far quicker than an INSERT per row.
    const ScratchFile scratch;
    const auto file = SqliteConnection::open(scratch.path(), OpenMode::Create);
    file->executeScript("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    const SampleSummary summary = fillSampleDatabase(*file, options, library);

    Transaction transaction(*server);
    createRecordsTables(*server);
    for (const char* table : kHostTables) {
        RowSet rows = file->query(std::string("SELECT * FROM ") + table + " ORDER BY rowid");
        std::vector<std::string> columns;
        for (int i = 0; i < rows.fieldCount(); ++i) columns.push_back(rows.fieldName(i));
        server->copyRows(table, columns, rows);
    }
    createRecordsIndexes(*server);
    transaction.commit();
    // The planner needs the shape of the data.
    for (const char* table : kHostTables) server->execute(std::string("ANALYZE ") + table);
    return summary;
}

}  // namespace brindle::sample
