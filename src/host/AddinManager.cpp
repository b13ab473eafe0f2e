/*
 * Loads the registered controls that are add-ins and keeps each one's library, class factory and
 * identity object together for the manager's lifetime. The constructor fills the list, and
 * attachToForm and makeControl then work from it. Failures while loading or attaching are gathered
 * as texts in one shared list, so one bad add-in does not stop the others, while makeControl
 * throws to its caller.
 */
#include "host/AddinManager.h"

#include "platform/Registry.h"

namespace brindle::host {
namespace {

// One of the add-in's texts; empty when it gives none.
template <typename Get>
std::string textOf(Get&& get) {
    com::Bstr text;
    return com::succeeded(get(text.put())) ? text.utf8() : std::string();
}

// Throws when the library, the factory or the object cannot be had; the half-built entry is then
// released and never reaches the list.
std::unique_ptr<LoadedAddin> load(const com::RegisteredControl& registration) {
    auto addin = std::make_unique<LoadedAddin>();
    addin->registration = registration;
    addin->library = std::make_unique<com::ServerLibrary>(registration.serverPath);
    addin->factory = addin->library->classFactory(registration.classId);
    void* raw = nullptr;
    // Asks for IAddinIdentity at creation, so a control without it fails here with E_NOINTERFACE,
    // the one result the constructor ignores.
    com::check(addin->factory->CreateInstance(nullptr, com::IAddinIdentity::iid, &raw), "Creating the add-in");
    // CreateInstance hands over a reference already counted, so it is adopted and not counted
    // again.
    addin->identity = com::ComPtr<com::IAddinIdentity>::adopt(static_cast<com::IAddinIdentity*>(raw));
    addin->attachment = addin->identity.query<com::IFormAttachment>();
    addin->name = textOf([&](com::BSTR* text) { return addin->identity->GetName(text); });
    addin->description = textOf([&](com::BSTR* text) { return addin->identity->GetDescription(text); });
    addin->imageFileName = textOf([&](com::BSTR* text) { return addin->identity->GetImageFileName(text); });
    if (addin->attachment)
        addin->formClassName = textOf([&](com::BSTR* text) { return addin->attachment->GetFormClassName(text); });
    // Messages begin with this name, so an add-in that gives none goes by its ProgID.
    if (addin->name.empty()) addin->name = registration.progId;
    return addin;
}

}  // namespace

AddinManager::AddinManager(const platform::Registry& registry) {
    for (const com::RegisteredControl& control : com::registeredControls(registry)) {
        try {
            addins_.push_back(load(control));
        } catch (const com::ComError& error) {
            // A control that is no add-in is passed over without a word.
            if (error.result() != com::E_NOINTERFACE)
                problems_.push_back(control.progId + " (" + control.serverPath + "): " + error.what());
        } catch (const std::exception& error) {
            problems_.push_back(control.progId + " (" + control.serverPath + "): " + error.what());
        }
    }
}

AddinManager::~AddinManager() = default;

void AddinManager::attachToForm(const std::string& formClassName, com::IHostForm& form) {
    for (const auto& addin : addins_) {
        // The form's class name must match exactly, including case.
        if (!addin->attachment || addin->formClassName != formClassName) continue;
        const com::HRESULT result = addin->attachment->AttachToForm(&form);
        if (com::failed(result))
            problems_.push_back(addin->name + " could not join the form " + formClassName + " (" +
                                com::formatHResult(result) + ")");
    }
}

com::ComPtr<com::IControl> AddinManager::makeControl(com::IUnknown* addin, const com::CLSID& classId) {
    // COM promises one IUnknown pointer per object, whichever interface is asked, so both sides
    // are reduced to it before they are compared.
    const com::ComPtr<com::IUnknown> asked = com::ComPtr<com::IUnknown>(addin).query<com::IUnknown>();
    for (const auto& loaded : addins_) {
        if (loaded->identity.query<com::IUnknown>().get() != asked.get()) continue;
        if (loaded->registration.classId != classId)
            throw com::ComError(com::CLASS_E_CLASSNOTAVAILABLE,
                                loaded->name + " asked for a control of another class, " + com::formatGuid(classId));
        // This is a fresh object from the add-in's factory, separate from the identity object made
        // in load().
        void* raw = nullptr;
        com::check(loaded->factory->CreateInstance(nullptr, com::IControl::iid, &raw), "Creating the add-in's control");
        return com::ComPtr<com::IControl>::adopt(static_cast<com::IControl*>(raw));
    }
    throw com::ComError(com::E_INVALIDARG, "A control that is no add-in of this host asked to be embedded");
}

com::HRESULT AddinManager::install(const LoadedAddin& addin) {
    // The temporary Bstr lives until Install returns.
    return addin.identity->Install(com::Bstr(addin.registration.serverPath).get());
}

}  // namespace brindle::host
