// One spatial system definition, loaded from its XML file, and its conversion
// of a latitude and longitude into a reference of the system.
#pragma once

#include "spatial/GeodeticCalls.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace pugi { class xml_node; }
namespace brindle::platform { class Feedback; }

namespace brindle::spatial {

class ScriptEngine;

// A pair of the library: X longitude or easting, Y latitude or northing.
struct CoordPair {
    double X = 0;
    double Y = 0;
    bool operator==(const CoordPair&) const = default;
};

struct LatLongPair {
    double Latitude = 0;
    double Longitude = 0;
    bool operator==(const LatLongPair&) const = default;
};

class TSpatialSystem {
public:
    // Loads the definition from root, the "spatialrefsystem" element of a
    // definition file; sourceName (the file) goes into the messages of
    // conversion errors. The library and feedback must outlive the definition.
    // Throws EGridloreException, platform::ConversionError or ScriptError.
    TSpatialSystem(const pugi::xml_node& root, GeodeticCalls& library, platform::Feedback& feedback,
                   std::string sourceName = {});
    ~TSpatialSystem();
    TSpatialSystem(const TSpatialSystem&) = delete;
    TSpatialSystem& operator=(const TSpatialSystem&) = delete;

    // The reference of the point in this system; texts are decimal numbers in
    // the regional format. A point without a reference gives the hemisphere
    // form "LTLN: ...". Throws platform::ConversionError for an unreadable
    // number, GeodeticDataMissing when PROJ lacks its data (every point would
    // fail alike), and ScriptTimedOut or ScriptInterrupted when the script of
    // a script definition is stopped.
    std::string LatLongToRef(const std::string& latitudeText, const std::string& longitudeText);
    // (X, Y) of the point in the definition's system; the same pair twice in a
    // row asks the library once. Throws EGridloreException with the library's
    // text, GeodeticDataMissing when PROJ lacks its data.
    CoordPair TransformLatLong(double latitude, double longitude);

    const std::string& Caption() const { return caption_; }
    const std::string& Code() const { return code_; }
    const std::string& EquivalentBaseCode() const { return equivalentBaseCode_; }
    std::int32_t CoordSys() const { return coordSys_; }
    std::int32_t RefSys() const { return refSys_; }
    std::int32_t StripNo() const { return stripNo_; }
    double XOrigin() const { return xOrigin_; }
    double YOrigin() const { return yOrigin_; }
    bool hasScriptEngine() const { return scriptEngine_ != nullptr; }
    // Hands the check to the script engine of a script definition (see
    // ScriptEngine::setInterruptCheck); other definitions run no script and ignore it.
    void setInterruptCheck(std::function<bool()> check);

    const LatLongPair& LastInput() const { return lastInput_; }
    const CoordPair& LastOutput() const { return lastOutput_; }
    // Message of the last failed conversion; empty until one fails.
    const std::string& LastError() const { return lastError_; }

private:
    void Configure(const pugi::xml_node& root);
    void configureStandard(const pugi::xml_node& method);
    void configureUser(const pugi::xml_node& method);
    void configureCustom(const pugi::xml_node& method);
    void configureScript(const pugi::xml_node& method);
    void readCustomSettings(const pugi::xml_node& method, std::int32_t coordSys, std::int32_t refSys,
                            double xOrigin, double yOrigin);
    std::int32_t customWholeNumber(const pugi::xml_node& method, const char* name,
                                   std::int32_t fallback) const;
    // Raises EGridloreException "Failed to initialise ..." with the library's text on a zero result.
    void CheckLibraryResult(std::int32_t result);

    // The reference text, or empty when the point has none (beyond the grid or a failed script).
    std::optional<std::string> formatReference(const CoordPair& pair);
    std::optional<std::string> runScript(const CoordPair& pair);

    GeodeticCalls& library_;
    platform::Feedback& feedback_;
    std::string sourceName_;

    LatLongPair lastInput_;
    CoordPair lastOutput_;
    bool hasLastOutput_ = false;  // (0, 0) is a real point, not "nothing cached"
    std::string lastError_;
    std::string caption_;
    std::string code_;
    std::string equivalentBaseCode_;
    std::int32_t coordSys_ = 0;
    std::int32_t refSys_ = 0;
    std::int32_t stripNo_ = 0;
    double xOrigin_ = 0;
    double yOrigin_ = 0;
    std::unique_ptr<ScriptEngine> scriptEngine_;
    std::optional<UserProjection> userProjection_;  // the projection of a "user" definition
};

}  // namespace brindle::spatial
