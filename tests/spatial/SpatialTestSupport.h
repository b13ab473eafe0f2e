// Helpers of the spatial tests: a scripted geodetic library, a scratch folder of
// definition files, and a scope that sets the regional settings.
#pragma once

#include "platform/Regional.h"
#include "spatial/GeodeticCalls.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace brindle::spatial::test {

// Answers like the library: by default every pair comes back unchanged.
class FakeGeodetic : public GeodeticCalls {
public:
    struct Call {
        double sourceX, sourceY;
        std::uint32_t sourceCoordSys, sourceRefSys, targetCoordSys, targetRefSys, targetStrip;
    };

    std::int32_t setlanguage(std::uint32_t language) override {
        languages.push_back(language);
        return languageResult;
    }
    std::uint16_t coordtrans(double sourceX, double sourceY, std::uint32_t sourceCoordSys,
                             std::uint32_t sourceRefSys, double& targetX, double& targetY,
                             std::uint32_t targetCoordSys, std::uint32_t targetRefSys,
                             std::uint32_t targetStrip) override {
        calls.push_back({sourceX, sourceY, sourceCoordSys, sourceRefSys, targetCoordSys, targetRefSys, targetStrip});
        return answer(sourceX, sourceY, targetX, targetY);
    }
    std::uint16_t coordtrans3(double sourceX, double sourceY, std::uint32_t sourceCoordSys,
                              std::uint32_t sourceRefSys, double& targetX, double& targetY,
                              std::uint32_t targetCoordSys, std::uint32_t targetRefSys) override {
        calls.push_back({sourceX, sourceY, sourceCoordSys, sourceRefSys, targetCoordSys, targetRefSys, 0});
        return answer(sourceX, sourceY, targetX, targetY);
    }
    std::int32_t setusercoordsys1(const UserProjection& projection) override {
        userSystems.push_back(projection);
        return userSystemResult;
    }
    std::string geterrorcode() override { return errorText; }

    std::int32_t languageResult = 1;
    std::int32_t userSystemResult = 1;
    bool fail = false;                  // coordtrans and coordtrans3 return 0
    std::optional<std::pair<double, double>> fixedResult;  // else the source pair
    std::string errorText;
    std::vector<std::uint32_t> languages;
    std::vector<Call> calls;
    std::vector<UserProjection> userSystems;

private:
    std::uint16_t answer(double sourceX, double sourceY, double& targetX, double& targetY) const {
        if (fail) return 0;
        targetX = fixedResult ? fixedResult->first : sourceX;
        targetY = fixedResult ? fixedResult->second : sourceY;
        return 1;
    }
};

// A fresh folder under the temporary directory, removed with its content.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                ("brindle-spatial-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& fileName, const std::string& content) const {
        std::ofstream(path_ / fileName, std::ios::binary) << content;
    }

private:
    std::filesystem::path path_;
};

// Sets the regional settings for a scope and restores "." and "," after it.
class RegionalScope {
public:
    explicit RegionalScope(char decimalSeparator, char listSeparator) {
        platform::setRegionalSettings({decimalSeparator, listSeparator});
    }
    ~RegionalScope() { platform::setRegionalSettings({'.', ','}); }
    RegionalScope(const RegionalScope&) = delete;
    RegionalScope& operator=(const RegionalScope&) = delete;
};

// A definition document: "<spatialrefsystem caption code><calcmethod .../></spatialrefsystem>".
inline std::string definition(const std::string& code, const std::string& calcmethod,
                              const std::string& caption = "Test system") {
    return "<?xml version=\"1.0\"?>\n<spatialrefsystem caption=\"" + caption + "\" code=\"" + code +
           "\">" + calcmethod + "</spatialrefsystem>\n";
}

}  // namespace brindle::spatial::test
