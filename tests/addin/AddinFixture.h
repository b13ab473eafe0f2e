// What the add-in's tests share: the host's registry values in the process's
// registry file, the built add-in library, and the expected texts.
#pragma once

#include "platform/Registry.h"
#include "support/ScratchFolder.h"

#include <filesystem>
#include <string>

namespace brindle_test {

namespace fs = std::filesystem;

inline fs::path builtLibrary() { return fs::path(BRINDLE_ADDIN_DIR) / "Brindle.so"; }

// The version the build gives the add-in library.
inline std::string builtVersion() {
    return std::to_string(BRINDLE_VERSION_MAJOR) + "." + std::to_string(BRINDLE_VERSION_MINOR) + "." +
           std::to_string(BRINDLE_VERSION_PATCH) + "." + std::to_string(BRINDLE_VERSION_TWEAK);
}

// The registry file holds the host's "Addin Path" (none when empty) for a
// scope, and is removed afterwards.
class AddinPathScope {
public:
    explicit AddinPathScope(const std::string& addinPath) {
        std::error_code ignored;
        fs::remove(file(), ignored);
        if (addinPath.empty()) return;
        brindle::platform::Registry registry(file());
        registry.writeString(brindle::platform::kHostMachineKey, "Addin Path", addinPath);
        registry.save();
    }
    ~AddinPathScope() {
        std::error_code ignored;
        fs::remove(file(), ignored);
    }
    AddinPathScope(const AddinPathScope&) = delete;
    AddinPathScope& operator=(const AddinPathScope&) = delete;

    static fs::path file() { return brindle::platform::Registry::defaultPath(); }
};

// The description the add-in gives in English (without a catalogue of its own) for a version text.
inline std::string englishDescription(const std::string& version) {
    return "Brindle: description\r\nVersion " + version +
           "\r\n\r\nShape export uses Shape Viewer Objects from Ecological Software Solutions (http://www.ecostats.com)";
}

}  // namespace brindle_test
