// The table of output formats; see OutputFormats.h.
#include "writers/OutputFormats.h"

#include "platform/I18n.h"
#include "platform/TextCompare.h"
#include "preparation/RunContext.h"
#include "writers/CsvOutput.h"
#include "writers/DbfOutput.h"
#include "writers/OgrOutput.h"
#include "writers/ShapeOutput.h"

#include <stdexcept>

namespace brindle::writers {
namespace {

namespace fs = std::filesystem;
using preparation::OutputFormat;

constexpr const char* kFolderSettingsCopy = "settings.ini";
constexpr const char* kFileSettingsCopySuffix = ".settings.ini";

const std::vector<OutputFormatFacts>& formats() {
    static const std::vector<OutputFormatFacts> kFormats{
        {OutputFormat::Dbf, "dbf", N_("dBase 3 (dbf)"), "", "", "", {},
         [](preparation::RunContext& run, const WriterTools&) { ExportDbf(run); }},
        // The CSV filter is a fixed German text of the save dialog.
        {OutputFormat::Csv, "csv", N_("Comma separated text (csv)"), "Komma getrennter Text (csv)", "csv",
         "Brindle.csv", {}, [](preparation::RunContext& run, const WriterTools&) { ExportCsv(run); }},
        {OutputFormat::Shapefile, "shp", N_("ESRI Shape File (shp)"), "Esri shp file", "shp", "Brindle.shp",
         {"shx", "dbf", "prj", "cpg"},
         [](preparation::RunContext& run, const WriterTools& tools) { ExportShape(run, tools.shapeWriter); }},
        {OutputFormat::GeoPackage, "gpkg", N_("GeoPackage"), "GeoPackage", "gpkg", "Brindle.gpkg", {},
         [](preparation::RunContext& run, const WriterTools&) { ExportOgr(run); }},
        {OutputFormat::GeoJson, "geojson", N_("GeoJSON"), "GeoJSON", "geojson", "Brindle.geojson", {},
         [](preparation::RunContext& run, const WriterTools&) { ExportOgr(run); }},
    };
    return kFormats;
}

}  // namespace

std::span<const OutputFormatFacts> outputFormats() { return formats(); }

const OutputFormatFacts& outputFormat(OutputFormat format) {
    for (const OutputFormatFacts& facts : formats())
        if (facts.format == format) return facts;
    throw std::out_of_range("no such output format");
}

const OutputFormatFacts* findOutputFormat(std::string_view key) {
    for (const OutputFormatFacts& facts : formats())
        if (platform::equalsIgnoringCase(facts.key, key)) return &facts;
    return nullptr;
}

void WriteOutput(preparation::RunContext& run, const WriterTools& tools) {
    outputFormat(run.options().format).write(run, tools);
}

std::vector<fs::path> outputFiles(const preparation::RunOptions& options) {
    const OutputFormatFacts& facts = outputFormat(options.format);
    if (facts.writesIntoFolder())
        return {fs::path(options.outputFolder) / kDataFile, fs::path(options.outputFolder) / kTaxaFile};
    std::vector<fs::path> files{options.outputFile};
    for (const std::string_view extension : facts.companionExtensions)
        files.push_back(fs::path(options.outputFile).replace_extension(extension));
    return files;
}

fs::path settingsCopyFile(const preparation::RunOptions& options) {
    if (outputFormat(options.format).writesIntoFolder()) return fs::path(options.outputFolder) / kFolderSettingsCopy;
    return options.outputFile + kFileSettingsCopySuffix;
}

}  // namespace brindle::writers
