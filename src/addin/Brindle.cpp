// Brindle.so: the add-in library's four exports and its version block. Each
// export catches everything and answers a failing HRESULT.
#include "addin/AddinModule.h"
#include "addin/Brindle_TLB.h"
#include "addin/VersionInfo.h"
#include "platform/Registry.h"
#include "platform/com/ServerExports.h"

using namespace brindle;
using namespace brindle::addin;

// Read back from the file by GetFileVersionText; "OleSelfRegister" marks the
// library as one that registers itself.
[[gnu::used, gnu::section("brindle_version")]] constinit const VersionBlock kLibraryVersion =
    makeVersionBlock(BRINDLE_VERSION_MAJOR, BRINDLE_VERSION_MINOR, BRINDLE_VERSION_PATCH, BRINDLE_VERSION_TWEAK,
                     std::string_view("OleSelfRegister\0", 17));

// Clears *object before the class is compared, so a request for an unknown class leaves the caller
// a null pointer and not an old value.
extern "C" com::HRESULT DllGetClassObject(const com::CLSID& classId, const com::IID& riid, void** object) {
    if (object == nullptr) return com::E_POINTER;
    *object = nullptr;
    return com::guarded([&] {
        if (classId != CLASS_ReportButton) return com::CLASS_E_CLASSNOTAVAILABLE;
        const auto factory = ReportButtonFactory(LibraryModule(), LibraryFile().parent_path() / "locale");
        // QueryInterface takes a reference for the caller before the local pointer gives up its
        // own; if riid is refused, the factory ends with this call.
        return factory->QueryInterface(riid, object);
    });
}

// S_FALSE is a success code too, so a caller has to compare with S_OK; a mere test for failure
// would take a library in use for one that can go.
extern "C" com::HRESULT DllCanUnloadNow() { return LibraryModule().canUnload() ? com::S_OK : com::S_FALSE; }

extern "C" com::HRESULT DllRegisterServer() {
    return com::guarded([] {
        try {
            platform::Registry registry = platform::Registry::openDefault();
            RegisterLibrary(registry, LibraryFile());
            // Comes last, so an exception while the entries are being written skips the save. Any
            // std::exception, from opening to saving, is answered with SELFREG_E_CLASS.
            registry.save();
        } catch (const std::exception&) {
            return com::SELFREG_E_CLASS;
        }
        return com::S_OK;
    });
}

extern "C" com::HRESULT DllUnregisterServer() {
    return com::guarded([] {
        try {
            platform::Registry registry = platform::Registry::openDefault();
            UnregisterLibrary(registry, LibraryFile());
            // As in registration, nothing is saved unless both removals have returned.
            registry.save();
        } catch (const std::exception&) {
            return com::SELFREG_E_CLASS;
        }
        return com::S_OK;
    });
}
