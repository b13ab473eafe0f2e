#include "writers/ShapeOutput.h"

#include "db/Connection.h"
#include "db/Statements.h"
#include "platform/CodePage.h"
#include "platform/I18n.h"
#include "platform/Feedback.h"
#include "platform/Regional.h"
#include "platform/TextCompare.h"
#include "preparation/RunContext.h"
#include "shapefile/GISReadWrite.h"
#include "shapefile/GISShape.h"
#include "writers/FileStream.h"
#include "writers/GridCentres.h"
#include "writers/RowLoop.h"
#include "writers/ValueText.h"

#include <array>
#include <vector>

namespace brindle::writers {
namespace {

using shapefile::FieldTypes::ftInteger;
using shapefile::FieldTypes::ftString;

using db::AggregatedColumn;
using db::FinestColumn;

struct TextField {
    const char* name;
    std::uint16_t width;
    FinestColumn column;  // in the finest query; the aggregated one has the same first 8
};

// In the order of the attribute table; the aggregated output has the first 8.
// "QUTPUTSYS" is the name atlas projects have always read; it stays misspelt.
constexpr std::array<TextField, 12> kTextFields{{
    {"TLI_KEY", 16, FinestColumn::TaxonKey},
    {"TAXNAME", 200, FinestColumn::TaxonName},
    {"TAXNAME_D", 200, FinestColumn::GermanName},
    {"AUTOR", 100, FinestColumn::Authority},
    {"MTBQ", 8, FinestColumn::Mtbq},
    {"QUTPUTSYS", 4, FinestColumn::OutputSys},
    {"STATUS", 1, FinestColumn::Status},
    {"RAST_UN", 4, FinestColumn::RastUn},
    {"FE_U", 1, FinestColumn::FeU},
    {"FE_H", 1, FinestColumn::FeH},
    {"USR", 4, FinestColumn::Usr},
    {"SAMPLE_KEY", 16, FinestColumn::SampleKey},
}};
constexpr std::size_t kAggregatedTextFields = 8;
static_assert(db::at(FinestColumn::RastUn) == db::at(AggregatedColumn::RastUn) &&
                  db::at(FinestColumn::Mtbq) == db::at(AggregatedColumn::Grid),
              "the aggregated query starts with the columns of the finest one's first 8 fields");
constexpr int kNameColumn = db::at(FinestColumn::TaxonName);
constexpr int kGermanNameColumn = db::at(FinestColumn::GermanName);

struct PointColumns {
    int x;
    int y;
};
constexpr PointColumns kFinestPoint{db::at(FinestColumn::Long), db::at(FinestColumn::Lat)};
constexpr PointColumns kAggregatedPoint{db::at(AggregatedColumn::CentreX), db::at(AggregatedColumn::CentreY)};

class PointList {
public:
    PointList(preparation::RunContext& run, std::size_t textFields) : list_(&run.feedback()) {
        AddShapeField(list_, "ID", 0, ftInteger);
        for (std::size_t i = 0; i < textFields; ++i)
            AddShapeField(list_, kTextFields[i].name, kTextFields[i].width, ftString);
        idField_ = list_.Fields().FieldByName("ID");
        for (std::size_t i = 0; i < textFields; ++i)
            textFields_.push_back(list_.Fields().FieldByName(kTextFields[i].name));
    }

    // One point and its record from the current row.
    void add(const db::RowSet& row, PointColumns point) {
        const double x = coordinate(row, point.x);
        const double y = coordinate(row, point.y);
        std::string name = valueText(row.field(kNameColumn));
        std::string germanName = valueText(row.field(kGermanNameColumn));
        if (germanName == name) germanName.clear();

        // The new point's record is the current one, so the fields fill it.
        auto& shape = shapefile::TSVOPointShape::Create(list_);
        shape.SetPoint(x, y);
        idField_->SetAsInteger(static_cast<std::int32_t>(row.position()));
        for (std::size_t i = 0; i < textFields_.size(); ++i) {
            const int column = db::at(kTextFields[i].column);
            textFields_[i]->SetValue(column == kNameColumn         ? std::move(name)
                                     : column == kGermanNameColumn ? std::move(germanName)
                                                                   : valueText(row.field(column)));
        }
    }

    // Hands the list to the writer. A write that did not go through fails the
    // run; the writer has already said what went wrong, or recorded it for the
    // run's error report.
    void write(preparation::RunContext& run, const std::filesystem::path& outputFile,
               shapefile::TSVOGISReadWrite& writer) {
        writer.FileType = shapefile::sftArcView;
        writer.SetShapeList(&list_);
        writer.ExportFileName = outputFile.string();
        shapefile::WriteStatus status;
        {
            const platform::BusyScope busy(run.feedback());
            try {
                status = writer.ExportToFile();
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
    }

private:
    static double coordinate(const db::RowSet& row, int column) {
        const auto& value = row.field(column);
        if (value.isNumber()) return value.asFloat();
        if (value.isText()) return platform::parseFloat(value.text());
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

void writeSmallFile(const std::filesystem::path& file, std::string_view text) {
    FileStream stream(file);
    stream.write(text);
    stream.close();
}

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
    writeSmallFile(std::filesystem::path(shapeFile).replace_extension(".prj"), aggregated ? kEtrs89Wkt : kWgs84Wkt);
    writeSmallFile(std::filesystem::path(shapeFile).replace_extension(".cpg"),
                   codePageFileText(platform::ansiCodePage()));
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
    PointList points(run, kTextFields.size());
    startRowProgress(run);
    auto rows = run.connection().query(run.sql().output.finest);
    forEachRow(run, rows, [&](const db::RowSet& row) { points.add(row, kFinestPoint); });
    points.write(run, outputFile, writer);
}

void ExportShapeAggregated(preparation::RunContext& run, const std::filesystem::path& outputFile,
                           shapefile::TSVOGISReadWrite& writer) {
    PointList points(run, kAggregatedTextFields);
    startRowProgress(run);
    withGridCentres(run, [&] {
        auto rows = run.connection().query(run.sql().output.aggregatedWithPoints);
        forEachRow(run, rows, [&](const db::RowSet& row) { points.add(row, kAggregatedPoint); });
    });
    points.write(run, outputFile, writer);
}

}  // namespace brindle::writers
