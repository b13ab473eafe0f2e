// Fuzzes grid references and their centres. A reference the centre accepts,
// in either notation, has its centre inside its square: formatting the centre
// in that notation gives the reference back. The centre in ETRS89, through the
// built geodetic library, lies within the datum shift of the centre and its
// texts read back as numbers.
#include "FuzzSupport.h"

#include "platform/Regional.h"
#include "platform/RecordingFeedback.h"
#include "spatial/GeoDll32.h"
#include "spatial/GridSquareCentre.h"
#include "spatial/GridloreException.h"
#include "spatial/MtbGraticule.h"
#include "spatial/ReferenceFormatters.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace {

using brindle::fuzz::check;
namespace platform = brindle::platform;
namespace spatial = brindle::spatial;
namespace mtb = brindle::spatial::mtb;

// DHDN and ETRS89 differ by well under this many degrees anywhere in Germany.
constexpr double kLargestDatumShift = 0.01;

// The library the build made; without it every centre would be refused and
// the run would prove nothing, so the target stops.
spatial::GeodeticCalls& library() {
    static platform::RecordingFeedback ui;
    static spatial::GeodeticBinding binding(BRINDLE_BINARY_DIR "/lib", ui);
    check(binding.loaded(), "the geodetic library loads", BRINDLE_BINARY_DIR "/lib");
    return binding;
}

// The part of reference the notation reads, with the minute row letter as its digit.
std::string significantPart(const std::string& reference, spatial::GridNotation notation) {
    if (notation == spatial::GridNotation::Quadrant) return reference.substr(0, 7);
    if (reference.size() < 7) return reference.substr(0, reference.size() < 5 ? 4 : 5);
    std::string digits = reference.substr(0, 7);
    digits[5] = static_cast<char>('1' + (digits[5] - 'A'));
    return digits;
}

void checkCentre(const std::string& reference, spatial::GridNotation notation) {
    spatial::GridCentre centre;
    try {
        centre = spatial::GridSquareCentre(reference, notation);
    } catch (const platform::ConversionError&) {
        return;
    }
    check(std::isfinite(centre.X) && std::isfinite(centre.Y), "a centre is finite", reference);

    const spatial::GridOrigin origin{mtb::kOriginLongitude, mtb::kOriginLatitude};
    const std::optional<std::string> formatted = notation == spatial::GridNotation::Quadrant
                                                     ? spatial::FormatMtbQuadrant(centre.X, centre.Y, origin)
                                                     : spatial::FormatMtbMinute(centre.X, centre.Y, origin);
    const bool onTheGrid = reference.compare(0, 2, "00") != 0 && reference.compare(2, 2, "00") != 0;
    check(formatted.has_value() == onTheGrid, "only a sheet of row or column 00 lies off the grid", reference);
    if (formatted) {
        const std::string part = significantPart(reference, notation);
        check(formatted->compare(0, part.size(), part) == 0, "the centre lies inside its square",
              reference + " gives " + *formatted);
    }

    spatial::TLatLong output;
    try {
        output = spatial::CentreToOutputLatLong(library(), centre.X, centre.Y);
    } catch (const spatial::EGridloreException&) {
        return;  // beyond the datum grid: refused, never made up
    }
    double latitude = 0;
    double longitude = 0;
    check(platform::tryParseFloat(output.Lat, latitude) && platform::tryParseFloat(output.Long, longitude),
          "the output centre's texts are numbers", output.Lat + " " + output.Long);
    check(std::abs(latitude - centre.Y) < kLargestDatumShift && std::abs(longitude - centre.X) < kLargestDatumShift,
          "the output centre lies within the datum shift of the centre", reference);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::setRegionalSettings(platform::RegionalSettings{'.', ','});
    library();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reference(reinterpret_cast<const char*>(data), size);
    checkCentre(reference, spatial::GridNotation::Quadrant);
    checkCentre(reference, spatial::GridNotation::Minute);
    return 0;
}
