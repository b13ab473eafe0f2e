// The registry entries of an in-process server: its type library with the
// interfaces it declares, and its control classes with their ProgIDs. What a
// registration writes, the matching unregistration removes, and nothing more;
// the host looks the controls up here.
#pragma once

#include "platform/com/Guid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle::platform { class Registry; }

namespace brindle::platform::com {

inline constexpr const char* kClassesRoot = "HKEY_CLASSES_ROOT";
// The platform's marshaller of dual and dispatch interfaces.
inline constexpr GUID kAutomationProxyStub = guidOf("{00020424-0000-0000-C000-000000000046}");
// Type-library flags.
inline constexpr std::uint32_t LIBFLAG_FCONTROL = 0x2;

struct InterfaceEntry {
    IID iid;
    std::string name;
};

struct TypeLibraryEntry {
    GUID libraryId;
    std::uint16_t majorVersion = 1;
    std::uint16_t minorVersion = 0;
    std::uint32_t locale = 0;  // LCID
    std::string helpString;
    std::uint32_t flags = 0;
    std::string path;        // the library file that holds it
    std::string helpFolder;  // the folder of that file
    std::vector<InterfaceEntry> interfaces;
};

struct ControlClassEntry {
    CLSID classId;
    std::string description;  // the coclass's help string
    std::string progId;
    std::string serverPath;  // the in-process server
    std::string threadingModel;
    std::uint32_t miscStatus = 0;
    int toolboxBitmap = 1;  // resource number in the server
    GUID typeLibrary;
    std::string version;  // "1.0"
};

// The version text of a type library key: hexadecimal major and minor.
std::string typeLibraryVersion(std::uint16_t major, std::uint16_t minor);

void registerTypeLibrary(Registry& registry, const TypeLibraryEntry& library);
void unregisterTypeLibrary(Registry& registry, const TypeLibraryEntry& library);
void registerControlClass(Registry& registry, const ControlClassEntry& control);
// Removes the class key and the ProgID key with everything below them.
void unregisterControlClass(Registry& registry, const CLSID& classId, std::string_view progId);

struct RegisteredControl {
    CLSID classId;
    std::string description;
    std::string progId;      // empty when none is registered
    std::string serverPath;  // the in-process server
};

// The registered control classes (the control marker and an in-process
// server) in the order of their class ids; malformed class keys are passed over.
std::vector<RegisteredControl> registeredControls(const Registry& registry);
// The class a ProgID names; empty when it names none.
std::optional<CLSID> classOfProgId(const Registry& registry, std::string_view progId);

}  // namespace brindle::platform::com
