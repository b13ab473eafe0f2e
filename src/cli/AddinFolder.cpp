/*
 * Takes the first non-empty candidate for the add-in folder, without checking that it exists.
 */
#include "cli/AddinFolder.h"

#include "platform/Registry.h"

namespace brindle::cli {

std::filesystem::path builtAddinFolder() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // This fallback is relative to the current directory.
    if (error) return std::filesystem::path("addin");
    // /opt/b/bin/tool gives /opt/b/addin.
    return (exe.parent_path().parent_path() / "addin").lexically_normal();
}

std::filesystem::path resolveAddinFolder(const std::string& flagValue, const platform::Registry& registry) {
    if (!flagValue.empty()) return flagValue;
    // The user's setting goes before the machine's; an empty value counts as missing.
    if (auto path = registry.readString(platform::kHostUserSettingsKey, "Addin Path"); path && !path->empty())
        return *path;
    if (auto path = registry.readString(platform::kHostMachineKey, "Addin Path"); path && !path->empty())
        return *path;
    return builtAddinFolder();
}

}  // namespace brindle::cli
