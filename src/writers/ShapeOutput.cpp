#include "writers/ShapeOutput.h"

#include "db/Connection.h"
#include "db/Statements.h"
#include "platform/CodePage.h"
#include "platform/I18n.h"
#include "platform/Feedback.h"
#include "platform/Regional.h"
#include "platform/TextCompare.h"
#include "preparation/RunContext.h"
#include "shapefile/DbfTable.h"
#include "shapefile/GISReadWrite.h"
#include "shapefile/GISShape.h"
#include "shapefile/ShapefileCodec.h"
#include "writers/DbfOutput.h"
#include "writers/FileStream.h"
#include "writers/GridCentres.h"
#include "writers/OutputColumns.h"
#include "writers/RowLoop.h"

#include <span>
#include <vector>

namespace brindle::writers {
namespace {

using shapefile::FieldTypes::ftInteger;
using shapefile::FieldTypes::ftString;

using db::OutputSource;
using preparation::OutputMode;

// The attribute table starts with the record's number in the file.
constexpr const char* kIdField = "ID";

// The queries the two modes read, and the columns of their points.
static_assert(holdsEveryColumn(OutputMode::Finest, kShapefile, db::kFinestLayout));
static_assert(holdsEveryColumn(OutputMode::Aggregated, kShapefile, db::kAggregatedLayout));

struct PointColumns {
    int x;
    int y;
};
constexpr PointColumns kFinestPoint{db::fieldOf(db::kFinestLayout, OutputSource::Long),
                                    db::fieldOf(db::kFinestLayout, OutputSource::Lat)};
constexpr PointColumns kAggregatedPoint{db::fieldOf(db::kAggregatedLayout, OutputSource::CentreX),
                                        db::fieldOf(db::kAggregatedLayout, OutputSource::CentreY)};

class PointList {
public:
    PointList(preparation::RunContext& run, OutputMode mode, db::OutputLayout layout, PointColumns point)
        : list_(&run.feedback()), texts_(mode, kShapefile, layout), point_(point) {
        AddShapeField(list_, kIdField, 0, ftInteger);
        for (const WrittenColumn& written : texts_.columns())
            AddShapeField(list_, std::string(nameIn(*written.column, kShapefile)), written.column->shapeWidth,
                          ftString);
        idField_ = list_.Fields().FieldByName(kIdField);
        for (const std::string_view name : texts_.names())
            textFields_.push_back(list_.Fields().FieldByName(std::string(name)));
        // The one point every row fills in turn: a run of millions holds one row at a time.
        pointShape_ = &shapefile::TSVOPointShape::Create(list_);
    }

    // Refuses, before the rows are read, a shapefile too large for its readers.
    void checkSize(std::uint64_t rows, const std::filesystem::path& outputFile) {
        std::uint64_t recordLength = 1;  // the deletion flag
        for (int i = 0; i < list_.Fields().Count(); ++i) recordLength += list_.Fields().Fields(i).Width();
        checkShapefileSizes(pointShapefileSizes(rows, recordLength, static_cast<std::uint64_t>(list_.Fields().Count())),
                            rows, outputFile);
    }

    // The point and its record of the current row, every field set anew.
    const shapefile::TSVOShapeObject* fill(const db::RowSet& row) {
        const double x = coordinate(row, point_.x);
        const double y = coordinate(row, point_.y);
        const std::span<const std::string_view> texts = texts_.read(row);
        pointShape_->SetPoint(x, y);
        idField_->SetAsInteger(static_cast<std::int32_t>(row.position()));
        for (std::size_t i = 0; i < textFields_.size(); ++i) textFields_[i]->SetValue(std::string(texts[i]));
        return pointShape_;
    }

    // Writes a point for each row, as the writer asks for them, with the
    // row loop's bar, pumps and Cancel: a cancel ends the file after the rows
    // written until then. A write that did not go through fails the run; the
    // writer has already said what went wrong, or recorded it for the run's
    // error report.
    void write(preparation::RunContext& run, const std::filesystem::path& outputFile,
               shapefile::TSVOGISReadWrite& writer, db::RowSet& rows) {
        writer.FileType = shapefile::sftArcView;
        writer.SetShapeList(&list_);
        writer.ExportFileName = outputFile.string();
        RowPacer pacer(run, rows);
        bool first = true;
        const shapefile::TSVOGISReadWrite::ShapeSource next = [&]() -> const shapefile::TSVOShapeObject* {
            if (!first && !pacer.advance()) return nullptr;
            first = false;
            return rows.eof() ? nullptr : fill(rows);
        };
        shapefile::WriteStatus status;
        {
            const platform::BusyScope busy(run.feedback());
            try {
                status = writer.ExportToFile(next);
            } catch (...) {
                writer.SetShapeList(nullptr);
                throw;
            }
        }
        writer.SetShapeList(nullptr);  // the list goes with this object
        if (status == shapefile::WriteStatus::Failed) {
            const bool shown = !writer.Errors().empty() && writer.UnshownErrors().empty();
            ShapeWriteError error(failureText(shown ? writer.Errors() : writer.UnshownErrors()), outputFile);
            if (shown) error.markTold();
            throw error;
        }
        warnOfCutTexts(run, outputFile, writer.Dbf().CutValues());
    }

private:
    // The attribute table cuts a text longer than its field, as every table the program writes.
    void warnOfCutTexts(preparation::RunContext& run, const std::filesystem::path& outputFile,
                        const std::vector<std::uint64_t>& cuts) {
        std::vector<std::string> names;
        std::vector<std::uint16_t> widths;
        for (int i = 0; i < list_.Fields().Count(); ++i) {
            const shapefile::TSVODataField& field = list_.Fields().Fields(i);
            names.push_back(shapefile::TSVODbf::ColumnName(field.Name()));
            widths.push_back(field.Width());
        }
        warnOfCutValues(run, std::filesystem::path(outputFile).replace_extension(".dbf").filename().string(), names,
                        widths, cuts);
    }

    static double coordinate(const db::RowSet& row, int column) {
        const auto& value = row.field(column);
        if (value.isNumber()) return value.asFloat();
        if (value.isText()) return platform::parseFloat(value.text(), platform::kDecimalPoint);
        // As a number conversion fails: the row cannot become a point.
        throw platform::ConversionError(platform::formatText(
            platform::tr("Row %s has no coordinates for its point."), {std::to_string(row.position())}));
    }

    static std::string failureText(const std::vector<std::string>& errors) {
        std::string text;
        for (const auto& error : errors) {
            if (!text.empty()) text += '\n';
            text += error;
        }
        return text.empty() ? platform::tr("The shapefile could not be written.") : text;
    }

    shapefile::TSVOShapeList list_;
    RowTexts texts_;
    PointColumns point_;
    shapefile::TSVOPointShape* pointShape_ = nullptr;
    shapefile::TSVODataField* idField_ = nullptr;
    std::vector<shapefile::TSVODataField*> textFields_;
};

// The coordinates' reference systems as ESRI WKT, on one line as ESRI writes
// them: the host's latitudes and longitudes are WGS 84, the grid centres are
// transformed into ETRS89.
constexpr std::string_view kWgs84Wkt =
    R"(GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,298.257223563]],)"
    R"(PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]])";
constexpr std::string_view kEtrs89Wkt =
    R"(GEOGCS["GCS_ETRS_1989",DATUM["D_ETRS_1989",SPHEROID["GRS_1980",6378137.0,298.257222101]],)"
    R"(PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]])";

}  // namespace

std::string codePageFileText(std::string_view iconvName) {
    // Windows code pages go by their number ("1252"), as GIS programs expect.
    for (const std::string_view prefix : {"WINDOWS-", "CP"}) {
        if (iconvName.size() > prefix.size() &&
            platform::equalsIgnoringCase(iconvName.substr(0, prefix.size()), prefix)) {
            const std::string_view number = iconvName.substr(prefix.size());
            if (number.find_first_not_of("0123456789") == std::string_view::npos) return std::string(number);
        }
    }
    return std::string(iconvName);
}

void WriteShapeCompanions(const std::filesystem::path& shapeFile, bool aggregated) {
    writeWholeFile(std::filesystem::path(shapeFile).replace_extension(".prj"), aggregated ? kEtrs89Wkt : kWgs84Wkt);
    writeWholeFile(std::filesystem::path(shapeFile).replace_extension(".cpg"),
                   codePageFileText(platform::ansiCodePage()));
}

PointShapefileSizes pointShapefileSizes(std::uint64_t rows, std::uint64_t dbfRecordLength, std::uint64_t fields) {
    // .dbf: its header, the records and the end-of-file mark.
    return {shapefile::kShpHeaderSize + rows * shapefile::kShpPointRecordSize,
            shapefile::DbfTableWriter::HeaderLengthFor(fields) + rows * dbfRecordLength + sizeof shapefile::kDbfEndOfFile};
}

void checkShapefileSizes(const PointShapefileSizes& sizes, std::uint64_t rows, const std::filesystem::path& shapeFile) {
    const bool table = sizes.dbf > kShapefileFileLimit;
    if (!table && sizes.shp <= kShapefileFileLimit) return;
    const std::uint64_t size = table ? sizes.dbf : sizes.shp;
    throw platform::Error(platform::formatText(
        platform::tr("A shapefile of %s records would have a %s of %s GB, past the 2 GB that shapefile readers take, "
                     "so nothing was written. Export to a GeoPackage instead (--format gpkg), which has no such "
                     "limit, or fewer records (--region)."),
        {std::to_string(rows), std::filesystem::path(shapeFile).replace_extension(table ? ".dbf" : ".shp").filename().string(),
         platform::formatFixed(static_cast<double>(size) / 1e9, 2)}));
}

void AddShapeField(shapefile::TSVOShapeList& list, const std::string& name, std::uint16_t width,
                   std::uint8_t typeCode) {
    auto& field = list.Fields().AddField();
    field.SetName(name);
    field.SetFieldType(typeCode);
    if (width != 0) field.SetWidth(width);
}

void ExportShape(preparation::RunContext& run) {
    run.setProgressCaption(platform::tr("Exporting Shape Data"));
    const std::filesystem::path file = run.options().writtenPath(run.options().outputFile);
    shapefile::TSVOGISReadWrite writer(run.feedback());
    if (run.options().aggregated())
        ExportShapeAggregated(run, file, writer);
    else
        ExportShapeFinest(run, file, writer);
    WriteShapeCompanions(file, run.options().aggregated());
}

void ExportShapeFinest(preparation::RunContext& run, const std::filesystem::path& outputFile,
                       shapefile::TSVOGISReadWrite& writer) {
    PointList points(run, OutputMode::Finest, db::kFinestLayout, kFinestPoint);
    startRowProgress(run);
    auto rows = run.rows(run.sql().output.finest);
    points.checkSize(static_cast<std::uint64_t>(rows.recordCount()), outputFile);
    points.write(run, outputFile, writer, rows);
}

void ExportShapeAggregated(preparation::RunContext& run, const std::filesystem::path& outputFile,
                           shapefile::TSVOGISReadWrite& writer) {
    PointList points(run, OutputMode::Aggregated, db::kAggregatedLayout, kAggregatedPoint);
    startRowProgress(run);
    withGridCentres(run, [&] {
        auto rows = run.rows(run.sql().output.aggregated);
        points.checkSize(static_cast<std::uint64_t>(rows.recordCount()), outputFile);
        points.write(run, outputFile, writer, rows);
    });
}

}  // namespace brindle::writers
