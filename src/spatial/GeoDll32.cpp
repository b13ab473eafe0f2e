// The run-time binding of the geodetic library: dlopen, symbol lookup, and the
// fallbacks that stand in for operations a binding could not resolve.
#include "spatial/GeoDll32.h"

#include "geodll/geodll.h"
#include "platform/Feedback.h"

#include <dlfcn.h>

namespace brindle::spatial {

namespace {

// The library's own function types, taken from its C interface so the two never drift.
using SetLanguageFn = decltype(&::setlanguage);
using CoordtransFn = decltype(&::coordtrans);
using Coordtrans3Fn = decltype(&::coordtrans3);
using SetUserCoordSysFn = decltype(&::setusercoordsys1);
using GetErrorCodeFn = decltype(&::geterrorcode);

// These texts are the library contract's own and are never translated.
constexpr const char* kUnableToLoad = "Unable to load GeoDLL32.DLL";

std::string notBoundText(const char* operation) {
    return std::string("GeoDLL32 : Function ") + operation + "() not bound ";
}

struct DlClose {
    void operator()(void* handle) const noexcept { dlclose(handle); }
};
using LibraryHandle = std::unique_ptr<void, DlClose>;

// The preferred folder first, so the add-in's own copy wins over any other on
// the search path. Failing, why: the loader's words for the add-in's copy,
// which is the one meant.
LibraryHandle openLibrary(const std::filesystem::path& preferredFolder, const std::string& fileName,
                          std::string& failure) {
    std::string preferredFailure;
    if (!preferredFolder.empty()) {
        const std::string full = (preferredFolder / fileName).string();
        if (void* handle = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL)) return LibraryHandle(handle);
        if (const char* why = dlerror()) preferredFailure = why;
    }
    LibraryHandle handle(dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!handle) {
        const char* why = dlerror();
        failure = !preferredFailure.empty() ? preferredFailure : why != nullptr ? why : "";
    }
    return handle;
}

template <typename Fn>
Fn resolve(void* handle, const char* name) {
    return reinterpret_cast<Fn>(dlsym(handle, name));
}

}  // namespace

struct GeodeticBinding::Impl {
    std::string loadFailure;  // the loader's reason when the library did not load
    LibraryHandle handle;
    platform::Feedback& feedback;
    // Null when the library did not load or lacks the symbol; the fallback answers then.
    SetLanguageFn setlanguage = nullptr;
    CoordtransFn coordtrans = nullptr;
    Coordtrans3Fn coordtrans3 = nullptr;
    SetUserCoordSysFn setusercoordsys1 = nullptr;
    GetErrorCodeFn geterrorcode = nullptr;

    Impl(const std::filesystem::path& preferredFolder, const std::string& fileName,
         platform::Feedback& feedback_)
        : handle(openLibrary(preferredFolder, fileName, loadFailure)), feedback(feedback_) {
        if (!handle) {
            feedback.tell(kUnableToLoad);
            return;
        }
        void* h = handle.get();
        setlanguage = resolve<SetLanguageFn>(h, "setlanguage");
        coordtrans3 = resolve<Coordtrans3Fn>(h, "coordtrans3");
        coordtrans = resolve<CoordtransFn>(h, "coordtrans");
        setusercoordsys1 = resolve<SetUserCoordSysFn>(h, "setusercoordsys1");
        geterrorcode = resolve<GetErrorCodeFn>(h, "geterrorcode");
    }

    // What every fallback does besides clearing its targets: tell the user and fail.
    void reportNotBound(const char* operation) const { feedback.tell(notBoundText(operation)); }
};

GeodeticBinding::GeodeticBinding(const std::filesystem::path& preferredFolder,
                                 platform::Feedback& feedback)
    : GeodeticBinding(preferredFolder, kGeodeticLibraryFileName, feedback) {}

GeodeticBinding::GeodeticBinding(const std::filesystem::path& preferredFolder,
                                 const std::string& fileName, platform::Feedback& feedback)
    : impl_(std::make_unique<Impl>(preferredFolder, fileName, feedback)) {}

GeodeticBinding::~GeodeticBinding() = default;

bool GeodeticBinding::loaded() const { return impl_->handle != nullptr; }

std::int32_t GeodeticBinding::setlanguage(std::uint32_t language) {
    if (!impl_->setlanguage) {
        impl_->reportNotBound("setlanguage");
        return 0;
    }
    return impl_->setlanguage(language);
}

std::uint16_t GeodeticBinding::coordtrans(double sourceX, double sourceY,
                                          std::uint32_t sourceCoordSys, std::uint32_t sourceRefSys,
                                          double& targetX, double& targetY,
                                          std::uint32_t targetCoordSys, std::uint32_t targetRefSys,
                                          std::uint32_t targetStrip) {
    if (!impl_->coordtrans) {
        targetX = 0;
        targetY = 0;
        impl_->reportNotBound("coordtrans");
        return 0;
    }
    return impl_->coordtrans(sourceX, sourceY, nullptr, sourceCoordSys, sourceRefSys, &targetX,
                             &targetY, nullptr, targetCoordSys, targetRefSys, targetStrip);
}

std::uint16_t GeodeticBinding::coordtrans3(double sourceX, double sourceY,
                                           std::uint32_t sourceCoordSys, std::uint32_t sourceRefSys,
                                           double& targetX, double& targetY,
                                           std::uint32_t targetCoordSys, std::uint32_t targetRefSys) {
    if (!impl_->coordtrans3) {
        targetX = 0;
        targetY = 0;
        impl_->reportNotBound("coordtrans3");
        return 0;
    }
    return impl_->coordtrans3(sourceX, sourceY, sourceCoordSys, sourceRefSys, 0, &targetX,
                              &targetY, targetCoordSys, targetRefSys, 0, 0);
}

std::int32_t GeodeticBinding::setusercoordsys1(const UserProjection& projection) {
    if (!impl_->setusercoordsys1) {
        impl_->reportNotBound("setusercoordsys1");
        return 0;
    }
    const auto& p = projection.parameters;
    return impl_->setusercoordsys1(projection.projection, p[0], p[1], p[2], p[3], p[4], p[5],
                                   p[6], p[7]);
}

// Without the library its error text is the loader's reason, which names the file.
std::string GeodeticBinding::geterrorcode() {
    if (!impl_->geterrorcode) return impl_->loadFailure;
    const char* text = nullptr;
    impl_->geterrorcode(&text);
    return text ? std::string(text) : std::string();
}

std::int32_t GeodeticBinding::lastErrorNumber() {
    return impl_->geterrorcode ? impl_->geterrorcode(nullptr) : 0;
}

}  // namespace brindle::spatial
