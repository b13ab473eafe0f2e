// Which add-in folder a command uses: --addin-path, else the registry's
// "Addin Path", else the build's add-in folder beside the executable.
#pragma once

#include <filesystem>
#include <string>

namespace brindle::platform { class Registry; }

namespace brindle::cli {

// The build's add-in folder: <executable folder>/../addin.
std::filesystem::path builtAddinFolder();
// The folder of the spatial system definitions for a command.
std::filesystem::path resolveAddinFolder(const std::string& flagValue, const platform::Registry& registry);

}  // namespace brindle::cli
