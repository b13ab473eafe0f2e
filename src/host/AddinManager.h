// The host's add-ins: every control registered in the registry file that
// answers IAddinIdentity is loaded, created through its class factory and
// asked for its name, description, image and the form it joins. The host
// attaches it to each such form it opens and makes the controls those forms
// embed with the same factory.
#pragma once

#include "platform/com/ServerExports.h"
#include "platform/com/ControlHosting.h"
#include "platform/com/HostContract.h"
#include "platform/com/Registration.h"

#include <memory>
#include <string>
#include <vector>

namespace brindle::platform { class Registry; }

namespace brindle::host {

namespace com = platform::com;

struct LoadedAddin {
    com::RegisteredControl registration;
    // Declared first, so that it goes last: the objects below hold its code.
    std::unique_ptr<com::ServerLibrary> library;
    com::ComPtr<com::IClassFactory> factory;
    com::ComPtr<com::IAddinIdentity> identity;
    // Empty when the add-in joins no form.
    com::ComPtr<com::IFormAttachment> attachment;
    std::string name;
    std::string description;
    std::string imageFileName;
    std::string formClassName;
};

class AddinManager {
public:
    // Loads the registered add-ins; one that fails to load is left out and
    // its reason kept in problems().
    explicit AddinManager(const platform::Registry& registry);
    // Lets go of the add-ins; each library is unloaded when it answers that it can be.
    ~AddinManager();
    AddinManager(const AddinManager&) = delete;
    AddinManager& operator=(const AddinManager&) = delete;

    const std::vector<std::unique_ptr<LoadedAddin>>& addins() const { return addins_; }
    const std::vector<std::string>& problems() const { return problems_; }

    // Attaches every add-in that joins formClassName to form; a failure is
    // kept in problems() and the other add-ins are attached all the same.
    void attachToForm(const std::string& formClassName, com::IHostForm& form);
    // A new control of classId from the add-in whose object is addin, as a
    // form embeds it. Throws com::ComError for an add-in or class the host does not know.
    com::ComPtr<com::IControl> makeControl(com::IUnknown* addin, const com::CLSID& classId);
    // The add-in installs its folders from where its library lies.
    com::HRESULT install(const LoadedAddin& addin);

private:
    std::vector<std::unique_ptr<LoadedAddin>> addins_;
    std::vector<std::string> problems_;
};

}  // namespace brindle::host
