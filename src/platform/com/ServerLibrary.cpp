/*
 * Loads an in-process server with dlopen, resolves its four exports and calls them through the
 * stored pointers. Those pointers are usable only while the library is loaded, so they sit beside
 * the handle that keeps it loaded. The handle's deleter asks the library before closing it.
 */
#include "platform/com/ServerExports.h"

#include "platform/Error.h"

#include <dlfcn.h>

#include <stdexcept>

namespace brindle::platform::com {
namespace {

// Function must match the export's real signature, since the cast below cannot check it.
template <typename Function>
Function resolve(void* handle, const char* name, const std::filesystem::path& file) {
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr)
        throw platform::Error(file.string() + " is not an in-process server: it does not export " + name + ".");
    return reinterpret_cast<Function>(symbol);
}

}  // namespace

// Looks the export up again because the deleter has only the handle, and because it also runs when
// the constructor throws over a missing export.
void ServerLibrary::Unload::operator()(void* handle) const noexcept {
    using CanUnload = decltype(&::DllCanUnloadNow);
    // A library whose objects are still alive stays: unloading it would take their code away.
    if (auto canUnload = reinterpret_cast<CanUnload>(dlsym(handle, "DllCanUnloadNow")); canUnload && canUnload() != S_OK)
        return;
    dlclose(handle);
}

ServerLibrary::ServerLibrary(const std::filesystem::path& file) : file_(file) {
    // Discards any older error, so the message read below belongs to this dlopen.
    dlerror();
    handle_.reset(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!handle_) {
        const char* why = dlerror();
        throw platform::Error("The library " + file.string() + " cannot be loaded: " + (why ? why : "unknown reason"));
    }
    getClassObject_ = resolve<decltype(getClassObject_)>(handle_.get(), "DllGetClassObject", file);
    canUnloadNow_ = resolve<decltype(canUnloadNow_)>(handle_.get(), "DllCanUnloadNow", file);
    registerServer_ = resolve<decltype(registerServer_)>(handle_.get(), "DllRegisterServer", file);
    unregisterServer_ = resolve<decltype(unregisterServer_)>(handle_.get(), "DllUnregisterServer", file);
}

ServerLibrary::~ServerLibrary() = default;

ComPtr<IClassFactory> ServerLibrary::classFactory(const CLSID& classId) const {
    void* raw = nullptr;
    check(getClassObject(classId, IClassFactory::iid, &raw),
          ("The class factory of " + formatGuid(classId) + " in " + file_.string()).c_str());
    // A success code with a null pointer still counts as a failure.
    if (raw == nullptr) throw ComError(E_POINTER, file_.string() + " gave no class factory");
    return ComPtr<IClassFactory>::adopt(static_cast<IClassFactory*>(raw));
}

}  // namespace brindle::platform::com
