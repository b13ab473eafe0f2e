// brindle: the command-line face of the export and its tools.
#include "cli/Commands.h"
#include "cli/Terminal.h"
#include "platform/CommandLine.h"
#include "platform/FileErrors.h"
#include "platform/I18n.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <csignal>
#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    using namespace brindle::cli;
    Terminal::installInterruptHandler();
    brindle::platform::bindCommandLineTranslations(argc, argv);
    CLI::App app{brindle::platform::tr("Brindle: taxon occurrences to distribution-atlas data on the German MTB grid")};
    app.require_subcommand(1);
    CommandRun run;
    setupExportCommand(app, run);
    setupSampleDbCommand(app, run);
    setupImportCommand(app, run);
    setupConvertCommand(app, run);
    setupCentreCommand(app, run);
    setupRegisterCommands(app, run);

    brindle::platform::translateParser(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return brindle::platform::reportParseError(app, error);
    }
    if (!app.got_subcommand("export") && !app.got_subcommand("import")) Terminal::restoreInterruptHandling();
    int status = kBadUsage;
    try {
        status = run ? run() : kBadUsage;
    } catch (const std::exception& error) {
        std::cerr << brindle::platform::tr("Error: ") << error.what() << '\n';
        return kFailed;
    }
    // An export that SIGTERM or SIGHUP stopped has cleaned up as a cancelled
    // one; the process then ends by that signal, as its sender expects.
    if (Terminal::interruptSignal() != 0 && Terminal::interruptSignal() != SIGINT)
        Terminal::restoreInterruptHandling();
    // What a command printed is its result (an export's files, a conversion's
    // references): one that did not reach standard output is no success.
    errno = 0;
    std::cout.flush();
    if (!std::cout && status == kComplete) {
        std::cerr << brindle::platform::tr("Error: ")
                  << brindle::platform::formatText(brindle::platform::tr("Standard output could not be written: %s"),
                                                   {brindle::platform::whyWriteFailed(errno != 0 ? errno : EIO)})
                  << '\n';
        return kFailed;
    }
    return status;
}
