/*
 * Writes, deletes and looks up the entries of type libraries and control classes below the classes
 * root. Registering and unregistering build their paths with the same key helpers, so a removal
 * addresses the key that was written. A control is reached in two ways: directly by its class id,
 * or from its ProgID, whose CLSID subkey leads to the class id. The lookups read the same entries
 * that registerControlClass writes.
 */
#include "platform/com/Registration.h"

#include "platform/Registry.h"

#include <cstdio>

namespace brindle::platform::com {
namespace {

std::string classKey(const CLSID& classId) { return std::string(kClassesRoot) + "\\CLSID\\" + formatGuid(classId); }

// The version is part of the path, so each version of a library has its own key, while interface
// keys carry no version.
std::string libraryKey(const TypeLibraryEntry& library) {
    return std::string(kClassesRoot) + "\\TypeLib\\" + formatGuid(library.libraryId) + "\\" +
           typeLibraryVersion(library.majorVersion, library.minorVersion);
}

std::string interfaceKey(const IID& iid) { return std::string(kClassesRoot) + "\\Interface\\" + formatGuid(iid); }

// Lower-case digits without prefix or padding: version 1.10 becomes "1.a", locale 1033 becomes
// "409" and locale 0 becomes "0".
std::string hex(std::uint32_t number) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", number);
    return text;
}

}  // namespace

std::string typeLibraryVersion(std::uint16_t major, std::uint16_t minor) { return hex(major) + "." + hex(minor); }

void registerTypeLibrary(Registry& registry, const TypeLibraryEntry& library) {
    const std::string key = libraryKey(library);
    registry.writeString(key, "", library.helpString);
    // The library file of a 64-bit server, by locale.
    registry.writeString(key + "\\" + hex(library.locale) + "\\win64", "", library.path);
    // Flags are written in decimal, unlike the version and locale: LIBFLAG_FCONTROL alone gives
    // "2".
    registry.writeString(key + "\\FLAGS", "", std::to_string(library.flags));
    registry.writeString(key + "\\HELPDIR", "", library.helpFolder);
    const std::string version = typeLibraryVersion(library.majorVersion, library.minorVersion);
    for (const InterfaceEntry& entry : library.interfaces) {
        const std::string interface = interfaceKey(entry.iid);
        registry.writeString(interface, "", entry.name);
        // The automation marshaller works from a type library, so each interface must also record
        // the library's id and version. The version text has to match the library's key name.
        registry.writeString(interface + "\\ProxyStubClsid32", "", formatGuid(kAutomationProxyStub));
        registry.writeString(interface + "\\TypeLib", "", formatGuid(library.libraryId));
        registry.writeString(interface + "\\TypeLib", "Version", version);
    }
}

void unregisterTypeLibrary(Registry& registry, const TypeLibraryEntry& library) {
    registry.deleteKey(libraryKey(library));
    // Interface keys lie outside the library's key and are deleted one by one. The list must name
    // the interfaces that were registered; one left out keeps its key.
    for (const InterfaceEntry& entry : library.interfaces) registry.deleteKey(interfaceKey(entry.iid));
}

void registerControlClass(Registry& registry, const ControlClassEntry& control) {
    const std::string key = classKey(control.classId);
    const std::string id = formatGuid(control.classId);
    registry.writeString(key, "", control.description);
    registry.writeString(key + "\\InprocServer32", "", control.serverPath);
    registry.writeString(key + "\\InprocServer32", "ThreadingModel", control.threadingModel);
    registry.writeString(key + "\\ProgID", "", control.progId);
    // registeredControls tests only that this key exists, so its value does not matter, but
    // without the key the class is not listed as a control.
    registry.writeString(key + "\\Control", "", "");
    // The status for every aspect, then for the content aspect (1).
    registry.writeString(key + "\\MiscStatus", "", "0");
    registry.writeString(key + "\\MiscStatus\\1", "", std::to_string(control.miscStatus));
    // Path and resource number share one text, separated by a comma and a space; the default
    // bitmap gives the path followed by ", 1".
    registry.writeString(key + "\\ToolboxBitmap32", "", control.serverPath + ", " + std::to_string(control.toolboxBitmap));
    registry.writeString(key + "\\TypeLib", "", formatGuid(control.typeLibrary));
    registry.writeString(key + "\\Version", "", control.version);
    const std::string progIdKey = std::string(kClassesRoot) + "\\" + control.progId;
    registry.writeString(progIdKey, "", control.description);
    registry.writeString(progIdKey + "\\CLSID", "", id);
}

void unregisterControlClass(Registry& registry, const CLSID& classId, std::string_view progId) {
    registry.deleteKey(classKey(classId));
    // An empty ProgID would make the path name the classes root itself instead of a key below it.
    if (!progId.empty()) registry.deleteKey(std::string(kClassesRoot) + "\\" + std::string(progId));
}

std::vector<RegisteredControl> registeredControls(const Registry& registry) {
    std::vector<RegisteredControl> controls;
    for (const std::string& name : registry.subKeys(std::string(kClassesRoot) + "\\CLSID")) {
        const auto classId = parseGuid(name);
        if (!classId) continue;
        const std::string key = classKey(*classId);
        const auto server = registry.readString(key + "\\InprocServer32", "");
        // The marker and a non-empty server path are both required; a missing description or
        // ProgID only becomes an empty text.
        if (!registry.keyExists(key + "\\Control") || !server || server->empty()) continue;
        controls.push_back({*classId, registry.readString(key, "").value_or(""),
                            registry.readString(key + "\\ProgID", "").value_or(""), *server});
    }
    return controls;
}

// Empty also when the stored text is not a GUID. Whether the class itself is registered is not
// checked.
std::optional<CLSID> classOfProgId(const Registry& registry, std::string_view progId) {
    if (progId.empty()) return std::nullopt;
    const auto id = registry.readString(std::string(kClassesRoot) + "\\" + std::string(progId) + "\\CLSID", "");
    return id ? parseGuid(*id) : std::nullopt;
}

}  // namespace brindle::platform::com
