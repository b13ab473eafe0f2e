// brindle centre: the centre of an MTB grid square as the output gives it,
// ETRS89 latitude and longitude.
#include "cli/AddinFolder.h"
#include "cli/CommandLineUi.h"
#include "cli/Commands.h"

#include "platform/I18n.h"
#include "platform/Regional.h"
#include "platform/Registry.h"
#include "spatial/GeoDll32.h"
#include "spatial/GridSquareCentre.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <string>

namespace brindle::cli {
namespace {

struct CentreOptions {
    std::string addinPath;
    std::string system;
    std::string reference;
};

// The output's texts carry the regional separator; the command line always uses a point.
std::string withDecimalPoint(std::string text) {
    const char separator = platform::regionalSettings().decimalSeparator;
    if (const auto at = text.find(separator); separator != '.' && at != std::string::npos) text[at] = '.';
    return text;
}

int runCentre(const CentreOptions& options) {
    const std::filesystem::path folder = resolveAddinFolder(options.addinPath, platform::Registry::openDefault());
    platform::bindTranslations(folder / "locale");
    CommandLineUi ui(std::cerr);
    const spatial::GridCentre centre =
        spatial::GridSquareCentre(options.reference, spatial::NotationOfSystem(options.system));
    spatial::GeodeticBinding library(folder, ui);
    const spatial::TLatLong output = spatial::CentreToOutputLatLong(library, centre.X, centre.Y);
    // "LAT LONG", the form convert reads.
    std::cout << withDecimalPoint(output.Lat) << ' ' << withDecimalPoint(output.Long) << '\n';
    return kComplete;
}

}  // namespace

void setupCentreCommand(CLI::App& app, CommandRun& run) {
    auto options = std::make_shared<CentreOptions>();
    CLI::App* command = app.add_subcommand(
        "centre", "Print the ETRS89 latitude and longitude of the centre of an MTB grid square");
    command->add_option("--addin-path", options->addinPath, "The add-in folder with the geodetic library");
    command->add_option("--system", options->system, "QQQ for quadrant references, QYX for minute references")
        ->required()
        ->transform(CLI::IsMember({"QQQ", "QYX"}, CLI::ignore_case));
    command->add_option("GRIDREF", options->reference, "The grid reference, e.g. 3920324 or 39203B5")->required();
    command->callback([&run, options] { run = [options] { return runCentre(*options); }; });
}

}  // namespace brindle::cli
