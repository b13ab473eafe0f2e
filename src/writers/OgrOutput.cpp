// The GIS outputs; see OgrOutput.h.
#include "writers/OgrOutput.h"

#include "db/Connection.h"
#include "db/Statements.h"
#include "platform/I18n.h"
#include "platform/Regional.h"
#include "preparation/RunContext.h"
#include "shapefile/DateNumbers.h"
#include "spatial/GridSquareCentre.h"
#include "spatial/GridSquareOutline.h"
#include "writers/GridCentres.h"
#include "writers/OgrFile.h"
#include "writers/RowLoop.h"
#include "writers/ValueText.h"

#include <array>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace brindle::writers {
namespace {

using db::OgrAggregatedColumn;
using db::OgrFinestColumn;
using preparation::OutputFormat;

// SQLite's R-tree takes longer for a million points than the whole export
// without it, so the points go without a spatial index (a GIS adds one on
// request); the squares of the aggregated layer get theirs.
constexpr const char* kGeoPackageFinestOptions[] = {"SPATIAL_INDEX=NO"};
// GeoJSON is text: 9 decimals of a degree (about 0.1 mm) for coordinates and
// 15 significant digits for numbers, as the CSV output writes them, keep its
// files small without losing anything the data holds.
constexpr const char* kGeoJsonOptions[] = {"COORDINATE_PRECISION=9", "SIGNIFICANT_FIGURES=15"};

constexpr OgrFormat kOgrFormats[] = {
    {OutputFormat::GeoPackage, "GPKG", N_("Exporting GeoPackage data"), kGeoPackageFinestOptions, {}},
    {OutputFormat::GeoJson, "GeoJSON", N_("Exporting GeoJSON data"), kGeoJsonOptions, kGeoJsonOptions},
};

// How a query value becomes a field value. NULL is always a null field.
enum class Shown {
    Text,    // UTF-8 as stored
    Number,  // a real number
    Count,   // a whole number
    Date,    // the calendar date of a day number
    Year,    // the year of a day number
};

constexpr OgrFieldType fieldType(Shown shown) {
    switch (shown) {
        case Shown::Text: return OgrFieldType::Text;
        case Shown::Number: return OgrFieldType::Real;
        case Shown::Count:
        case Shown::Year: return OgrFieldType::Integer;
        case Shown::Date: return OgrFieldType::Date;
    }
    return OgrFieldType::Text;
}

// A field with the query column it shows; the names are the CSV output's, and
// "QUTPUTSYS" stays misspelt as atlas projects have always read it.
struct FieldOf {
    const char* name;
    Shown shown;
    int column;
};

template <typename Column>
constexpr FieldOf field(const char* name, Shown shown, Column column) {
    return {name, shown, db::at(column)};
}

constexpr std::array kFinestFields{
    field("TLI_KEY", Shown::Text, OgrFinestColumn::TaxonKey),
    field("TAXNAME", Shown::Text, OgrFinestColumn::TaxonName),
    field("TAXNAME_D", Shown::Text, OgrFinestColumn::GermanName),
    field("AUTOR", Shown::Text, OgrFinestColumn::Authority),
    field("MTBQ", Shown::Text, OgrFinestColumn::Mtbq),
    field("QUTPUTSYS", Shown::Text, OgrFinestColumn::OutputSys),
    field("STATUS", Shown::Text, OgrFinestColumn::Status),
    field("RAST_UN", Shown::Text, OgrFinestColumn::RastUn),
    field("FE_U", Shown::Text, OgrFinestColumn::FeU),
    field("FE_H", Shown::Text, OgrFinestColumn::FeH),
    field("USR", Shown::Text, OgrFinestColumn::Usr),
    field("LAT", Shown::Number, OgrFinestColumn::Lat),
    field("LONG", Shown::Number, OgrFinestColumn::Long),
    field("SPATREF", Shown::Text, OgrFinestColumn::SpatRef),
    field("SPATREFSYS", Shown::Text, OgrFinestColumn::SpatRefSys),
    field("SAMPLE_DATE", Shown::Date, OgrFinestColumn::DateStart),
};

constexpr std::array kAggregatedFields{
    field("TLI_KEY", Shown::Text, OgrAggregatedColumn::TaxonKey),
    field("TAXNAME", Shown::Text, OgrAggregatedColumn::TaxonName),
    field("TAXNAME_D", Shown::Text, OgrAggregatedColumn::GermanName),
    field("AUTOR", Shown::Text, OgrAggregatedColumn::Authority),
    field("MTBQ", Shown::Text, OgrAggregatedColumn::Grid),
    field("QUTPUTSYS", Shown::Text, OgrAggregatedColumn::OutputSys),
    field("STATUS", Shown::Text, OgrAggregatedColumn::Status),
    field("RAST_UN", Shown::Text, OgrAggregatedColumn::RastUn),
    field("CENTER_X", Shown::Number, OgrAggregatedColumn::CentreX),
    field("CENTER_Y", Shown::Number, OgrAggregatedColumn::CentreY),
    field("RECORDS", Shown::Count, OgrAggregatedColumn::Records),
    field("FIRST_YEAR", Shown::Year, OgrAggregatedColumn::FirstDay),
    field("LAST_YEAR", Shown::Year, OgrAggregatedColumn::LastDay),
};

// Both layouts start with the taxon's names at the same positions.
static_assert(db::at(OgrFinestColumn::TaxonName) == db::at(OgrAggregatedColumn::TaxonName) &&
              db::at(OgrFinestColumn::GermanName) == db::at(OgrAggregatedColumn::GermanName));
constexpr int kNameColumn = db::at(OgrFinestColumn::TaxonName);
constexpr int kGermanNameColumn = db::at(OgrFinestColumn::GermanName);

template <std::size_t N>
std::vector<OgrField> layerFields(const std::array<FieldOf, N>& fields) {
    std::vector<OgrField> layer;
    for (const FieldOf& f : fields) layer.push_back({f.name, fieldType(f.shown)});
    return layer;
}

double number(const db::Value& value) {
    return value.isNumber() ? value.asFloat() : platform::parseFloat(value.text());
}

// Whether a German name that only repeats the Latin one is left out, as the
// CSV output of the mode does.
enum class RepeatedName { Kept, LeftOut };

// Sets every field of the feature from the row.
template <std::size_t N>
void setFields(OgrFile& file, const db::RowSet& row, const std::array<FieldOf, N>& fields, RepeatedName repeated) {
    for (std::size_t i = 0; i < N; ++i) {
        const int at = static_cast<int>(i);
        const db::Value& value = row.field(fields[i].column);
        if (value.isNull()) continue;
        switch (fields[i].shown) {
            case Shown::Text:
                if (repeated == RepeatedName::LeftOut && fields[i].column == kGermanNameColumn &&
                    value == row.field(kNameColumn))
                    break;
                file.setText(at, valueText(value));
                break;
            case Shown::Number: file.setReal(at, number(value)); break;
            case Shown::Count: file.setInteger(at, value.asInteger()); break;
            case Shown::Date: {
                const shapefile::CivilDate date = shapefile::DateOf(static_cast<double>(value.asInteger()));
                file.setDate(at, date.year, date.month, date.day);
                break;
            }
            case Shown::Year:
                file.setInteger(at, shapefile::DateOf(static_cast<double>(value.asInteger())).year);
                break;
        }
    }
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The outlines of the grid squares in ETRS89, each carried once: the squares
// of many taxa are the same squares.
class Outlines {
public:
    explicit Outlines(spatial::GeodeticCalls& library) : library_(library) {}

    const std::vector<spatial::LongLat>& of(const std::string& grid, const std::string& outputSys) {
        const std::string key = grid + '|' + outputSys;
        auto found = rings_.find(key);
        if (found == rings_.end()) {
            const spatial::GridCell cell =
                spatial::GridSquareCell(trimmed(grid), spatial::NotationOfSystem(outputSys));
            found = rings_.emplace(key, spatial::RingToOutputLatLong(library_, spatial::GridCellRing(cell))).first;
        }
        return found->second;
    }

private:
    spatial::GeodeticCalls& library_;
    std::unordered_map<std::string, std::vector<spatial::LongLat>> rings_;
};

OgrLayer finestLayer(const OgrFormat& format, const std::vector<OgrField>& fields) {
    return OgrLayer{kFinestLayer, OgrGeometry::Point, kFinestEpsg, fields, format.finestOptions};
}
OgrLayer aggregatedLayer(const OgrFormat& format, const std::vector<OgrField>& fields) {
    return OgrLayer{kAggregatedLayer, OgrGeometry::Polygon, kAggregatedEpsg, fields, format.aggregatedOptions};
}

}  // namespace

std::span<const OgrFormat> ogrFormats() { return kOgrFormats; }

const OgrFormat& ogrFormat(OutputFormat format) {
    for (const OgrFormat& facts : kOgrFormats)
        if (facts.format == format) return facts;
    throw std::out_of_range("no OGR format for this output format");
}

void ExportOgr(preparation::RunContext& run) {
    const OgrFormat& format = ogrFormat(run.options().format);
    run.setProgressCaption(platform::tr(format.caption));
    const std::filesystem::path file = run.options().writtenPath(run.options().outputFile);
    if (run.options().aggregated())
        ExportOgrAggregated(run, format, file);
    else
        ExportOgrFinest(run, format, file);
}

void ExportOgrFinest(preparation::RunContext& run, const OgrFormat& format, const std::filesystem::path& outputFile) {
    startRowProgress(run);
    auto rows = run.connection().query(run.sql().ogr.finest);
    const std::vector<OgrField> fields = layerFields(kFinestFields);
    OgrFile file(outputFile, format.driver, finestLayer(format, fields));
    constexpr int kLat = db::at(OgrFinestColumn::Lat);
    constexpr int kLong = db::at(OgrFinestColumn::Long);
    forEachRow(run, rows, [&](const db::RowSet& row) {
        setFields(file, row, kFinestFields, RepeatedName::Kept);
        const db::Value& lat = row.field(kLat);
        const db::Value& lon = row.field(kLong);
        if (!lat.isNull() && !lon.isNull()) file.setPoint(number(lon), number(lat));
        file.add();
    });
    file.close();
}

void ExportOgrAggregated(preparation::RunContext& run, const OgrFormat& format,
                         const std::filesystem::path& outputFile) {
    startRowProgress(run);
    const std::vector<OgrField> fields = layerFields(kAggregatedFields);
    withGridCentres(run, [&] {
        auto rows = run.connection().query(run.sql().ogr.aggregated);
        OgrFile file(outputFile, format.driver, aggregatedLayer(format, fields));
        Outlines outlines(run.geodesy());
        constexpr int kGrid = db::at(OgrAggregatedColumn::Grid);
        constexpr int kOutputSys = db::at(OgrAggregatedColumn::OutputSys);
        forEachRow(run, rows, [&](const db::RowSet& row) {
            setFields(file, row, kAggregatedFields, RepeatedName::LeftOut);
            file.setPolygon(outlines.of(row.field(kGrid).asText(), row.field(kOutputSys).asText()));
            file.add();
        });
        file.close();
    });
}

}  // namespace brindle::writers
