// The four functions an in-process server library exports with C linkage, and
// ServerLibrary, which loads such a library and calls them. The library
// declares its definitions through this header, so the two cannot drift.
#pragma once

#include "platform/com/ClassFactory.h"

#include <filesystem>
#include <memory>

extern "C" {
// The class object (usually IClassFactory) of classId; CLASS_E_CLASSNOTAVAILABLE for a class the library lacks.
brindle::platform::com::HRESULT DllGetClassObject(const brindle::platform::com::CLSID& classId,
                                                  const brindle::platform::com::IID& riid, void** object);
// S_OK when no object of the library and no server lock is alive, else S_FALSE.
brindle::platform::com::HRESULT DllCanUnloadNow();
// Writes and removes the library's entries in the registry file.
brindle::platform::com::HRESULT DllRegisterServer();
brindle::platform::com::HRESULT DllUnregisterServer();
}

namespace brindle::platform::com {

class ServerLibrary {
public:
    // Loads the library file and finds its four functions. Throws
    // std::runtime_error with the loader's own message when it does not load,
    // or naming the function it lacks.
    explicit ServerLibrary(const std::filesystem::path& file);
    // Unloads the library only when it answers that it can be: objects it made
    // that are still alive keep it loaded.
    ~ServerLibrary();
    ServerLibrary(const ServerLibrary&) = delete;
    ServerLibrary& operator=(const ServerLibrary&) = delete;

    const std::filesystem::path& file() const { return file_; }

    HRESULT getClassObject(const CLSID& classId, const IID& riid, void** object) const {
        return getClassObject_(classId, riid, object);
    }
    HRESULT canUnloadNow() const { return canUnloadNow_(); }
    HRESULT registerServer() const { return registerServer_(); }
    HRESULT unregisterServer() const { return unregisterServer_(); }

    // The class factory of classId; throws ComError when the library gives none.
    ComPtr<IClassFactory> classFactory(const CLSID& classId) const;

private:
    struct Unload {
        void operator()(void* handle) const noexcept;
    };

    std::filesystem::path file_;
    std::unique_ptr<void, Unload> handle_;
    decltype(&::DllGetClassObject) getClassObject_ = nullptr;
    decltype(&::DllCanUnloadNow) canUnloadNow_ = nullptr;
    decltype(&::DllRegisterServer) registerServer_ = nullptr;
    decltype(&::DllUnregisterServer) unregisterServer_ = nullptr;
};

}  // namespace brindle::platform::com
