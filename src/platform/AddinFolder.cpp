// The add-in folder and the host's registry defaults; see AddinFolder.h.
#include "platform/AddinFolder.h"

#include "platform/Folders.h"

#include <system_error>

namespace brindle::platform {

// Reads the link /proc/self/exe, which names the running executable whatever the working
// directory. An executable /opt/b/bin/tool gives /opt/b/addin. If the link can't be read, the
// result is the relative path "addin", which then depends on the working directory.
std::filesystem::path builtAddinFolder() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::filesystem::path("addin");
    return (exe.parent_path().parent_path() / "addin").lexically_normal();
}

std::filesystem::path resolveAddinFolder(const std::string& flagValue, const Registry& registry) {
    if (!flagValue.empty()) return flagValue;
    // The user's setting goes before the machine's, and an empty value counts as missing, so the
    // search moves on.
    if (auto path = registry.readString(kHostUserSettingsKey, "Addin Path"); path && !path->empty()) return *path;
    if (auto path = registry.readString(kHostMachineKey, "Addin Path"); path && !path->empty()) return *path;
    return builtAddinFolder();
}

Registry hostRegistry(Registry registry, const std::string& addinPathFlag) {
    // A folder text as the host keeps it: ending in a separator.
    const std::string folder =
        withTrailingSeparator(addinPathFlag.empty() ? builtAddinFolder() : std::filesystem::path(addinPathFlag));
    // Each key is judged on its own: without the flag, one that has a value keeps it while the
    // other is filled in.
    for (const char* key : {kHostMachineKey, kHostUserSettingsKey}) {
        const auto current = registry.readString(key, "Addin Path");
        const bool missing = !current || current->empty();
        if (!addinPathFlag.empty() || missing) registry.writeString(key, "Addin Path", folder);
    }
    // Read under both types, so that a setting stored as text is not overwritten with 0 either.
    if (!registry.readDword(kHostUserSettingsKey, "Use Recommended Taxon Names") &&
        !registry.readString(kHostUserSettingsKey, "Use Recommended Taxon Names"))
        registry.writeDword(kHostUserSettingsKey, "Use Recommended Taxon Names", 0);
    return registry;
}

}  // namespace brindle::platform
