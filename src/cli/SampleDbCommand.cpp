// brindle sample-db: writes the deterministic sample records database.
#include "platform/AddinFolder.h"
#include "cli/Terminal.h"
#include "cli/Commands.h"

#include "db/PgConnection.h"
#include "platform/Registry.h"
#include "platform/I18n.h"
#include "sample/SampleDatabase.h"
#include "spatial/GeoDll32.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <string>

namespace brindle::cli {
namespace {

// The initial values are also the defaults shown in the help, which is built from a fresh object,
// so changing one here changes both.
struct SampleDbOptions {
    std::string addinPath;
    std::string out;
    long occurrences = 10000;
    std::uint64_t seed = 1;
};

int runSampleDb(const SampleDbOptions& options) {
    // The parser's required() asks only that --out be present, so an empty text, as from an unset
    // shell variable in quotes, can still get here. It is turned down before the add-in folder is
    // resolved or a database is begun.
    if (options.out.empty()) {
        std::cerr << platform::tr("Error: ") << platform::tr("--out needs the name of the database file to create") << '\n';
        return kBadUsage;
    }
    const std::filesystem::path folder = platform::resolveAddinFolder(options.addinPath, platform::Registry::openDefault());
    // With false no progress bar is ever drawn, even on a terminal, so there is no open line to
    // end before the result is printed. Messages from the geodetic library still reach standard
    // error.
    Terminal feedback(std::cerr, false);
    spatial::GeodeticBinding library(folder, feedback);
    // Filled by position: the count first, then the seed.
    const sample::SampleOptions sampleOptions{options.occurrences, options.seed};
    // Decided once and used twice: it picks the writer, and below it decides whether the printed
    // name needs its password removed.
    const bool server = db::isServerAddress(options.out);
    const sample::SampleSummary summary =
        server ? sample::writeSampleToServer(options.out, sampleOptions, library)
               : sample::writeSampleDatabase(options.out, sampleOptions, library);
    // The last number adds two counts, the data of occurrences and the data of samples: 300 and 50
    // would be printed as 350 measurements.
    std::cout << platform::formatText(
                     platform::tr("Wrote %s: %s taxon occurrences in %s samples, %s taxon names, %s measurements"),
                     {server ? db::addressWithoutPassword(options.out) : options.out,
                      std::to_string(summary.occurrences), std::to_string(summary.samples),
                      std::to_string(summary.taxonNames), std::to_string(summary.occurrenceData + summary.sampleData)})
              << '\n';
    return kComplete;
}

}  // namespace

void setupSampleDbCommand(CLI::App& app, CommandRun& run) {
    auto options = std::make_shared<SampleDbOptions>();
    CLI::App* command = app.add_subcommand("sample-db", platform::tr("Write a sample records database of a German plant atlas"));
    command->add_option("--out", options->out, platform::tr("The database file to create (it must not exist yet), or a PostgreSQL database as "
                        "postgresql://user@host/name (it must not hold the host tables yet)"))
        ->type_name("FILE|URI")
        ->required();
    // The default in the help is read from the options object before parsing can change it. The
    // range includes both ends: 0 and 100000000 are accepted, while -1 and 100000001 are refused
    // during parsing, so runSampleDb does not check the count again.
    command->add_option("--occurrences", options->occurrences,
                        platform::formatText(platform::tr("Number of taxon occurrences, about three to a sample, 0 to "
                                                          "100000000. Default: %s"),
                                             {std::to_string(options->occurrences)}))
        ->check(CLI::Range(0L, 100000000L).description(""));
    // No range check is added here; the field's unsigned 64-bit type sets the limits.
    command->add_option("--seed", options->seed,
                        platform::formatText(platform::tr("Seed: the same seed gives the same database. Default: %s"),
                                             {std::to_string(options->seed)}));
    command->add_option("--addin-path", options->addinPath,
                        platform::tr("The add-in folder with the geodetic library, which places the samples' points. Default: "
                        "the registry's \"Addin Path\", else the build's add-in folder"))
        ->type_name("DIR");
    // Nothing is written while parsing: run receives the work, and its copy of the shared pointer
    // keeps the parsed values until it is called.
    command->callback([&run, options] { run = [options] { return runSampleDb(*options); }; });
}

}  // namespace brindle::cli
