// Geodesic distances on GRS80; see GeodesicDistance.h.
#include "spatial/GeodesicDistance.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace brindle::spatial {
namespace {

// GRS80, the ellipsoid of ETRS89.
constexpr double kSemiMajor = 6378137.0;
constexpr double kFlattening = 1 / 298.257222101;
// About 6356752.314 m.
constexpr double kSemiMinor = kSemiMajor * (1 - kFlattening);

constexpr double radians(double degrees) { return degrees * std::numbers::pi / 180; }

}  // namespace

// Vincenty's inverse solution, with X as longitude and Y as latitude in degrees and the result in
// metres. The longitude difference needs no wrapping at the 180 degree meridian: lambda is used
// through its sine and cosine, and -358 degrees gives the same ones as 2.
double GeodesicDistance(const LongLat& from, const LongLat& to) {
    const double f = kFlattening;
    const double L = radians(to.X - from.X);
    const double U1 = std::atan((1 - f) * std::tan(radians(from.Y)));
    const double U2 = std::atan((1 - f) * std::tan(radians(to.Y)));
    const double sinU1 = std::sin(U1), cosU1 = std::cos(U1);
    const double sinU2 = std::sin(U2), cosU2 = std::cos(U2);
    double lambda = L;
    double sinSigma = 0, cosSigma = 0, sigma = 0, cos2Alpha = 0, cos2SigmaM = 0;
    for (int iteration = 0;; ++iteration) {
        // Nearly antipodal points may never converge, and a NaN coordinate cannot pass the test
        // below; this bound ends both.
        if (iteration == 200) throw std::domain_error("the geodesic between the points does not settle");
        const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
        sinSigma = std::hypot(cosU2 * sinLambda, cosU1 * sinU2 - sinU1 * cosU2 * cosLambda);
        if (sinSigma == 0) return 0;  // the same point
        cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
        sigma = std::atan2(sinSigma, cosSigma);
        // The return above keeps this division from meeting a zero sinSigma.
        const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
        cos2Alpha = 1 - sinAlpha * sinAlpha;
        // On the equator the quotient would be 0/0, and the NaN would spread into lambda.
        cos2SigmaM = cos2Alpha != 0 ? cosSigma - 2 * sinU1 * sinU2 / cos2Alpha : 0;  // 0 along the equator
        const double C = f / 16 * cos2Alpha * (4 + f * (4 - 3 * cos2Alpha));
        const double previous = lambda;
        lambda = L + (1 - C) * f * sinAlpha *
                         (sigma + C * sinSigma * (cos2SigmaM + C * cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM)));
        // 1e-12 radians is roughly 6 micrometres on the ground.
        if (std::abs(lambda - previous) < 1e-12) break;
    }
    // Zero along the equator, which makes A 1 and B 0: one degree there comes to about 111319.49
    // m.
    const double uSquared = cos2Alpha * (kSemiMajor * kSemiMajor - kSemiMinor * kSemiMinor) / (kSemiMinor * kSemiMinor);
    const double A = 1 + uSquared / 16384 * (4096 + uSquared * (-768 + uSquared * (320 - 175 * uSquared)));
    const double B = uSquared / 1024 * (256 + uSquared * (-128 + uSquared * (74 - 47 * uSquared)));
    const double deltaSigma =
        B * sinSigma *
        (cos2SigmaM + B / 4 *
                          (cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM) -
                           B / 6 * cos2SigmaM * (-3 + 4 * sinSigma * sinSigma) * (-3 + 4 * cos2SigmaM * cos2SigmaM)));
    return kSemiMinor * A * (sigma - deltaSigma);
}

// Corners must follow the ring, so that 0 and 2, and 1 and 3, lie opposite; a repeated closing
// corner is ignored. The longer diagonal is halved and rounded up, so the result never falls
// short: 1414.2 m gives 708.
long HalfDiagonalMetres(const std::vector<LongLat>& corners) {
    if (corners.size() < 4) throw std::invalid_argument("a square's ring has four corners");
    const double longer = std::max(GeodesicDistance(corners[0], corners[2]), GeodesicDistance(corners[1], corners[3]));
    return static_cast<long>(std::ceil(longer / 2));
}

}  // namespace brindle::spatial
