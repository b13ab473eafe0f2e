#include "spatial/GeodeticCalls.h"

#include "spatial/GeoDll32.h"

namespace brindle::spatial {

std::int32_t GeodeticCalls::defineUserSystem(const UserProjection& projection) {
    const std::int32_t result = setusercoordsys1(projection);
    if (result != 0)
        currentUserSystem_ = projection;
    else
        currentUserSystem_.reset();  // the library's state is unknown after a failure
    return result;
}

std::int32_t LibraryCalls::setlanguage(std::uint32_t language) {
    return library_.setlanguage(language);
}

std::uint16_t LibraryCalls::coordtrans(double sourceX, double sourceY, std::uint32_t sourceCoordSys,
                                       std::uint32_t sourceRefSys, double& targetX, double& targetY,
                                       std::uint32_t targetCoordSys, std::uint32_t targetRefSys,
                                       std::uint32_t targetStrip) {
    return library_.coordtrans(sourceX, sourceY, sourceCoordSys, sourceRefSys, targetX, targetY,
                               targetCoordSys, targetRefSys, targetStrip);
}

std::uint16_t LibraryCalls::coordtrans3(double sourceX, double sourceY, std::uint32_t sourceCoordSys,
                                        std::uint32_t sourceRefSys, double& targetX, double& targetY,
                                        std::uint32_t targetCoordSys, std::uint32_t targetRefSys) {
    return library_.coordtrans3(sourceX, sourceY, sourceCoordSys, sourceRefSys, targetX, targetY,
                                targetCoordSys, targetRefSys);
}

std::int32_t LibraryCalls::setusercoordsys1(const UserProjection& projection) {
    double parameters[8];
    for (std::size_t i = 0; i < 8; ++i) parameters[i] = projection.parameters[i];
    return library_.setusercoordsys1(projection.projection, parameters);
}

std::string LibraryCalls::geterrorcode() { return library_.geterrorcode(); }

GeodeticCalls& BoundGeodeticCalls(const std::filesystem::path& preferredFolder,
                                  platform::UiServices& ui) {
    // One adapter for the one process-wide binding, so the user system it
    // remembers is the library's.
    static LibraryCalls calls(BindGeodeticLibrary(preferredFolder, ui));
    BindGeodeticLibrary(preferredFolder, ui);  // routes the fallbacks' messages to this ui
    return calls;
}

}  // namespace brindle::spatial
