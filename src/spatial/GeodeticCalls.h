// The geodetic library's operations as the spatial module calls them: an
// interface, so the definitions can be tested against a scripted library. The
// run-time binding (GeoDll32.h) implements it over the loaded library.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace brindle::spatial {

// A user projection for setusercoordsys1: its number and eight parameters.
struct UserProjection {
    std::int32_t projection = 0;
    std::array<double, 8> parameters{};
    bool operator==(const UserProjection&) const = default;
};

class GeodeticCalls {
public:
    virtual ~GeodeticCalls() = default;

    // Nonzero on success.
    virtual std::int32_t setlanguage(std::uint32_t language) = 0;
    // Nonzero on success; target X and Y written.
    virtual std::uint16_t coordtrans(double sourceX, double sourceY, std::uint32_t sourceCoordSys,
                                     std::uint32_t sourceRefSys, double& targetX, double& targetY,
                                     std::uint32_t targetCoordSys, std::uint32_t targetRefSys,
                                     std::uint32_t targetStrip) = 0;
    // Target X and Y written; callers decide whether to look at the result.
    virtual std::uint16_t coordtrans3(double sourceX, double sourceY, std::uint32_t sourceCoordSys,
                                      std::uint32_t sourceRefSys, double& targetX, double& targetY,
                                      std::uint32_t targetCoordSys, std::uint32_t targetRefSys) = 0;
    // Nonzero on success; afterwards coordinate system 1000 is this projection.
    virtual std::int32_t setusercoordsys1(const UserProjection& projection) = 0;
    // The text of the library's last error; empty when it has none.
    virtual std::string geterrorcode() = 0;
    // The number of the library's last error (a geodll_error); 0 when it has
    // none or cannot tell, as a library without the call cannot.
    virtual std::int32_t lastErrorNumber() { return 0; }

    // setusercoordsys1 that remembers which projection coordinate system 1000
    // now stands for, so a definition can tell whether another one replaced it.
    // Only calls made through this object count.
    std::int32_t defineUserSystem(const UserProjection& projection);
    bool userSystemIs(const UserProjection& projection) const {
        return currentUserSystem_ && *currentUserSystem_ == projection;
    }

private:
    std::optional<UserProjection> currentUserSystem_;
};

}  // namespace brindle::spatial
