// The output formats in one table: how the command line and the wizard name
// each, where it writes (a folder or a file, with the save dialog's filter),
// which files it creates, and the writer that creates them. A new format is
// one row.
#pragma once

#include "preparation/RunOptions.h"

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace brindle::preparation { class RunContext; }
namespace brindle::shapefile { class TSVOGISReadWrite; }

namespace brindle::writers {

// What a writer may use besides the run: the wizard's shapefile writer.
struct WriterTools {
    shapefile::TSVOGISReadWrite& shapeWriter;
};

struct OutputFormatFacts {
    preparation::OutputFormat format;
    std::string_view key;  // the command line's value: "csv"
    const char* item;      // the wizard's item (a message id)
    // For formats that write one file (and its companions): the save dialog's
    // filter text (never translated), the extension without its dot, the name
    // proposed, and the companions' extensions; all empty for the dBase
    // output, which writes DATA.DBF and TAXA.DBF into a folder.
    std::string_view filterDescription;
    std::string_view extension;
    std::string_view proposedFileName;
    std::vector<std::string_view> companionExtensions;
    void (*write)(preparation::RunContext& run, const WriterTools& tools);

    bool writesIntoFolder() const { return extension.empty(); }
};

// Every format in the order of the wizard's items (and the settings file's rgOutputFileFormat).
std::span<const OutputFormatFacts> outputFormats();
const OutputFormatFacts& outputFormat(preparation::OutputFormat format);
// The format of a command-line key, letter case ignored; null when there is none.
const OutputFormatFacts* findOutputFormat(std::string_view key);

// Runs the writer of the run's format.
void WriteOutput(preparation::RunContext& run, const WriterTools& tools);

// The files the run's writer creates, in the order they are listed to the user.
std::vector<std::filesystem::path> outputFiles(const preparation::RunOptions& options);
// The copy of the run's settings written beside its output.
std::filesystem::path settingsCopyFile(const preparation::RunOptions& options);

}  // namespace brindle::writers
