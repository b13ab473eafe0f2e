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
    const char* item;      // the wizard's item (a message id)
    // For formats that write one file (and its companions): the save dialog's
    // filter text (never translated), the extension without its dot, the name
    // proposed, and the companions' extensions; all empty for the dBase
    // output, which writes DATA.DBF and TAXA.DBF into a folder.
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
    void (*write)(preparation::RunContext& run);

    bool writesIntoFolder() const { return extension.empty(); }
};

// Every format in the order of the wizard's items (and the settings file's rgOutputFileFormat).
std::span<const OutputFormatFacts> outputFormats();
const OutputFormatFacts& outputFormat(preparation::OutputFormat format);
// The format of a command-line key, letter case ignored; null when there is none.
const OutputFormatFacts* findOutputFormat(std::string_view key);

// Runs the writer of the run's format.
void WriteOutput(preparation::RunContext& run);

// The files the run's writer creates, in the order they are listed to the user.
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
// DATA.DBF or TAXA.DBF belongs to that folder. None for another name.
std::optional<std::filesystem::path> outputOfSettingsCopy(const std::filesystem::path& copy,
                                                          const OutputFormatFacts& format);

}  // namespace brindle::writers
