// The subcommands of the brindle tool. Each setup function binds its options and
// sets run to the function that carries the command out and returns the exit status.
#pragma once

#include "platform/ExitStatus.h"

#include <functional>

namespace CLI { class App; }

namespace brindle::cli {

using platform::ExitStatus;
using platform::kBadUsage;
using platform::kCancelled;
using platform::kComplete;
using platform::kFailed;

using CommandRun = std::function<int()>;

// sample-db: writes the sample records database (SampleDbCommand.cpp).
void setupSampleDbCommand(CLI::App& app, CommandRun& run);

// import: a Darwin Core Archive or GBIF simple CSV into a new records database (ImportCommand.cpp).
void setupImportCommand(CLI::App& app, CommandRun& run);

// convert: a latitude and longitude into a reference of a spatial system (ConvertCommand.cpp).
void setupConvertCommand(CLI::App& app, CommandRun& run);
// centre: the output centre of an MTB grid square (CentreCommand.cpp).
void setupCentreCommand(CLI::App& app, CommandRun& run);

// export: the export wizard from the command line (ExportCommand.cpp).
void setupExportCommand(CLI::App& app, CommandRun& run);

// register and unregister: the add-in library's registry entries (RegisterCommand.cpp).
void setupRegisterCommands(CLI::App& app, CommandRun& run);

}  // namespace brindle::cli
