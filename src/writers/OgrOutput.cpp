// The GIS outputs; see OgrOutput.h.
#include "writers/OgrOutput.h"

#include "db/Connection.h"
#include "db/Statements.h"
#include "platform/I18n.h"
#include "platform/Regional.h"
#include "platform/TextCompare.h"
#include "preparation/InterimTable.h"
#include "preparation/RunContext.h"
#include "shapefile/DateNumbers.h"
#include "writers/GridCentres.h"
#include "writers/OgrFile.h"
#include "writers/OutputColumns.h"
#include "writers/RowLoop.h"
#include "writers/SquareOutlines.h"
#include "writers/ValueText.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

namespace brindle::writers {
namespace {

using db::OutputSource;
using preparation::OutputFormat;
using preparation::OutputMode;

// SQLite's R-tree takes longer for a million points than the whole export
// without it, so the points go without a spatial index (a GIS adds one on
// request); the squares of the aggregated layer get theirs.
constexpr const char* kGeoPackageFinestOptions[] = {"SPATIAL_INDEX=NO"};
// GeoJSON as web maps read it (RFC 7946: WGS 84, no "crs" member). It is
// text: 9 decimals of a degree (about 0.1 mm) for coordinates and 15
// significant digits for numbers, as the CSV output writes them, keep its
// files small without losing anything the data holds.
constexpr const char* kGeoJsonOptions[] = {"RFC7946=YES", "COORDINATE_PRECISION=9", "SIGNIFICANT_FIGURES=15"};

constexpr OgrFormat kOgrFormats[] = {
    // SQLite writes the GeoPackage and reports every failure of it to GDAL.
    {OutputFormat::GeoPackage, "GPKG", N_("Exporting GeoPackage data"), kGeoPackageFinestOptions, {}, kAggregatedEpsg,
     false},
    {OutputFormat::GeoJson, "GeoJSON", N_("Exporting GeoJSON data"), kGeoJsonOptions, kGeoJsonOptions, kWgs84Epsg,
     true},
};

// The queries the two modes read.
static_assert(holdsEveryColumn(OutputMode::Finest, kGis, db::kOgrFinestLayout));
static_assert(holdsEveryColumn(OutputMode::Aggregated, kGis, db::kOgrAggregatedLayout));

constexpr OgrFieldType fieldType(ColumnType type) {
    switch (type) {
        case ColumnType::Text: return OgrFieldType::Text;
        case ColumnType::Coordinate:
        case ColumnType::Real: return OgrFieldType::Real;
        case ColumnType::Integer:
        case ColumnType::Year: return OgrFieldType::Integer;
        case ColumnType::Date: return OgrFieldType::Date;
    }
    return OgrFieldType::Text;
}

// The layer's fields: the table's names as they stand (no cut), and their types.
std::vector<OgrField> layerFields(const std::vector<WrittenColumn>& columns) {
    std::vector<OgrField> layer;
    // The table's names are literals, so each ends where the view does.
    for (const WrittenColumn& written : columns)
        layer.push_back({nameIn(*written.column, kGis).data(), fieldType(written.column->type)});
    return layer;
}

// Coordinates and centres; their text always has a decimal point.
double number(const db::Value& value) {
    return value.isNumber() ? value.asFloat() : platform::parseFloat(value.text(), platform::kDecimalPoint);
}

// The calendar date of a day number as the records hold it; none for a value
// that is no whole day number of the days the files can hold.
std::optional<shapefile::CivilDate> calendarDateOf(const db::Value& value) {
    if (!value.isNumber()) return std::nullopt;
    const double day = value.asFloat();
    if (day != std::floor(day)) return std::nullopt;
    return shapefile::DateOf(day);
}

// Sets every field of the feature from the row. NULL is always a null field,
// and so is a date that is no day (counted in noDays).
void setFields(OgrFile& file, const db::RowSet& row, const std::vector<WrittenColumn>& columns, long& noDays) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int at = static_cast<int>(i);
        const WrittenColumn& written = columns[i];
        const db::Value& value = row.field(written.field);
        if (value.isNull()) continue;
        switch (written.column->type) {
            case ColumnType::Text: {
                std::string scratch;
                std::string latinScratch;
                const std::string_view text = valueText(value, scratch);
                if (written.latinField < 0 ||
                    !repeatsLatinName(text, valueText(row.field(written.latinField), latinScratch)))
                    file.setText(at, std::string(text));
                break;
            }
            case ColumnType::Coordinate:
            case ColumnType::Real: file.setReal(at, number(value)); break;
            case ColumnType::Integer: file.setInteger(at, value.asInteger()); break;
            case ColumnType::Date:
            case ColumnType::Year: {
                const auto date = calendarDateOf(value);
                if (!date)
                    ++noDays;
                else if (written.column->type == ColumnType::Date)
                    file.setDate(at, date->year, date->month, date->day);
                else
                    file.setInteger(at, date->year);
                break;
            }
        }
    }
}

OgrWrites writesOf(const OgrFormat& format) { return format.watchWrites ? OgrWrites::Watched : OgrWrites::ByDriver; }

OgrLayer finestLayer(const OgrFormat& format, const std::vector<OgrField>& fields) {
    return OgrLayer{kFinestLayer, OgrGeometry::Point, kFinestEpsg, fields, format.finestOptions};
}
OgrLayer aggregatedLayer(const OgrFormat& format, const std::vector<OgrField>& fields) {
    return OgrLayer{kAggregatedLayer, OgrGeometry::Polygon, format.aggregatedEpsg, fields, format.aggregatedOptions};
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
    auto rows = run.rows(run.sql().ogr.finest);
    const std::vector<WrittenColumn> columns = writtenColumns(OutputMode::Finest, kGis, db::kOgrFinestLayout);
    const std::vector<OgrField> fields = layerFields(columns);
    OgrFile file(outputFile, format.driver, finestLayer(format, fields), writesOf(format));
    constexpr int kLat = db::fieldOf(db::kOgrFinestLayout, OutputSource::Lat);
    constexpr int kLong = db::fieldOf(db::kOgrFinestLayout, OutputSource::Long);
    long noDays = 0;
    forEachRow(run, rows, [&](const db::RowSet& row) {
        setFields(file, row, columns, noDays);
        const db::Value& lat = row.field(kLat);
        const db::Value& lon = row.field(kLong);
        if (!lat.isNull() && !lon.isNull()) file.setPoint(number(lon), number(lat));
        file.add();
    });
    file.close();
    preparation::WarnOfDatesThatAreNoDays(run, noDays);
}

void ExportOgrAggregated(preparation::RunContext& run, const OgrFormat& format,
                         const std::filesystem::path& outputFile) {
    startRowProgress(run);
    const std::vector<WrittenColumn> columns =
        writtenColumns(OutputMode::Aggregated, kGis, db::kOgrAggregatedLayout);
    const std::vector<OgrField> fields = layerFields(columns);
    withGridCentres(run, [&] {
        auto rows = run.rows(run.sql().ogr.aggregated);
        OgrFile file(outputFile, format.driver, aggregatedLayer(format, fields), writesOf(format));
        SquareOutlines outlines(run.geodesy(), run.options().gridSystem());
        constexpr int kGrid = db::fieldOf(db::kOgrAggregatedLayout, OutputSource::Grid);
        constexpr int kOutputSys = db::fieldOf(db::kOgrAggregatedLayout, OutputSource::OutputSys);
        long noDays = 0;
        forEachRow(run, rows, [&](const db::RowSet& row) {
            setFields(file, row, columns, noDays);
            file.setPolygon(outlines.of(row.field(kGrid).asText(), row.field(kOutputSys).asText()));
            file.add();
        });
        file.close();
        preparation::WarnOfDatesThatAreNoDays(run, noDays);
    });
}

}  // namespace brindle::writers
