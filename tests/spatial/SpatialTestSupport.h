// Helpers of the spatial tests: a scripted geodetic library and definition
// documents; the scratch folder and the regional scope of every layer's tests.
#pragma once

#include "platform/Regional.h"
#include "spatial/GeodeticCalls.h"
#include "support/RegionalScope.h"
#include "support/ScratchFolder.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace brindle::spatial::test {

// Answers like the library: by default every pair comes back unchanged.
class FakeGeodetic : public GeodeticCalls {
public:
    // One record type for both conversion functions, in the order of their arguments, so tests can
    // compare calls without asking which function was used.
    struct Call {
        double sourceX, sourceY;
        std::uint32_t sourceCoordSys, sourceRefSys, targetCoordSys, targetRefSys, targetStrip;
    };

    // Logged before the result is returned, so a refused language is recorded too.
    std::int32_t setlanguage(std::uint32_t language) override {
        languages.push_back(language);
        return languageResult;
    }
    std::uint16_t coordtrans(double sourceX, double sourceY, std::uint32_t sourceCoordSys,
                             std::uint32_t sourceRefSys, double& targetX, double& targetY,
                             std::uint32_t targetCoordSys, std::uint32_t targetRefSys,
                             std::uint32_t targetStrip) override {
        // Recorded ahead of the answer: a failing conversion counts as a call as well.
        calls.push_back({sourceX, sourceY, sourceCoordSys, sourceRefSys, targetCoordSys, targetRefSys, targetStrip});
        return answer(sourceX, sourceY, targetX, targetY);
    }
    std::uint16_t coordtrans3(double sourceX, double sourceY, std::uint32_t sourceCoordSys,
                              std::uint32_t sourceRefSys, double& targetX, double& targetY,
                              std::uint32_t targetCoordSys, std::uint32_t targetRefSys) override {
        // This function has no strip argument; the 0 stands in its place and looks the same as a
        // coordtrans call with strip 0.
        calls.push_back({sourceX, sourceY, sourceCoordSys, sourceRefSys, targetCoordSys, targetRefSys, 0});
        return answer(sourceX, sourceY, targetX, targetY);
    }
    std::int32_t setusercoordsys1(const UserProjection& projection) override {
        // Keeps a copy, so the entries stay valid after the caller's projection is gone.
        userSystems.push_back(projection);
        return userSystemResult;
    }
    std::string geterrorcode() override { return errorText; }
    std::int32_t lastErrorNumber() override { return errorNumber; }

    // Both results mean success by default; a test sets 0 to have the language or the user
    // projection refused.
    std::int32_t languageResult = 1;
    std::int32_t userSystemResult = 1;
    bool fail = false;                  // coordtrans and coordtrans3 return 0
    std::optional<std::pair<double, double>> fixedResult;  // else the source pair
    std::string errorText;
    std::int32_t errorNumber = 0;       // what lastErrorNumber gives, a geodll_error
    // The three logs only grow. Counts therefore cover everything since the fixture was created,
    // loading included.
    std::vector<std::uint32_t> languages;
    std::vector<Call> calls;
    std::vector<UserProjection> userSystems;

private:
    std::uint16_t answer(double sourceX, double sourceY, double& targetX, double& targetY) const {
        // Takes precedence over fixedResult and leaves both targets untouched, so a caller must
        // look at the result before using them.
        if (fail) return 0;
        targetX = fixedResult ? fixedResult->first : sourceX;
        targetY = fixedResult ? fixedResult->second : sourceY;
        return 1;
    }
};

using brindle_test::RegionalScope;
using brindle_test::ScratchFolder;

// A definition document: "<spatialrefsystem caption code><calcmethod .../></spatialrefsystem>".
inline std::string definition(const std::string& code, const std::string& calcmethod,
                              const std::string& caption = "Test system") {
    // The parts are inserted without escaping. That lets calcmethod carry nested elements, but a
    // caption or code with a quote or an ampersand must be escaped by the caller.
    return "<?xml version=\"1.0\"?>\n<spatialrefsystem caption=\"" + caption + "\" code=\"" + code +
           "\">" + calcmethod + "</spatialrefsystem>\n";
}

}  // namespace brindle::spatial::test
