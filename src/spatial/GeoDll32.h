// The run-time binding of the geodetic library, owned by whoever converts (a
// run, a wizard, a command). When the library cannot be loaded, fallbacks stand
// in that tell the user and fail every call.
#pragma once

#include "spatial/GeodeticCalls.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace brindle::platform { class Feedback; }

namespace brindle::spatial {

// The file name the build gives the geodetic library (in build/lib and the add-in folder).
inline constexpr const char* kGeodeticLibraryFileName = "libgeodll32.so";

// The geodetic library loaded for one owner. Each binding loads and reports on
// its own: bindings of two library files use two libraries. A file is loaded
// once per process, though, so bindings of the same file share its state (the
// language, the last error and the user system); the user system a binding
// remembers (GeodeticCalls::userSystemIs) is only what it set itself.
class GeodeticBinding final : public GeodeticCalls {
public:
    // Loads the library from preferredFolder, else by the normal library search
    // (an empty folder: the search alone), and resolves its five operations.
    // When it does not load, shows "Unable to load GeoDLL32.DLL" through feedback and
    // installs the fallbacks; an operation a loaded library lacks gets its
    // fallback too. Each fallback call shows its message through feedback, sets any
    // target X and Y to 0 and returns 0. feedback must outlive the binding.
    GeodeticBinding(const std::filesystem::path& preferredFolder, platform::Feedback& feedback);
    // The same with another file name in place of kGeodeticLibraryFileName (tests
    // point it at a name nothing can find).
    GeodeticBinding(const std::filesystem::path& preferredFolder, const std::string& fileName,
                    platform::Feedback& feedback);
    // Releases the library; it is unloaded when no other binding holds it.
    ~GeodeticBinding() override;
    GeodeticBinding(const GeodeticBinding&) = delete;
    GeodeticBinding& operator=(const GeodeticBinding&) = delete;

    bool loaded() const;

    std::int32_t setlanguage(std::uint32_t language) override;
    std::uint16_t coordtrans(double sourceX, double sourceY, std::uint32_t sourceCoordSys,
                             std::uint32_t sourceRefSys, double& targetX, double& targetY,
                             std::uint32_t targetCoordSys, std::uint32_t targetRefSys,
                             std::uint32_t targetStrip) override;
    std::uint16_t coordtrans3(double sourceX, double sourceY, std::uint32_t sourceCoordSys,
                              std::uint32_t sourceRefSys, double& targetX, double& targetY,
                              std::uint32_t targetCoordSys, std::uint32_t targetRefSys) override;
    std::int32_t setusercoordsys1(const UserProjection& projection) override;
    // Empty when the library has no text or is not loaded.
    std::string geterrorcode() override;
    // 0 when the library is not loaded or lacks geterrorcode.
    std::int32_t lastErrorNumber() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace brindle::spatial
