// brindle import: a Darwin Core Archive or a GBIF simple CSV into a new records database.
#include "platform/AddinFolder.h"
#include "cli/Terminal.h"
#include "cli/Commands.h"

#include "db/PgConnection.h"
#include "dwc/Importer.h"
#include "platform/I18n.h"
#include "platform/Registry.h"
#include "spatial/GeoDll32.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

namespace brindle::cli {
namespace {

// The option texts as typed. An empty addinPath or excluded means the option was not given; from
// and out are required by the parser.
struct ImportOptions {
    std::string addinPath;
    std::string from;
    std::string out;
    std::string excluded;
};

// Runs after parsing. The progress line may be open whenever the importer returns or throws, so
// each of the three ways out closes it before anything else is written to standard error.
int runImport(const ImportOptions& options) {
    const std::filesystem::path folder = platform::resolveAddinFolder(options.addinPath, platform::Registry::openDefault());
    // Tests standard error, not standard output, because the bar is drawn there. With standard
    // error sent to a file no bar is drawn, but messages still arrive.
    Terminal feedback(std::cerr, ::isatty(STDERR_FILENO) != 0);
    spatial::GeodeticBinding library(folder, feedback);
    // Declared outside the try block because it is read after it.
    dwc::ImportSummary summary;
    try {
        // The importer gets the geodetic library for its coordinates and the feedback object for
        // progress and cancelling, so both must live until it returns.
        summary = dwc::importArchive(options.from, {options.out, options.excluded}, library, feedback);
    } catch (const dwc::ImportCancelled& cancelled) {
        // A cancelled import is an outcome with its own exit code, not an error. This handler has
        // to stand before the catch-all, which would otherwise take the exception and pass it on.
        feedback.endProgressLine();
        std::cerr << cancelled.what() << '\n';
        return kCancelled;
    } catch (...) {
        // Only the line is ended here; the same exception goes on to the caller, which then starts
        // its message on a fresh line.
        feedback.endProgressLine();
        throw;
    }
    feedback.endProgressLine();
    // The summary goes to standard error so that standard output holds nothing but the names of
    // what was written, one to a line, which a script can read. A server address is printed there
    // without its password.
    std::cerr << summary.text() << '\n';
    // Like an export's files, the database written is the command's result.
    std::cout << (db::isServerAddress(options.out) ? db::addressWithoutPassword(options.out) : options.out) << '\n';
    if (!options.excluded.empty()) std::cout << options.excluded << '\n';
    return kComplete;
}

}  // namespace

void setupImportCommand(CLI::App& app, CommandRun& run) {
    auto options = std::make_shared<ImportOptions>();
    CLI::App* command = app.add_subcommand(
        "import", platform::tr("Import the occurrences of a Darwin Core Archive or a GBIF simple CSV download into a new "
                               "records database"));
    command->add_option("--from", options->from,
                        platform::tr("The Darwin Core Archive (a .zip, or a folder with meta.xml) or the GBIF simple CSV "
                                     "download (tab-separated, a header line of terms; also zipped)"))
        ->type_name("ARCHIVE|CSV")
        ->required();
    command->add_option("--out", options->out,
                        platform::tr("The database file to create (it must not exist yet), or a PostgreSQL database as "
                                     "postgresql://user@host/name (it must not hold the host tables yet)"))
        ->type_name("FILE|URI")
        ->required();
    command->add_option("--excluded", options->excluded,
                        platform::tr("Also list every row left out, with its line, occurrenceID and reason, in this "
                                     "UTF-8 CSV file. Default: none; the summary on standard error still counts them"))
        ->type_name("FILE");
    command->add_option("--addin-path", options->addinPath,
                        platform::tr("The add-in folder with the geodetic library, which transforms other datums and "
                                     "places MTB squares. Default: the registry's \"Addin Path\", else the build's "
                                     "add-in folder"))
        ->type_name("DIR");
    // Parsing only stores the work in run; the caller starts it later. The options bind to fields
    // of the shared object, and the copies of the pointer held by the lambdas keep it alive after
    // this function returns. run is held by reference, so it must outlive the parsing.
    command->callback([&run, options] { run = [options] { return runImport(*options); }; });
}

}  // namespace brindle::cli
