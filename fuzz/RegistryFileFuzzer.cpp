// Fuzzes the registry file reader with any bytes as a .reg file. What it reads,
// saved and read again, saves to the same text; every key saved exists, and
// each is listed among the keys below its parent.
#include "FuzzSupport.h"

#include "platform/Registry.h"
#include "platform/TextCompare.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

using brindle::fuzz::check;
namespace platform = brindle::platform;

// The key names of a saved file: its lines "[name]".
std::vector<std::string> savedKeys(const std::string& saved) {
    std::vector<std::string> keys;
    std::istringstream lines(saved);
    std::string line;
    while (std::getline(lines, line))
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') keys.push_back(line.substr(1, line.size() - 2));
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const brindle::fuzz::ScratchFile file("registry");
    static const brindle::fuzz::ScratchFile copy("registry-copy");
    file.write(std::string_view(reinterpret_cast<const char*>(data), size));

    const platform::Registry registry(file.path());
    registry.saveAs(copy.path());
    const std::string saved = copy.read();
    const platform::Registry again(copy.path());
    again.saveAs(copy.path());
    check(copy.read() == saved, "a registry saved and read again saves the same text", saved);

    for (const std::string& key : savedKeys(saved)) {
        check(registry.keyExists(key) && again.keyExists(key), "every saved key exists", key);
        const std::size_t separator = key.rfind('\\');
        if (separator == std::string::npos || separator + 1 == key.size()) continue;
        const std::string child = key.substr(separator + 1);
        const std::vector<std::string> children = registry.subKeys(key.substr(0, separator));
        check(std::any_of(children.begin(), children.end(),
                          [&](const std::string& name) { return platform::equalsIgnoringCase(name, child); }),
              "a key is listed below its parent", key);
    }
    return 0;
}
