// The table of output formats; see OutputFormats.h.
#include "writers/OutputFormats.h"

#include "platform/I18n.h"
#include "platform/TextCompare.h"
#include "preparation/RunContext.h"
#include "writers/CsvOutput.h"
#include "writers/DbfOutput.h"
#include "writers/DwcOutput.h"
#include "writers/ShapeOutput.h"
#include "writers/WriterModules.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace brindle::writers {
namespace {

namespace fs = std::filesystem;
using preparation::OutputFormat;

// Used both when naming a copy and when recognising one, so a change here also stops earlier
// copies from being matched to their folder.
constexpr const char* kFolderSettingsCopy = "settings.ini";
// Added behind the whole file name, extension included, so "x.csv" and "x.gpkg" in one folder keep
// separate copies.
constexpr const char* kFileSettingsCopySuffix = ".settings.ini";

// Built on the first call and never changed afterwards, so the references, pointers and spans
// handed out below stay valid. A row's position carries meaning: outputFormatOfItem() indexes by
// it and falls back on the first row, so moving a row changes what stored numbers select.
const std::vector<OutputFormatFacts>& formats() {
    static const std::vector<OutputFormatFacts> kFormats{
        {.format = OutputFormat::Dbf,
         .key = "dbf",
         .item = N_("dBase 3 (dbf)"),
         .overwriteQuestion =
             N_("The destination folder already contains exported atlas data. Are you sure you want to overwrite it?"),
         .folderFiles = {kDataFile, kTaxaFile},
         .folderCompanions = {kDataCodePageFile, kTaxaCodePageFile},
         .write = ExportDbf},
        // The CSV filter is a fixed German text of the save dialog.
        {.format = OutputFormat::Csv,
         .key = "csv",
         .item = N_("Comma separated text (csv)"),
         .filterDescription = "Komma getrennter Text (csv)",
         .extension = "csv",
         .proposedFileName = "Brindle.csv",
         .companionExtensions = {"csvt"},
         .overwriteQuestion = N_("CSV File already exists. Are you sure you want to overwrite it?"),
         .write = ExportCsv},
        // An index without its main file is earlier output too; a lone table may be anybody's.
        {.format = OutputFormat::Shapefile,
         .key = "shp",
         .item = N_("ESRI Shape File (shp)"),
         .filterDescription = "Esri shp file",
         .extension = "shp",
         .proposedFileName = "Brindle.shp",
         .companionExtensions = {"shx", "dbf", "prj", "cpg"},
         .overwriteQuestion = N_("Shape File already exists. Are you sure you want to overwrite it?"),
         .markerExtensions = {"shx"},
         .loneCompanion = LoneCompanion{"dbf",
                                        N_("Database name %s allready exists.  Do you want to replace it with this "
                                           "new shape file database?"),
                                        N_("The existing Shape dBase database file cannot be deleted at this point "
                                           "in time, either because it is already open or you don't have "
                                           "permission.")},
         .write = ExportShape},
        {.format = OutputFormat::GeoPackage,
         .key = "gpkg",
         .item = N_("GeoPackage"),
         .filterDescription = "GeoPackage",
         .extension = "gpkg",
         .proposedFileName = "Brindle.gpkg",
         .overwriteQuestion = N_("GeoPackage File already exists. Are you sure you want to overwrite it?"),
         .write = ExportOgrThroughModule},
        {.format = OutputFormat::GeoJson,
         .key = "geojson",
         .item = N_("GeoJSON"),
         .filterDescription = "GeoJSON",
         .extension = "geojson",
         .proposedFileName = "Brindle.geojson",
         .overwriteQuestion = N_("GeoJSON File already exists. Are you sure you want to overwrite it?"),
         .write = ExportOgrThroughModule},
        {.format = OutputFormat::Pdf,
         .key = "pdf",
         .item = N_("Distribution maps (PDF)"),
         .filterDescription = "PDF",
         .extension = "pdf",
         .proposedFileName = "Brindle.pdf",
         .overwriteQuestion = N_("The atlas PDF file already exists. Are you sure you want to overwrite it?"),
         .drawsMaps = true,
         .write = ExportPdfMapsThroughModule},
        {.format = OutputFormat::Png,
         .key = "png",
         .item = N_("Distribution maps (PNG)"),
         .overwriteQuestion = N_("The destination folder already contains distribution maps (PNG). Are you sure "
                                 "you want to overwrite them?"),
         .perTaxonExtension = "png",
         .drawsMaps = true,
         .write = ExportPngMapsThroughModule},
        {.format = OutputFormat::Svg,
         .key = "svg",
         .item = nullptr,
         .overwriteQuestion = N_("The destination folder already contains distribution maps (SVG). Are you sure "
                                 "you want to overwrite them?"),
         .perTaxonExtension = "svg",
         .drawsMaps = true,
         .write = ExportSvgMapsThroughModule},
        // After the SVG maps, whose item settings files already hold.
        {.format = OutputFormat::Dwca,
         .key = "dwca",
         .item = N_("Darwin Core Archive"),
         .filterDescription = "Darwin Core Archive",
         .extension = "zip",
         .proposedFileName = "Brindle.zip",
         .overwriteQuestion = N_("The Darwin Core Archive already exists. Are you sure you want to overwrite it?"),
         .write = ExportDwca},
    };
    return kFormats;
}

}  // namespace

std::span<const OutputFormatFacts> outputFormats() { return formats(); }

// A row without an item is left out but still counts in the numbering. With the table above, the
// SVG row 7 drops out and the result is 0 to 6, then 8.
std::vector<int> wizardFormatRows() {
    std::vector<int> rows;
    const std::vector<OutputFormatFacts>& all = formats();
    for (std::size_t row = 0; row < all.size(); ++row)
        if (all[row].item != nullptr) rows.push_back(static_cast<int>(row));
    return rows;
}

std::vector<const OutputFormatFacts*> wizardFormats() {
    std::vector<const OutputFormatFacts*> offered;
    for (const int row : wizardFormatRows()) offered.push_back(&formats()[row]);
    return offered;
}

// The item is the row's place in the filtered list: row 8 becomes item 7, while row 7, which has
// no item, gives -1.
int wizardItemOfFormatRow(int row) {
    const std::vector<int> rows = wizardFormatRows();
    const auto found = std::find(rows.begin(), rows.end(), row);
    return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

// The inverse of wizardItemOfFormatRow(): item 7 gives row 8, and item 8 is past the end and gives
// -1. A caller has to test for -1 before indexing the table with the result.
int formatRowOfWizardItem(int item) {
    const std::vector<int> rows = wizardFormatRows();
    return item >= 0 && item < static_cast<int>(rows.size()) ? rows[item] : -1;
}

// Searches by the enum value, so it does not depend on the enum's numbering matching the order of
// the rows.
const OutputFormatFacts& outputFormat(OutputFormat format) {
    for (const OutputFormatFacts& facts : formats())
        if (facts.format == format) return facts;
    // Reached only by a value that has no row, for instance a format added to the enum but not to
    // the table.
    throw std::out_of_range("no such output format");
}

// Here the item is a plain row number that counts the SVG row too, unlike a wizard item: 7 is SVG
// here, but Darwin Core Archive in the wizard. An item out of range is answered with the first row
// instead of an exception.
const OutputFormatFacts& outputFormatOfItem(int item) {
    const std::vector<OutputFormatFacts>& all = formats();
    return item >= 0 && item < static_cast<int>(all.size()) ? all[item] : all.front();
}

const OutputFormatFacts* findOutputFormat(std::string_view key) {
    for (const OutputFormatFacts& facts : formats())
        if (platform::equalsIgnoringCase(facts.key, key)) return &facts;
    return nullptr;
}

// The lookup comes first, so a format without a row throws before any writer has started.
void WriteOutput(preparation::RunContext& run) { outputFormat(run.options().format).write(run); }

namespace {

// Only joins names to the folder, without looking at the disk; the list is empty for the map
// formats, which have no fixed names.
std::vector<fs::path> namedFolderFiles(const OutputFormatFacts& facts, const fs::path& folder) {
    std::vector<fs::path> files;
    for (const std::string_view name : facts.folderFiles) files.push_back(folder / name);
    return files;
}

// The files of a folder that a format writes one of per taxon.
std::vector<fs::path> perTaxonFiles(const OutputFormatFacts& facts, const fs::path& folder) {
    std::vector<fs::path> files;
    // Without an extension the search below would be for a bare ".", which matches file names that
    // end in a dot.
    if (facts.perTaxonExtension.empty()) return files;
    // The table holds extensions without their dot, while path::extension() returns them with it.
    const std::string extension = "." + std::string(facts.perTaxonExtension);
    std::error_code error;
    // The error_code forms keep a missing or unreadable folder from throwing: it counts as holding
    // no such files. An error during the scan ends it with the files found so far.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        if (entry->path().extension() == extension) files.push_back(entry->path());
    // Directory iteration has no defined order; sorting makes the result the same from call to
    // call.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

// Worked out from the options alone, whether or not the files exist. For the map formats the list
// is empty, since their file names are not known here.
std::vector<fs::path> outputFiles(const preparation::RunOptions& options) {
    const OutputFormatFacts& facts = outputFormat(options.format);
    if (facts.writesIntoFolder()) {
        std::vector<fs::path> files = namedFolderFiles(facts, options.outputFolder);
        for (const std::string_view name : facts.folderCompanions) files.push_back(fs::path(options.outputFolder) / name);
        return files;
    }
    std::vector<fs::path> files{options.outputFile};
    // Each companion starts again from the main file and swaps only the last extension: "a.b.shp"
    // gives "a.b.shx", "a.b.dbf" and so on.
    for (const std::string_view extension : facts.companionExtensions)
        files.push_back(fs::path(options.outputFile).replace_extension(extension));
    return files;
}

// Leaves out the companions that outputFiles() lists, as they do not prove earlier output by
// themselves. Fixed names and the main file are candidates that may not exist, whereas the files
// per taxon were found on the disk.
std::vector<fs::path> earlierOutputMarkers(const preparation::RunOptions& options) {
    const OutputFormatFacts& facts = outputFormat(options.format);
    if (facts.writesIntoFolder()) {
        std::vector<fs::path> files = namedFolderFiles(facts, options.outputFolder);
        for (fs::path& file : perTaxonFiles(facts, options.outputFolder)) files.push_back(std::move(file));
        return files;
    }
    std::vector<fs::path> files{options.outputFile};
    // For "a.shp" this adds "a.shx" only; a lone "a.dbf" is handled through the row's
    // loneCompanion.
    for (const std::string_view extension : facts.markerExtensions)
        files.push_back(fs::path(options.outputFile).replace_extension(extension));
    return files;
}

// Any extension already there is kept, even another format's: with CSV, "atlas" becomes
// "atlas.csv" but "atlas.txt" stays. Meant for formats that write a file, since a folder format
// has no extension to add.
std::string withFormatExtension(const std::string& name, const OutputFormatFacts& format) {
    if (fs::path(name).extension().empty()) return name + "." + std::string(format.extension);
    return name;
}

// outputOfSettingsCopy() reads these names back, so the two must change together.
fs::path settingsCopyFile(const preparation::RunOptions& options) {
    if (outputFormat(options.format).writesIntoFolder()) return fs::path(options.outputFolder) / kFolderSettingsCopy;
    return options.outputFile + kFileSettingsCopySuffix;
}

std::optional<fs::path> outputOfSettingsCopy(const fs::path& copy, const OutputFormatFacts& format) {
    const std::string name = copy.filename().string();
    if (format.writesIntoFolder()) {
        // The name must match in full, letter case included.
        if (name != kFolderSettingsCopy) return std::nullopt;
        const fs::path folder = copy.parent_path();
        std::error_code error;
        // "settings.ini" is a name that other programs use too, so the folder must also hold
        // output of this format: one map or one fixed-name file is enough.
        bool holdsOutput = !perTaxonFiles(format, folder).empty();
        // Once something is found, the remaining files are no longer looked up; a lookup that
        // fails counts as a missing file.
        for (const fs::path& file : namedFolderFiles(format, folder)) holdsOutput = holdsOutput || fs::exists(file, error);
        if (!holdsOutput) return std::nullopt;
        return folder;
    }
    const std::string_view suffix = kFileSettingsCopySuffix;
    // The size test also refuses a file named just ".settings.ini", which would leave an empty
    // output name.
    if (name.size() <= suffix.size() || !std::string_view(name).ends_with(suffix)) return std::nullopt;
    // "x.csv.settings.ini" has 18 characters and the suffix 13, so the first 5 remain: "x.csv".
    fs::path output = copy.parent_path() / name.substr(0, name.size() - suffix.size());
    // Turns "x.csv" into "x.gpkg" when the format is GeoPackage. Whether that file exists is not
    // checked, unlike in the folder case.
    output.replace_extension(format.extension);
    return output;
}

}  // namespace brindle::writers
