// Which add-in folder a program uses, and the host's registry values a
// program that is its own records host supplies: --addin-path, else the
// registry's "Addin Path", else the build's add-in folder beside the
// executable.
#pragma once

#include "platform/Registry.h"

#include <filesystem>
#include <string>

namespace brindle::platform {

// The build's add-in folder: <executable folder>/../addin.
std::filesystem::path builtAddinFolder();
// The folder of the spatial system definitions for a command.
std::filesystem::path resolveAddinFolder(const std::string& flagValue, const Registry& registry);

// The registry a program hosts the add-in with, in memory only (never save
// it). --addin-path, when given, sets both "Addin Path" values; otherwise a
// value the file lacks becomes the build's add-in folder. A missing "Use
// Recommended Taxon Names" becomes 0. Any value of the file wins over a default.
Registry hostRegistry(Registry registry, const std::string& addinPathFlag = {});

}  // namespace brindle::platform
