/*
 * Supplies what the library's exports hand to COM and to the registry. The path that LibraryFile
 * finds feeds both entry builders, so a registration names the very file that was loaded, and the
 * folder of that path leads to the catalogues. Registering and unregistering change the Registry
 * object passed in, and the caller has to save it afterwards.
 */
#include "addin/AddinModule.h"

#include "addin/Brindle_TLB.h"
#include "addin/ReportButtonImpl.h"
#include "platform/I18n.h"

#include <dlfcn.h>

namespace brindle::addin {

com::ModuleCount& LibraryModule() {
    // The count belongs to the loaded library, as DllCanUnloadNow reports it.
    static com::ModuleCount module;
    return module;
}

std::filesystem::path LibraryFile() {
    Dl_info info{};
    // dladdr returns 0 when no loaded object holds the address; the empty path then tells the
    // caller that the file is unknown.
    if (dladdr(reinterpret_cast<void*>(&LibraryFile), &info) == 0 || info.dli_fname == nullptr) return {};
    // The loader may know the file by a relative name, which is resolved against the working
    // directory of this moment. A name such as /opt/app/x/../Brindle.so becomes
    // /opt/app/Brindle.so, without following symbolic links.
    return std::filesystem::absolute(info.dli_fname).lexically_normal();
}

com::ComPtr<com::IClassFactory> ReportButtonFactory(com::ModuleCount& module, const std::filesystem::path& localeFolder) {
    // The factory keeps module by reference, so module must outlive it, as the static in
    // LibraryModule does; localeFolder is copied, so a temporary path will do.
    return com::makeObject<com::ClassFactory>(module, [&module, localeFolder]() -> com::ComPtr<com::IUnknown> {
        // The catalogue beside the library answers from the first text on.
        platform::bindTranslations(localeFolder);
        auto control = com::makeObject<TReportButton>(module, localeFolder);
        return com::ComPtr<com::IUnknown>(control->identity());
    });
}

com::TypeLibraryEntry TypeLibraryEntry(const std::filesystem::path& libraryFile) {
    com::TypeLibraryEntry library;
    library.libraryId = LIBID_Brindle;
    library.majorVersion = kLibraryMajorVersion;
    library.minorVersion = kLibraryMinorVersion;
    library.locale = kLibraryLocale;
    library.helpString = kLibraryHelpString;
    library.flags = com::LIBFLAG_FCONTROL;
    library.path = libraryFile.string();
    library.helpFolder = libraryFile.parent_path().string();
    library.interfaces = {{IID_IReportButton, "IReportButton"}, {DIID_IReportButtonEvents, "IReportButtonEvents"}};
    return library;
}

com::ControlClassEntry ControlClassEntry(const std::filesystem::path& libraryFile) {
    com::ControlClassEntry control;
    control.classId = CLASS_ReportButton;
    control.description = kReportButtonHelpString;
    control.progId = kReportButtonProgId;
    control.serverPath = libraryFile.string();
    control.threadingModel = kThreadingModel;
    control.miscStatus = kMiscStatus;
    control.toolboxBitmap = kToolboxBitmap;
    control.typeLibrary = LIBID_Brindle;
    control.version = com::typeLibraryVersion(kLibraryMajorVersion, kLibraryMinorVersion);
    return control;
}

void RegisterLibrary(platform::Registry& registry, const std::filesystem::path& libraryFile) {
    com::registerTypeLibrary(registry, TypeLibraryEntry(libraryFile));
    com::registerControlClass(registry, ControlClassEntry(libraryFile));
}

void UnregisterLibrary(platform::Registry& registry, const std::filesystem::path& libraryFile) {
    // Goes in the reverse order of RegisterLibrary: the class that refers to the type library is
    // removed before the library itself.
    com::unregisterControlClass(registry, CLASS_ReportButton, kReportButtonProgId);
    com::unregisterTypeLibrary(registry, TypeLibraryEntry(libraryFile));
}

}  // namespace brindle::addin
