// The output formats in one table: how the command line and the wizard name
// each, where it writes (a folder or a file, with the save dialog's filter),
// which files it creates, how earlier output of it is asked about, and the
// writer that creates them. A new format is one row.
#pragma once

#include "preparation/RunOptions.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace brindle::preparation { class RunContext; }

namespace brindle::writers {

// A companion file that may be somebody else's when it stands without the
// main file (the shapefile's attribute table): replacing it has a question
// and a message of its own.
struct LoneCompanion {
    std::string_view extension{};
    const char* question;       // a message id with %s for the file's name
    const char* cannotReplace;  // a message id
};

struct OutputFormatFacts {
    preparation::OutputFormat format;
    std::string_view key;  // the command line's value: "csv"
    // The wizard's item (a message id); null for a format of the command line
    // only, which comes after every format of the wizard.
    const char* item;
    // For formats that write one file (and its companions): the save dialog's
    // filter text (never translated), the extension without its dot, the name
    // proposed, and the companions' extensions; all empty for the formats
    // that write into a folder.
    std::string_view filterDescription{};
    std::string_view extension{};
    std::string_view proposedFileName{};
    std::vector<std::string_view> companionExtensions{};
    // The question asked before earlier output is replaced (a message id that
    // names the format); earlier output is the main file (DATA.DBF or
    // TAXA.DBF for the folder format) or a file of markerExtensions.
    const char* overwriteQuestion;
    std::vector<std::string_view> markerExtensions{};
    std::optional<LoneCompanion> loneCompanion{};
    // For formats that write into a folder: the files of fixed names (the
    // dBase output's DATA.DBF and TAXA.DBF), and the extension of a file per
    // taxon (the maps), whose names the writer gives as it writes them.
    std::vector<std::string_view> folderFiles{};
    std::vector<std::string_view> folderCompanions{};  // written and listed with them; never earlier output alone
    std::string_view perTaxonExtension{};
    bool drawsMaps = false;  // takes the maps' own choices
    void (*write)(preparation::RunContext& run);

    bool writesIntoFolder() const { return extension.empty(); }
};

// Every format in the order of the settings file's rgOutputFileFormat: a
// format added later comes after every earlier one, those of the command
// line only among them.
std::span<const OutputFormatFacts> outputFormats();
// The formats the wizard offers, its items in the order of outputFormats().
std::vector<const OutputFormatFacts*> wizardFormats();
// The wizard's item of a row of outputFormats(), and back; -1 for none, for
// a row of the command line only, or an item beyond the last.
int wizardItemOfFormatRow(int row);
int formatRowOfWizardItem(int item);
// The rows of outputFormats() the wizard offers, ascending.
std::vector<int> wizardFormatRows();
const OutputFormatFacts& outputFormat(preparation::OutputFormat format);
// The format of an item of rgOutputFileFormat; the first (dBase) for none or one beyond the last.
const OutputFormatFacts& outputFormatOfItem(int item);
// The format of a command-line key, letter case ignored; null when there is none.
const OutputFormatFacts* findOutputFormat(std::string_view key);

// Runs the writer of the run's format.
void WriteOutput(preparation::RunContext& run);

// The files the run's writer creates, in the order they are listed to the
// user; without those a writer names as it writes them (RunContext::publishedFiles).
std::vector<std::filesystem::path> outputFiles(const preparation::RunOptions& options);
// The files whose presence means earlier output of the run's format.
std::vector<std::filesystem::path> earlierOutputMarkers(const preparation::RunOptions& options);
// A file name given without an extension gets the format's.
std::string withFormatExtension(const std::string& name, const OutputFormatFacts& format);

// The copy of the run's settings written beside its output.
std::filesystem::path settingsCopyFile(const preparation::RunOptions& options);
// The output a settings copy belongs to, by the copy's name, in the given
// format: "x.csv.settings.ini" belongs to "x.csv" (another format's file
// takes that format's extension: "x.gpkg"); a folder's "settings.ini" beside
// the output of its format (DATA.DBF or TAXA.DBF, maps) belongs to that
// folder. None for another name.
std::optional<std::filesystem::path> outputOfSettingsCopy(const std::filesystem::path& copy,
                                                          const OutputFormatFacts& format);

}  // namespace brindle::writers
