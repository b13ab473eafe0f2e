// brindle centre: the centre of an MTB grid square as the output gives it,
// ETRS89 latitude and longitude, for a reference written as convert prints
// it, as a host stores it or as an output holds it.
#include "platform/AddinFolder.h"
#include "cli/Terminal.h"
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
#include <string_view>

namespace brindle::cli {
namespace {

// The finest squares, a minute field or a sixteenth of a quadrant, have seven characters.
constexpr std::size_t kLongestReference = 7;

[[noreturn]] void rejectReference(std::string_view text, const std::string& reason) {
    throw platform::ConversionError(platform::formatText(platform::tr("'%s' is not a valid MTB grid reference: %s"),
                                                         {std::string(text), reason}));
}

// The reference as the square's geometry reads it. Hosts store "3920/325"
// with a slash after the sheet; convert and the hosts write the minute row as
// a digit 1 to 3 ("3920325"), the outputs as a letter A to C ("39203B5").
std::string gridFormOf(std::string_view text, spatial::GridNotation notation) {
    const std::size_t first = text.find_first_not_of(" \t");
    const std::size_t last = text.find_last_not_of(" \t");
    std::string reference;
    if (first != std::string_view::npos)
        for (const char c : text.substr(first, last - first + 1))
            if (c != '/') reference += c;
    if (reference.size() > kLongestReference)
        rejectReference(text, platform::tr("it has more than seven characters"));
    if (notation == spatial::GridNotation::Minute && reference.size() >= 6) {
        char& row = reference[5];
        if (row >= '1' && row <= '3') row = static_cast<char>('A' + (row - '1'));
        else if (row >= 'a' && row <= 'c') row = static_cast<char>(row - 'a' + 'A');
        else if (row < 'A' || row > 'C')
            rejectReference(text, platform::tr("character 6 must be the minute row, A, B or C or 1, 2 or 3"));
    }
    return reference;
}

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
    const std::filesystem::path folder = platform::resolveAddinFolder(options.addinPath, platform::Registry::openDefault());
    platform::bindTranslations(folder / "locale");
    Terminal feedback(std::cerr, false);
    const spatial::GridNotation notation = spatial::NotationOfSystem(options.system);
    const std::string reference = gridFormOf(options.reference, notation);
    spatial::CheckSheetInSeries(reference);
    const spatial::GridCentre centre = spatial::GridSquareCentre(reference, notation);
    spatial::GeodeticBinding library(folder, feedback);
    const spatial::TLatLong output = spatial::CentreToOutputLatLong(library, centre.X, centre.Y);
    // "LAT LONG", the form convert reads.
    std::cout << withDecimalPoint(output.Lat) << ' ' << withDecimalPoint(output.Long) << '\n';
    return kComplete;
}

}  // namespace

void setupCentreCommand(CLI::App& app, CommandRun& run) {
    auto options = std::make_shared<CentreOptions>();
    CLI::App* command = app.add_subcommand(
        "centre", platform::tr("Print the ETRS89 latitude and longitude of the centre of an MTB grid square"));
    command->add_option("--addin-path", options->addinPath,
                        platform::tr("The add-in folder with the geodetic library. Default: the registry's \"Addin Path\", else "
                        "the build's add-in folder"))
        ->type_name("DIR");
    command->add_option("--system", options->system,
                        platform::tr("QQQ for a sheet and its quadrants, QYX for a sheet, its quadrants and minute fields; in "
                        "any letter case"))
        ->required()
        ->transform(CLI::IsMember({"QQQ", "QYX"}, CLI::ignore_case));
    command->add_option("GRIDREF", options->reference,
                        platform::tr("The grid reference: a sheet (3920), a quadrant (39203) or finer, e.g. 3920324 for QQQ, "
                        "3920325 or 39203B5 for QYX; a slash after the sheet (3920/324) is allowed"))
        ->required();
    command->callback([&run, options] { run = [options] { return runCentre(*options); }; });
}

}  // namespace brindle::cli
