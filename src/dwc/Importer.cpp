// The import of Darwin Core occurrences into a records database; see Importer.h.
#include "dwc/Importer.h"

#include "db/Connection.h"
#include "db/HostSchema.h"
#include "db/OpenConnection.h"
#include "db/PgConnection.h"
#include "db/RecordsWriter.h"
#include "db/SqliteConnection.h"
#include "dwc/Archive.h"
#include "dwc/LeftOutList.h"
#include "dwc/TermMapping.h"
#include "geodll/geodll.h"
#include "platform/Feedback.h"
#include "platform/I18n.h"
#include "platform/PartFile.h"
#include "platform/Regional.h"
#include "platform/ScratchFile.h"
#include "spatial/GeodeticCalls.h"
#include "spatial/GeodeticFailure.h"
#include "spatial/GridSquareCentre.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

namespace brindle::dwc {
namespace {

// A summary names this many of the establishment values it had no letter for.
constexpr std::size_t kValuesWithoutLetterShown = 5;

}  // namespace

using platform::formatText;
using platform::tr;

// The summary and the list of left-out rows both take their wording from here, so a cause reads
// alike in each. A cause added to the enum without a case here falls out of the switch and gives
// an empty text.
std::string leftOutReason(LeftOutCause cause) {
    switch (cause) {
        case LeftOutCause::Absent: return tr("recorded as absent (occurrenceStatus)");
        case LeftOutCause::NoName: return tr("no scientificName");
        case LeftOutCause::NoPlace: return tr("no place: neither decimal coordinates nor an MTB reference");
        case LeftOutCause::UnreadableCoordinates: return tr("decimalLatitude or decimalLongitude is no number");
        case LeftOutCause::OutsideRange: return tr("coordinates outside -90 to 90 and -180 to 180 degrees");
        case LeftOutCause::UnknownDatum: return tr("a geodeticDatum the geodetic library does not know");
        case LeftOutCause::NotTransformable: return tr("the coordinates cannot be transformed into WGS 84");
        case LeftOutCause::UnreadableGridReference: return tr("an MTB reference that names no grid square");
        case LeftOutCause::OutsideGridSeries: return tr("an MTB sheet outside the German series");
        case LeftOutCause::UnreadableProjectedCoordinates:
            return tr("Gauss-Krüger or UTM coordinates without an easting, northing and zone");
        case LeftOutCause::UnreadableDate: return tr("a date that cannot be read");
    }
    return {};
}

// The causes come out in the order of the enum, as the map sorts by it; a cause that struck no row
// has no entry and so no line.
std::string ImportSummary::text() const {
    long total = 0;
    for (const auto& [cause, count] : leftOut) total += count;
    std::string result = formatText(tr("%s rows read, %s occurrences of %s taxa imported, %s left out"),
                                    {std::to_string(rows), std::to_string(imported), std::to_string(taxa),
                                     std::to_string(total)});
    // The counts are padded on the left to the width of the longest: with 7 and 1234 left out,
    // width is 4 and the 7 gets three blanks before it, so the reasons begin in one column.
    std::size_t width = 0;
    for (const auto& [cause, count] : leftOut) width = std::max(width, std::to_string(count).size());
    for (const auto& [cause, count] : leftOut) {
        const std::string number = std::to_string(count);
        result += "\n  " + std::string(width - number.size(), ' ') + number + "  " + leftOutReason(cause);
    }
    if (withoutStatusLetter > 0) {
        std::string values;
        for (const auto& value : valuesWithoutLetter) values += (values.empty() ? "" : ", ") + value;
        if (withoutStatusLetter > static_cast<long>(valuesWithoutLetter.size()) &&
            valuesWithoutLetter.size() == kValuesWithoutLetterShown)
            values += ", …";
        result += "\n" + formatText(tr("%s rows imported without a status, as the status table has no letter for "
                                        "their establishment: %s"),
                                     {std::to_string(withoutStatusLetter), values});
    }
    return result;
}

ImportCancelled::ImportCancelled() : platform::Error(tr("The import was cancelled; no database was written.")) {}

namespace {

// Cancel and the progress are looked at every so many rows: often enough to
// answer at once, seldom enough to cost nothing.
constexpr long kRowsBetweenLooks = 1000;

// The widths of the host's text columns (data/sql/records_schema.sql), in
// characters: a server refuses a longer text, so the import cuts it there.
constexpr std::size_t kItemNameWidth = 60;    // Taxon.Item_Name, the shortest column a name goes into
constexpr std::size_t kAuthorityWidth = 65;   // Taxon.Authority, Index_Taxon_Name.Authority
constexpr std::size_t kCommonNameWidth = 100; // Index_Taxon_Name.Common_Name
constexpr std::size_t kLocationWidth = 100;   // Sample.Location_Name

// The first width characters of UTF-8 text, never cutting a character.
std::string fitted(std::string_view text, std::size_t width) {
    // Counts code points by their first bytes: a UTF-8 continuation byte has the form 10xxxxxx and
    // is passed over. The cut comes at the first byte of the character that no longer fits. With
    // width 2, "aäb" is cut before the b, at byte 3, and keeps both bytes of the ä; a text of
    // exactly width characters comes back whole.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (starts && characters++ == width) return std::string(text.substr(0, i));
    }
    return std::string(text);
}

struct Point {
    double lat = 0;
    double lon = 0;
};

// Where a row's sample lies: its reference as the host keeps it and its WGS 84 point.
struct Place {
    std::string reference;
    std::string system;
    Point point;
};

std::string latLongReference(Point p) {
    char text[48];
    // The sign becomes the hemisphere letter, so the numbers are printed without it: 51.5 and
    // -0.25 give "51.5000N, 0.2500W". Zero counts as north and east.
    std::snprintf(text, sizeof text, "%.4f%c, %.4f%c", std::fabs(p.lat), p.lat >= 0 ? 'N' : 'S', std::fabs(p.lon),
                  p.lon >= 0 ? 'E' : 'W');
    return text;
}

// A coordinate with a decimal point; a decimal comma where there is no point,
// as German spreadsheets write them.
bool readCoordinate(std::string_view text, double& value) {
    if (platform::tryParseFloat(text, value, platform::kDecimalPoint)) return std::isfinite(value);
    // A text that holds a point and still failed is not tried with commas: in "1.234,5" the point
    // would be a thousands mark, and a second point in place of the comma would give no usable
    // number.
    if (text.find('.') != std::string_view::npos) return false;
    std::string withPoint(text);
    for (char& c : withPoint)
        if (c == ',') c = '.';
    return platform::tryParseFloat(withPoint, value, platform::kDecimalPoint) && std::isfinite(value);
}

// One importer serves one import: add writes the sample, occurrence and determination of a row at
// once, while the taxa gather in memory until writeTaxa, which is called once after the last row.
// The numbers in the keys start from 1 in each importer, so the tables must be empty, or the keys
// of an earlier import would come again.
class RowImporter {
public:
    RowImporter(db::Connection& connection, spatial::GeodeticCalls& library)
        : writer_(connection), library_(library) {}

    // The cause when the row is left out.
    std::optional<LeftOutCause> add(const Record& record) {
        // The checks come before the first write, so a row left out leaves neither a sample nor a
        // taxon behind. The first check that fails gives the cause: an absent row without a name
        // counts as absent.
        if (isAbsent(record[Term::OccurrenceStatus])) return LeftOutCause::Absent;
        TaxonName name = splitScientificName(record[Term::ScientificName], record[Term::ScientificNameAuthorship],
                                             record[Term::TaxonRank]);
        if (name.name.empty()) return LeftOutCause::NoName;
        const auto place = placeOf(record);
        if (const auto* cause = std::get_if<LeftOutCause>(&place)) return *cause;
        const auto date = readEventDate(record[Term::EventDate], record[Term::Year], record[Term::Month],
                                        record[Term::Day]);
        if (!date) return LeftOutCause::UnreadableDate;

        // A number is drawn only after the last check, so the numbers run without gaps over the
        // imported rows. The sample, occurrence, determination and status of a row share it: the
        // seventh imported row has 7 in each of its keys.
        const std::uint64_t number = ++imported_;
        const Place& where = std::get<Place>(place);
        db::SampleRow sample;
        sample.key = db::makeKey("BRNDIMSA", number);
        sample.spatialRef = where.reference;
        sample.spatialRefSystem = where.system;
        sample.lat = where.point.lat;
        sample.lon = where.point.lon;
        // Both ends are empty for a row that gives no date at all; such a row is imported undated
        // rather than left out.
        sample.dateStart = date->start;
        sample.dateEnd = date->end;
        sample.dateType = date->type;
        sample.locationName = fitted(record[Term::Locality], kLocationWidth);
        writer_.addSample(sample);
        const std::string occurrence = db::makeKey("BRNDIMTO", number);
        writer_.addOccurrence(occurrence, sample.key);
        // The determination names the taxon by its list item key, although the taxon's own row is
        // written only at the end, by writeTaxa. An undated row passes 0 as the date.
        writer_.addDetermination(db::makeKey("BRNDIMTD", number), occurrence,
                                 taxonOf(std::move(name), record), true, date->start.value_or(0));
        // When neither value has a letter, the degree is the one noted, and the means only where
        // no degree is given. A row with both empty is not counted.
        const std::string_view means = record[Term::EstablishmentMeans];
        const std::string_view degree = record[Term::DegreeOfEstablishment];
        if (const auto letter = statusLetter(means, degree))
            writer_.addOccurrenceData(db::makeKey("BRNDIMOD", number), occurrence, db::kStatusMeasurement,
                                      std::string(1, *letter));
        else if (!means.empty() || !degree.empty())
            noteWithoutLetter(degree.empty() ? means : degree);
        return std::nullopt;
    }

    long withoutStatusLetter() const { return withoutLetter_; }
    const std::vector<std::string>& valuesWithoutLetter() const { return valuesWithoutLetter_; }

    // The taxa in the order they first came, written once their German names are known.
    long writeTaxa() {
        // The map has no order of its own, so each taxon goes to the slot of its number, number 1
        // to slot 0. taxonOf hands out 1 to taxa_.size() without gaps or repeats, so no slot stays
        // null.
        std::vector<const Taxon*> ordered(taxa_.size());
        for (const auto& [key, taxon] : taxa_) ordered[taxon.number - 1] = &taxon;
        for (const Taxon* entry : ordered) {
            const Taxon& taxon = *entry;
            db::TaxonNameRow row;
            row.taxonKey = db::makeKey("BRNDIMTX", taxon.number);
            row.taxonVersionKey = db::makeKey("BRNDIMTV", taxon.number);
            row.taxonListItemKey = taxon.itemKey;
            // Cut for the row only. taxonOf compares the uncut names, so two names that differ
            // after their 60th character stay two taxa, with the same text here.
            row.name = fitted(taxon.name.name, kItemNameWidth);
            row.authority = fitted(taxon.name.authority, kAuthorityWidth);
            row.attribute = taxon.name.attribute;
            row.language = "la";
            row.preferredKey = row.recommendedKey = taxon.itemKey;
            row.preferredName = row.name;
            row.commonName = fitted(taxon.germanName, kCommonNameWidth);
            writer_.addTaxonName(row);
        }
        return static_cast<long>(taxa_.size());
    }

    long imported() const { return static_cast<long>(imported_); }

private:
    struct Taxon {
        std::uint64_t number;
        std::string itemKey;
        TaxonName name;        // the authority of its first row
        std::string germanName;  // the first German vernacularName
    };

    // One taxon per distinct name and attribute.
    const std::string& taxonOf(TaxonName name, const Record& record) {
        // The separator, a control character, keeps name and attribute apart within the key. The
        // authority is no part of it, so "Quercus robur" with "L." and without an authority is the
        // same taxon.
        std::string key = name.name + '\x1f' + name.attribute;
        auto found = taxa_.find(key);
        if (found == taxa_.end()) {
            const std::uint64_t number = taxa_.size() + 1;
            found = taxa_.emplace(std::move(key), Taxon{number, db::makeKey("BRNDIMTL", number), std::move(name), {}})
                        .first;
        }
        Taxon& taxon = found->second;
        // An empty vernacularName leaves germanName empty, so a later row of the same taxon can
        // still supply it; the first one that is not empty stays.
        if (taxon.germanName.empty() && isGermanOrUnstated(record[Term::Language]))
            taxon.germanName = record[Term::VernacularName];
        // The reference stays good while later rows add taxa, because an unordered_map does not
        // move its elements when it grows.
        return taxon.itemKey;
    }

    // The decimal coordinates in WGS 84; nothing when both are empty.
    std::variant<std::monostate, Point, LeftOutCause> decimalPoint(const Record& record) {
        const std::string_view latText = record[Term::DecimalLatitude];
        const std::string_view lonText = record[Term::DecimalLongitude];
        if (latText.empty() && lonText.empty()) return std::monostate{};
        Point p;
        if (!readCoordinate(latText, p.lat) || !readCoordinate(lonText, p.lon))
            return LeftOutCause::UnreadableCoordinates;
        // The range is checked before the datum, on the numbers as given, so a row with latitude
        // 95 and an unknown datum counts as OutsideRange.
        if (std::fabs(p.lat) > 90 || std::fabs(p.lon) > 180) return LeftOutCause::OutsideRange;
        // An empty datum reads as WGS 84, and a WGS 84 point comes back unchanged, without a call
        // to the library.
        const auto datum = referenceSystemOf(record[Term::GeodeticDatum]);
        if (!datum) return LeftOutCause::UnknownDatum;
        if (*datum == GEODLL_REFSYS_WGS84) return p;
        if (const auto wgs84 = inWgs84(p.lon, p.lat, GEODLL_COORDSYS_GEOGRAPHIC_DEGREES, *datum)) return *wgs84;
        return LeftOutCause::NotTransformable;
    }

    // A point (x east, y north) of the library's coordinate and reference
    // system in WGS 84; nothing when the library cannot transform it.
    std::optional<Point> inWgs84(double x, double y, std::uint32_t coordSys, std::uint32_t refSys) {
        Point p;
        // coordtrans3 answers 0 for a failure and otherwise fills p. Except for the missing data
        // below, a failure concerns the one row: the callers turn the empty result into
        // NotTransformable.
        if (library_.coordtrans3(x, y, coordSys, refSys, p.lon, p.lat, GEODLL_COORDSYS_GEOGRAPHIC_DEGREES,
                                 GEODLL_REFSYS_WGS84) == 0) {
            // Missing PROJ data is no fault of the row: say what to install.
            if (library_.lastErrorNumber() == GEODLL_ERROR_PROJ_DATA) spatial::RaiseLibraryError(library_, {}, true);
            return std::nullopt;
        }
        return p;
    }

    // The centre of an MTB square (its graticule is DHDN) in WGS 84.
    std::optional<Point> squareCentre(const GridReference& reference) {
        // readMtbReference keeps the row of a minute field as a digit, while the call here takes
        // the letter: "3920422" goes in as "39204B2". The centre is in degrees on DHDN and so must
        // pass through inWgs84, like a decimal point on another datum.
        const spatial::GridCentre centre = spatial::GridSquareCentre(
            withMinuteRowLetter(reference),
            reference.system == "QYX" ? spatial::GridNotation::Minute : spatial::GridNotation::Quadrant);
        return inWgs84(centre.X, centre.Y, GEODLL_COORDSYS_GEOGRAPHIC_DEGREES, GEODLL_REFSYS_DHDN);
    }

    // A Gauss-Krüger point through the library's own zones; a UTM point
    // through a transverse Mercator of its zone, as the library takes one.
    std::optional<Point> projectedPoint(const ProjectedPoint& projected) {
        std::uint32_t coordSys = GEODLL_COORDSYS_GAUSS_KRUEGER;
        if (projected.utm) {
            // The central meridian of a zone is 6 times its number less 183, so zone 32 gives 9
            // degrees east. 0.9996 is the scale along it and 500000 the false easting of UTM.
            const spatial::UserProjection zone{1, {6.0 * projected.zone - 183, 0, 0.9996, 500000, 0, 0, 0, 0}};
            if (!library_.userSystemIs(zone) && library_.defineUserSystem(zone) == 0) return std::nullopt;
            coordSys = GEODLL_COORDSYS_USER;
        }
        const auto p = inWgs84(projected.easting, projected.northing, coordSys, projected.referenceSystem);
        // Written as the negation of a range test so that a NaN, which fails such comparisons, is
        // refused as well.
        if (!p || !(std::fabs(p->lat) <= 90 && std::fabs(p->lon) <= 180)) return std::nullopt;
        return p;
    }

    // An MTB reference, or Gauss-Krüger or UTM coordinates, where the row
    // gives them, its point from the decimal coordinates or else the square's
    // centre or the projected point; otherwise the decimal coordinates.
    std::variant<Place, LeftOutCause> placeOf(const Record& record) {
        // Read first, but a fault in the decimal coordinates matters only when no usable grid
        // reference stands beside them: a row with a good MTB reference and an unknown datum is
        // imported at the centre of its square.
        const auto decimal = decimalPoint(record);
        const std::string_view system = record[Term::VerbatimCoordinateSystem];
        const std::string_view verbatim = record[Term::VerbatimCoordinates];
        if (!verbatim.empty() && namesMtbGrid(system)) {
            const auto reference = readMtbReference(verbatim, system);
            if (reference) {
                try {
                    // readMtbReference checks the form alone; whether the sheet belongs to the
                    // series is found out here. The exception becomes a cause, so that the import
                    // goes on with the next row.
                    spatial::CheckSheetInSeries(reference->reference);
                } catch (const platform::ConversionError&) {
                    return LeftOutCause::OutsideGridSeries;
                }
                if (const auto* point = std::get_if<Point>(&decimal))
                    return Place{reference->reference, reference->system, *point};
                const auto centre = squareCentre(*reference);
                if (!centre) return LeftOutCause::NotTransformable;
                return Place{reference->reference, reference->system, *centre};
            }
            // An unreadable reference costs the row only when there is no decimal point to fall
            // back on; with one, control drops to the last lines and the row is kept by latitude
            // and longitude.
            if (!std::holds_alternative<Point>(decimal)) return LeftOutCause::UnreadableGridReference;
        } else if (!verbatim.empty() && namesProjectedGrid(system)) {
            const auto projected = readProjectedCoordinates(verbatim, system, record[Term::VerbatimSrs]);
            if (projected) {
                if (const auto* point = std::get_if<Point>(&decimal))
                    return Place{projected->reference, projected->system, *point};
                const auto point = projectedPoint(*projected);
                if (!point) return LeftOutCause::NotTransformable;
                return Place{projected->reference, projected->system, *point};
            }
            if (!std::holds_alternative<Point>(decimal)) return LeftOutCause::UnreadableProjectedCoordinates;
        }
        if (const auto* cause = std::get_if<LeftOutCause>(&decimal)) return *cause;
        if (const auto* point = std::get_if<Point>(&decimal)) return Place{latLongReference(*point), "LTLN", *point};
        return LeftOutCause::NoPlace;
    }

    // Told once in the summary, never once per row.
    void noteWithoutLetter(std::string_view value) {
        // Each call counts a row, but the list takes a value once and stops at five. The
        // comparison is exact, so "Unknown" and "unknown" are two values. The view is copied into
        // a string, which outlives the record it points into.
        ++withoutLetter_;
        if (valuesWithoutLetter_.size() < kValuesWithoutLetterShown &&
            std::find(valuesWithoutLetter_.begin(), valuesWithoutLetter_.end(), value) == valuesWithoutLetter_.end())
            valuesWithoutLetter_.emplace_back(value);
    }

    db::RecordsWriter writer_;
    spatial::GeodeticCalls& library_;
    long withoutLetter_ = 0;
    std::vector<std::string> valuesWithoutLetter_;
    std::unordered_map<std::string, Taxon> taxa_;
    std::uint64_t imported_ = 0;
};

}  // namespace

ImportSummary importRecords(OccurrenceArchive& archive, db::Connection& connection, spatial::GeodeticCalls& library,
                            platform::Feedback& feedback, const LeftOutSink& leftOut) {
    library.setlanguage(GEODLL_LANGUAGE_ENGLISH);
    feedback.setCaption(formatText(tr("Importing %s"), {archive.coreName()}));
    feedback.setProgress(0);
    RowImporter importer(connection, library);
    ImportSummary summary;
    Record record;
    while (archive.next(record)) {
        ++summary.rows;
        if (const auto cause = importer.add(record)) {
            ++summary.leftOut[*cause];
            if (leftOut) leftOut(record, *cause);
        }
        if (summary.rows % kRowsBetweenLooks == 0) {
            feedback.pump();
            if (feedback.cancelRequested()) throw ImportCancelled();
            feedback.setProgress(archive.percentRead());
        }
    }
    // The loop looks at Cancel only after each thousandth row, so a file of 999 rows reaches this
    // point without one look. A request made in the last stretch is caught here, before the taxa
    // are written.
    if (feedback.cancelRequested()) throw ImportCancelled();
    summary.taxa = importer.writeTaxa();
    summary.imported = importer.imported();
    summary.withoutStatusLetter = importer.withoutStatusLetter();
    summary.valuesWithoutLetter = importer.valuesWithoutLetter();
    feedback.setProgress(100);
    return summary;
}

namespace {

// The rows into a new file's tables in one transaction, then their indexes and statistics.
ImportSummary fillFile(db::Connection& connection, OccurrenceArchive& archive, spatial::GeodeticCalls& library,
                       platform::Feedback& feedback, LeftOutList* list) {
    // The sink keeps a bare pointer, so the list must outlive this call; importArchive owns it.
    // Without a list the sink is empty and importRecords skips it.
    const LeftOutSink sink = list ? LeftOutSink([list](const Record& r, LeftOutCause c) { list->add(r, c); })
                                  : LeftOutSink();
    ImportSummary summary;
    db::fillRecordsDatabase(connection, [&] {
        summary = importRecords(archive, connection, library, feedback, sink);
        feedback.setCaption(tr("Indexing the records database"));
    });
    return summary;
}

}  // namespace

ImportSummary importArchive(const std::filesystem::path& from, const ImportTarget& target,
                            spatial::GeodeticCalls& library, platform::Feedback& feedback) {
    const bool server = db::isServerAddress(target.out);
    // Tested before the archive is opened, so an unfit target is reported at once and not after a
    // long read.
    if (!server) platform::checkNewFile(target.out, N_("the records database"));
    const auto archive = OccurrenceArchive::open(from);
    // Destroyed in reverse order: the list goes first, and the part file it writes into after it.
    std::optional<platform::PartFile> listPart;
    std::optional<LeftOutList> list;
    if (!target.excluded.empty()) {
        listPart.emplace(target.excluded);
        list.emplace(listPart->path());
    }
    ImportSummary summary;
    if (!server) {
        platform::PartFile database{std::filesystem::path(target.out)};
        {
            // The inner block ends the connection before publish below gives the file its final
            // name.
            const auto connection = db::openNewRecordsFile(database.path());
            summary = fillFile(*connection, *archive, library, feedback, list ? &*list : nullptr);
        }
        // A list that cannot be finished throws here, before the database gets its name.
        if (list) list->close();
        database.publish();
    } else {
        const auto connection = db::PgConnection::open(target.out, db::OpenMode::ReadWrite);
        if (const std::string table = db::firstHostTable(*connection); !table.empty())
            throw platform::Error(formatText(tr("The database %s already holds the table %s; the import goes "
                                                "into a database without the host tables"),
                                             {connection->shownAddress(), table}));
        // The rows are made in a file first: one COPY per table is far quicker
        // than an INSERT per row, and the server sees them in one transaction.
        const platform::ScratchFile scratch("import");
        const auto file = db::openNewRecordsFile(scratch.path());
        summary = fillFile(*file, *archive, library, feedback, list ? &*list : nullptr);
        // Complete before the server sees any table, so that a list that cannot be written leaves none.
        if (list) list->close();
        feedback.setCaption(formatText(tr("Copying the records to %s"), {connection->shownAddress()}));
        db::copyRecordsToServer(*file, *connection);
    }
    // Last, so the list appears under its name only when the database stands; a failed copy to the
    // server publishes no list.
    if (listPart) listPart->publish();
    return summary;
}

}  // namespace brindle::dwc
