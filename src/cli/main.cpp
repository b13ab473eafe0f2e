// brindle: the command-line face of the export and its tools.
#include "cli/Commands.h"
#include "cli/Terminal.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    using namespace brindle::cli;
    Terminal::installInterruptHandler();
    CLI::App app{"Brindle: taxon occurrences to distribution-atlas data on the German MTB grid"};
    app.require_subcommand(1);
    CommandRun run;
    setupExportCommand(app, run);
    setupSampleDbCommand(app, run);
    setupConvertCommand(app, run);
    setupCentreCommand(app, run);
    setupRegisterCommands(app, run);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error);
        return status == 0 ? kComplete : kBadUsage;
    }
    if (!app.got_subcommand("export")) Terminal::restoreInterruptHandling();
    try {
        return run ? run() : kBadUsage;
    } catch (const std::exception& error) {
        std::cerr << "Error: " << error.what() << '\n';
        return kFailed;
    }
}
