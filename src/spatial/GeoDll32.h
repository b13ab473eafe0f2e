// The run-time binding of the geodetic library. When the library cannot be
// loaded, fallbacks stand in that tell the user and fail every call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace brindle::platform { class UiServices; }

namespace brindle::spatial {

// The file name the build gives the geodetic library (in build/lib and the add-in folder).
inline constexpr const char* kGeodeticLibraryFileName = "libgeodll32.so";

class GeodeticLibrary {
public:
    // Loads the library from preferredFolder, else by the normal library search,
    // and resolves its five operations. When it does not load, shows
    // "Unable to load GeoDLL32.DLL" through ui and installs the fallbacks; an
    // operation a loaded library lacks gets its fallback too.
    GeodeticLibrary(const std::filesystem::path& preferredFolder, platform::UiServices& ui);
    // The same with another file name in place of kGeodeticLibraryFileName (tests
    // point it at a name nothing can find).
    GeodeticLibrary(const std::filesystem::path& preferredFolder, const std::string& fileName,
                    platform::UiServices& ui);
    ~GeodeticLibrary();
    GeodeticLibrary(const GeodeticLibrary&) = delete;
    GeodeticLibrary& operator=(const GeodeticLibrary&) = delete;

    bool loaded() const;
    // Where the fallbacks' messages go from now on.
    void setUi(platform::UiServices& ui);

    std::int32_t setlanguage(std::uint32_t language);
    std::uint16_t coordtrans(double sourceX, double sourceY, std::uint32_t sourceCoordSys,
                             std::uint32_t sourceRefSys, double& targetX, double& targetY,
                             std::uint32_t targetCoordSys, std::uint32_t targetRefSys,
                             std::uint32_t targetStrip);
    std::uint16_t coordtrans3(double sourceX, double sourceY, std::uint32_t sourceCoordSys,
                              std::uint32_t sourceRefSys, double& targetX, double& targetY,
                              std::uint32_t targetCoordSys, std::uint32_t targetRefSys);
    std::int32_t setusercoordsys1(std::int32_t projection, const double (&parameters)[8]);
    // The library's text for its last error; empty when none or not loaded.
    std::string geterrorcode();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The process-wide binding, made by the first call; later calls return it
// unchanged except that its fallbacks' messages go to the latest ui.
GeodeticLibrary& BindGeodeticLibrary(const std::filesystem::path& preferredFolder,
                                     platform::UiServices& ui);

}  // namespace brindle::spatial
