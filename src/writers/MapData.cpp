// What the maps show; see MapData.h.
#include "writers/MapData.h"

#include "db/Connection.h"
#include "db/Statements.h"
#include "platform/Error.h"
#include "platform/TextCompare.h"
#include "preparation/RunContext.h"
#include "shapefile/DateNumbers.h"
#include "writers/RowLoop.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

namespace brindle::writers {
namespace {

using db::OutputSource;

// A value that is not a number, or one yearOfDay rejects, yields no year, so countYears leaves the
// taxon's range alone.
std::optional<int> yearOf(const db::Value& value) {
    if (!value.isNumber()) return std::nullopt;
    return yearOfDay(value.asFloat());
}

// Keeps NaN and infinities out of the day comparison in addRecord and out of point coordinates; a
// NaN would compare false with every day, and an infinite day would beat all real ones.
std::optional<double> numberOf(const db::Value& value) {
    if (!value.isNumber()) return std::nullopt;
    const double number = value.asFloat();
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

// Matches a one-letter status, in either case, against the characters of ringStatus, which
// therefore has to hold capitals. With ringStatus "EX", " e " gives a ring, while "ex" has two
// letters and gives none.
bool drawnAsRing(const std::string& status, const std::string& ringStatus) {
    const std::string letter = platform::withoutBlanksAround(status);
    if (letter.size() != 1) return false;
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
    return ringStatus.find(upper) != std::string::npos;
}

// One square of a taxon while its records are read: the latest one decides.
struct SquareSoFar {
    // Place and geometry come from the first record at this place; addRecord rewrites just the
    // year and the ring.
    MapSquare square;
    // Undated records count as this same value, so any dated record beats them.
    double latestDay = -INFINITY;
    std::string status;  // of the latest record, trimmed and in lower case; empty for none or "*"
    // Lets the first record in even when it is undated and without status, which would otherwise
    // tie with the initial values and lose.
    bool any = false;
};

// Collects one taxon across rows that may arrive in any order. Besides grid squares, the map also
// holds points, under their coordinates. Its sorted keys give the squares a fixed order before
// they are sorted by size.
struct TaxonSoFar {
    TaxonMap map;
    std::map<std::string, SquareSoFar> squares;  // by reference and system
};

// Widens the range one end at a time; a missing day leaves its end untouched, so a taxon can have
// a last year without a first.
void countYears(TaxonMap& map, const std::optional<int>& first, const std::optional<int>& last) {
    if (first && (!map.firstYear || *first < *map.firstYear)) map.firstYear = first;
    if (last && (!map.lastYear || *last > *map.lastYear)) map.lastYear = last;
}

// A record takes over its square when it is later; of equally recent ones, as
// the aggregation keeps them, a real status goes before none and the least
// status before the others, so the order of the rows never matters.
void addRecord(SquareSoFar& square, const std::optional<double>& lastDay, const std::string& status, bool ring) {
    const double day = lastDay.value_or(-INFINITY);
    std::string own = platform::withoutBlanksAround(status);
    // "*" is treated as no status, so on the same day it loses to a real one.
    if (own == "*") own.clear();
    for (char& c : own) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool takes = !square.any || day > square.latestDay;
    // On equal days, "e" replaces an empty status and "b" replaces "e", but "e" does not replace
    // "b". Lower case was applied first so that "E" and "e" rank alike.
    if (!takes && day == square.latestDay)
        takes = !own.empty() && (square.status.empty() || own < square.status);
    if (!takes) return;
    square.any = true;
    square.latestDay = day;
    square.status = own;
    // The day can decide the square and still give no year: a fractional day such as 40000.5 takes
    // part in the comparison, but yearOfDay returns none for it.
    square.square.latestYear = lastDay ? yearOfDay(*lastDay) : std::nullopt;
    square.square.ring = ring;
}

// A point has no cell and counts as area 0, which sorts it behind all grid squares and so draws it
// on top of them.
double cellArea(const MapSquare& square) {
    return square.cell ? square.cell->width * square.cell->height : 0;
}

}  // namespace

// Fractional and non-finite numbers are turned away before DateOf sees them; a whole number it
// cannot convert also ends as no year.
std::optional<int> yearOfDay(double day) {
    if (!std::isfinite(day) || day != std::floor(day)) return std::nullopt;
    const auto date = shapefile::DateOf(day);
    if (!date) return std::nullopt;
    return date->year;
}

// periods must be in ascending order for the binary search. A year equal to a start belongs to the
// period it opens: with {1950, 1980}, 1949 gives 0, 1950 gives 1, 1980 gives 2, and no year gives
// 3.
int periodClass(const std::optional<int>& year, const std::vector<int>& periods) {
    if (!year) return static_cast<int>(periods.size()) + 1;
    return static_cast<int>(std::upper_bound(periods.begin(), periods.end(), *year) - periods.begin());
}

// Rows are gathered per taxon and per place, each place keeping its deciding record; then the
// places are flattened into drawing order and the taxa sorted. The taxa of the run are read last
// and compared with what was gathered, to find those with nothing to draw.
std::vector<TaxonMap> ReadTaxonMaps(preparation::RunContext& run, std::vector<std::string>& withoutSquares) {
    const bool aggregated = run.options().aggregated();
    const std::string& ringStatus = run.options().maps.ringStatus;
    const db::OutputLayout layout = aggregated ? db::OutputLayout(db::kMapAggregatedLayout)
                                               : db::OutputLayout(db::kMapFinestLayout);
    const int kKey = db::fieldOf(layout, OutputSource::TaxonKey);
    const int kName = db::fieldOf(layout, OutputSource::TaxonName);
    const int kGerman = db::fieldOf(layout, OutputSource::GermanName);
    const int kAuthority = db::fieldOf(layout, OutputSource::Authority);
    const int kReference = db::fieldOf(layout, aggregated ? OutputSource::Grid : OutputSource::Mtbq);
    const int kSystem = db::fieldOf(layout, OutputSource::OutputSys);
    const int kStatus = db::fieldOf(layout, OutputSource::Status);
    // fieldOf gives a negative index for a column the layout lacks; the tests of kRecords and kLat
    // below rely on that.
    const int kRecords = db::fieldOf(layout, OutputSource::Records);
    const int kLat = db::fieldOf(layout, OutputSource::Lat);
    const int kLong = db::fieldOf(layout, OutputSource::Long);
    const int kFirst = db::fieldOf(layout, OutputSource::FirstDay);
    const int kLast = db::fieldOf(layout, OutputSource::LastDay);

    std::unordered_map<std::string, TaxonSoFar> taxa;
    startRowProgress(run);
    auto rows = run.rows(aggregated ? run.sql().maps.aggregated : run.sql().maps.finest);
    forEachRow(run, rows, [&](const db::RowSet& row) {
        const std::string key = row.field(kKey).asText();
        TaxonSoFar& taxon = taxa[key];
        // Names are taken from the taxon's first row; later rows add just counts, years and
        // squares.
        if (taxon.map.key.empty()) {
            taxon.map.key = key;
            taxon.map.name = row.field(kName).asText();
            taxon.map.germanName = row.field(kGerman).asText();
            taxon.map.authority = row.field(kAuthority).asText();
        }
        // Without a count column each row stands for one record; a negative count is raised to 0
        // so it cannot lower the total.
        const long records = kRecords >= 0 ? std::max<long>(row.field(kRecords).asInteger(), 0) : 1;
        taxon.map.records += records;
        const auto lastDay = numberOf(row.field(kLast));
        // Counts and years are added before the place is looked at, so records that cannot be
        // drawn still show in the totals of a taxon that has other squares.
        countYears(taxon.map, yearOf(row.field(kFirst)), lastDay ? yearOfDay(*lastDay) : std::nullopt);

        const std::string reference = platform::withoutBlanksAround(row.field(kReference).asText());
        const std::string system = platform::withoutBlanksAround(row.field(kSystem).asText());
        std::optional<spatial::GridCell> cell;
        try {
            // A reference that cannot be read as a grid square is no reason to stop the run: cell
            // stays empty and the record falls back to its point below.
            if (!reference.empty()) cell = spatial::GridSquareCell(reference, spatial::NotationOfSystem(system));
        } catch (const platform::Error&) {
        }
        // The system is part of the key, so the same reference in two systems makes two squares.
        std::string place = reference + '|' + system;
        MapSquare square;
        if (cell) {
            square.cell = cell;
        } else {
            // A record without a square of the grid is drawn at its own point, if it has one.
            if (kLat < 0) return;
            const auto lat = numberOf(row.field(kLat));
            const auto lon = numberOf(row.field(kLong));
            if (!lat || !lon) return;
            square.pointLatitude = *lat;
            square.pointLongitude = *lon;
            // to_string writes six decimals, so longitudes 10.1234561 and 10.1234564 both become
            // "10.123456" and, at the same latitude, share one dot placed at the first record's
            // point.
            place = std::to_string(*lon) + ',' + std::to_string(*lat);
        }
        // try_emplace leaves an existing place as it is; the geometry is filled in once, when the
        // place is new.
        auto [at, added] = taxon.squares.try_emplace(place);
        if (added) at->second.square = square;
        const std::string status = row.field(kStatus).asText();
        addRecord(at->second, lastDay, status, drawnAsRing(status, ringStatus));
    });

    std::vector<TaxonMap> maps;
    for (auto& [key, taxon] : taxa) {
        for (auto& [place, square] : taxon.squares) taxon.map.squares.push_back(square.square);
        // Squares of equal area keep the key order of the map, so the drawing order is the same
        // from run to run.
        std::stable_sort(taxon.map.squares.begin(), taxon.map.squares.end(),
                         [](const MapSquare& a, const MapSquare& b) { return cellArea(a) > cellArea(b); });
        // Moves only the map part out; taxon.squares stays filled, and the search for taxa without
        // squares below depends on it.
        if (!taxon.map.squares.empty()) maps.push_back(std::move(taxon.map));
    }
    // Every named taxon of the run that kept no square to draw.
    auto named = run.connection().query(run.sql().output.taxa);
    constexpr int kNamedKey = db::fieldOf(db::kTaxonLayout, OutputSource::TaxonKey);
    constexpr int kNamedName = db::fieldOf(db::kTaxonLayout, OutputSource::TaxonName);
    for (; !named.eof(); named.next()) {
        const auto found = taxa.find(named.field(kNamedKey).asText());
        // Covers both taxa with no row at all and taxa whose rows were all dropped for want of a
        // place.
        if (found == taxa.end() || found->second.squares.empty()) {
            const std::string name = named.field(kNamedName).asText();
            // A taxon without a name is listed by its key, so that the warning still identifies
            // it.
            withoutSquares.push_back(name.empty() ? named.field(kNamedKey).asText() : name);
        }
    }
    // taxa is unordered, so the order is made here; keys are unique, which settles equal names.
    std::sort(maps.begin(), maps.end(), [](const TaxonMap& a, const TaxonMap& b) {
        return a.name != b.name ? a.name < b.name : a.key < b.key;
    });
    std::sort(withoutSquares.begin(), withoutSquares.end());
    return maps;
}

}  // namespace brindle::writers
