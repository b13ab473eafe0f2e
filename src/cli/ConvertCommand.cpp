// brindle convert: the reference of a latitude and longitude in one spatial
// system, for one point on the command line or for "LAT LONG" lines on stdin.
#include "platform/AddinFolder.h"
#include "cli/Terminal.h"
#include "cli/Commands.h"

#include "platform/I18n.h"
#include "platform/Regional.h"
#include "platform/Registry.h"
#include "spatial/GeoDll32.h"
#include "spatial/SpatialSystemList.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brindle::cli {
namespace {

struct ConvertOptions {
    std::string addinPath;
    std::string system;
    std::string latitude;
    std::string longitude;
};

// The latitudes and longitudes there are, in degrees, and what is said of a number beyond them.
constexpr double kLatitudeLimit = 90;
constexpr double kLongitudeLimit = 180;
constexpr const char* kLatitudeOutside = N_("The latitude %s lies outside -90 to 90 degrees.");
constexpr const char* kLongitudeOutside = N_("The longitude %s lies outside -180 to 180 degrees.");

// Numbers of the command line and of stdin always use a decimal point; the
// definitions read numbers in the regional format, so the point is swapped for
// the regional separator after the text was checked. A number beyond limit
// either way is refused: the library would give no reference for it, and the
// hemisphere form would hide the typing error.
std::string regionalNumberText(std::string_view text, double limit, const char* outside) {
    double value = 0;
    if (!platform::tryParseFloat(text, value, platform::kDecimalPoint))
        throw platform::ConversionError(
            platform::formatText(platform::tr("'%s' is not a number with a decimal point"), {std::string(text)}));
    if (!(value >= -limit && value <= limit))
        throw platform::ConversionError(platform::formatText(platform::tr(outside), {std::string(text)}));
    std::string regional(text);
    const char separator = platform::regionalSettings().decimalSeparator;
    if (separator != '.')
        for (char& c : regional)
            if (c == '.') c = separator;
    return regional;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits "LAT LONG" (blanks or tabs between, around) into its two words; false when it has another count.
bool splitPoint(std::string_view line, std::string_view& latitude, std::string_view& longitude) {
    std::string_view words[3];
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < line.size() && count < 3) {
        while (i < line.size() && isBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        if (i > start) words[count++] = line.substr(start, i - start);
    }
    if (count != 2) return false;
    latitude = words[0];
    longitude = words[1];
    return true;
}

std::string convertOne(spatial::TSpatialSystem& system, std::string_view latitude, std::string_view longitude) {
    // Checked first, so errors name it first.
    const std::string latitudeText = regionalNumberText(latitude, kLatitudeLimit, kLatitudeOutside);
    return system.LatLongToRef(latitudeText, regionalNumberText(longitude, kLongitudeLimit, kLongitudeOutside));
}

// Converts every line of in; blank lines are skipped. Stops at the first line that is not a point.
int convertStream(spatial::TSpatialSystem& system, std::istream& in, std::ostream& out) {
    std::string line;
    std::string_view latitude;
    std::string_view longitude;
    long lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        try {
            if (!splitPoint(line, latitude, longitude))
                throw std::invalid_argument(platform::tr("expected two numbers, LAT LONG"));
            out << convertOne(system, latitude, longitude) << '\n';
        } catch (const std::exception& error) {
            out.flush();
            std::cerr << platform::formatText(platform::tr("Error: line %s: %s"), {std::to_string(lineNumber), error.what()})
                      << '\n';
            return kFailed;
        }
    }
    out.flush();
    return kComplete;
}

int runConvert(const ConvertOptions& options) {
    const std::filesystem::path folder = platform::resolveAddinFolder(options.addinPath, platform::Registry::openDefault());
    platform::bindTranslations(folder / "locale");
    Terminal feedback(std::cerr, false);
    spatial::GeodeticBinding library(folder, feedback);
    const spatial::TSpatialSystemList list(folder, library, feedback);
    spatial::TSpatialSystem* system = list.FindSystem(options.system);
    if (system == nullptr) {
        std::cerr << platform::tr("Error: ")
                  << platform::formatText(platform::tr("No spatial system definition in %s has the code %s."),
                                          {folder.string(), options.system})
                  << '\n';
        return kFailed;
    }
    if (options.latitude.empty()) {
        std::ios::sync_with_stdio(false);
        return convertStream(*system, std::cin, std::cout);
    }
    std::cout << convertOne(*system, options.latitude, options.longitude) << '\n';
    return kComplete;
}

}  // namespace

void setupConvertCommand(CLI::App& app, CommandRun& run) {
    auto options = std::make_shared<ConvertOptions>();
    CLI::App* command = app.add_subcommand(
        "convert", platform::tr("Convert a WGS 84 latitude and longitude into a reference of a spatial system "
                   "(\"LAT LONG\" lines from standard input when no point is given)"));
    command->add_option("--addin-path", options->addinPath,
                        platform::tr("The add-in folder with the definitions *.xml and the geodetic library. Default: the "
                        "registry's \"Addin Path\", else the build's add-in folder"))
        ->type_name("DIR");
    command->add_option("--system", options->system,
                        platform::tr("Code of the spatial system, in any letter case: QQQ (MTB quadrants), QYX (MTB minute "
                        "fields), IFBL, UTM32, DMS or the code of another definition"))
        ->required();
    CLI::Option* latitude = command->add_option("LAT", options->latitude, platform::tr("Latitude in decimal degrees, north positive"));
    CLI::Option* longitude = command->add_option("LONG", options->longitude, platform::tr("Longitude in decimal degrees, east positive"));
    latitude->needs(longitude);
    command->callback([&run, options] { run = [options] { return runConvert(*options); }; });
}

}  // namespace brindle::cli
