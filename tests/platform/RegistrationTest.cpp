// A server's registry entries: what registration writes is found again, and
// unregistration leaves the registry file as it was before.
#include "platform/Registry.h"
#include "platform/com/Registration.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

using namespace brindle::platform;
using namespace brindle::platform::com;
using brindle_test::ScratchFolder;

namespace {

constexpr CLSID kControl = guidOf("{0C8E8C7D-2D3A-4C67-9A3F-57B1B8C1D001}");
constexpr GUID kLibrary = guidOf("{0C8E8C7D-2D3A-4C67-9A3F-57B1B8C1D002}");
constexpr IID kInterface = guidOf("{0C8E8C7D-2D3A-4C67-9A3F-57B1B8C1D003}");

TypeLibraryEntry library() {
    TypeLibraryEntry entry;
    entry.libraryId = kLibrary;
    entry.majorVersion = 1;
    entry.minorVersion = 10;
    entry.locale = 1033;
    entry.helpString = "Test Library";
    entry.flags = LIBFLAG_FCONTROL;
    entry.path = "/opt/addins/Test.so";
    entry.helpFolder = "/opt/addins";
    entry.interfaces = {{kInterface, "ITest"}};
    return entry;
}

ControlClassEntry control() {
    ControlClassEntry entry;
    entry.classId = kControl;
    entry.description = "Test Control";
    entry.progId = "Test.Control";
    entry.serverPath = "/opt/addins/Test.so";
    entry.threadingModel = "Apartment";
    entry.miscStatus = 0x12000;
    entry.typeLibrary = kLibrary;
    entry.version = "1.a";
    return entry;
}

}  // namespace

TEST(Registration, WritesTheControlAndTypeLibraryEntriesAndFindsThemAgain) {
    Registry registry;
    registerTypeLibrary(registry, library());
    registerControlClass(registry, control());
    const std::string key = "HKEY_CLASSES_ROOT\\CLSID\\{0C8E8C7D-2D3A-4C67-9A3F-57B1B8C1D001}";
    EXPECT_EQ(registry.readString(key + "\\InprocServer32", ""), "/opt/addins/Test.so");
    EXPECT_EQ(registry.readString(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_TRUE(registry.keyExists(key + "\\Control"));
    EXPECT_EQ(registry.readString(key + "\\MiscStatus\\1", ""), "73728");
    EXPECT_EQ(registry.readString(key + "\\ToolboxBitmap32", ""), "/opt/addins/Test.so, 1");
    EXPECT_EQ(registry.readString(key + "\\TypeLib", ""), "{0C8E8C7D-2D3A-4C67-9A3F-57B1B8C1D002}");
    // Type library versions are hexadecimal, locales too.
    const std::string libraryKey = "HKEY_CLASSES_ROOT\\TypeLib\\{0C8E8C7D-2D3A-4C67-9A3F-57B1B8C1D002}\\1.a";
    EXPECT_EQ(registry.readString(libraryKey, ""), "Test Library");
    EXPECT_EQ(registry.readString(libraryKey + "\\409\\win64", ""), "/opt/addins/Test.so");
    EXPECT_EQ(registry.readString(libraryKey + "\\FLAGS", ""), "2");
    EXPECT_EQ(registry.readString("HKEY_CLASSES_ROOT\\Interface\\{0C8E8C7D-2D3A-4C67-9A3F-57B1B8C1D003}\\TypeLib",
                                  "Version"),
              "1.a");

    EXPECT_EQ(classOfProgId(registry, "test.control"), kControl);
    EXPECT_FALSE(classOfProgId(registry, "Other.Control").has_value());
    const auto controls = registeredControls(registry);
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].classId, kControl);
    EXPECT_EQ(controls[0].progId, "Test.Control");
    EXPECT_EQ(controls[0].serverPath, "/opt/addins/Test.so");
}

TEST(Registration, FindsOnlyControlsWithAnInProcessServer) {
    Registry registry;
    registerControlClass(registry, control());
    // A class without the control marker, one without a server, and a key that is no class id.
    registry.writeString("HKEY_CLASSES_ROOT\\CLSID\\{0C8E8C7D-2D3A-4C67-9A3F-57B1B8C1D010}\\InprocServer32", "", "/x.so");
    registry.writeString("HKEY_CLASSES_ROOT\\CLSID\\{0C8E8C7D-2D3A-4C67-9A3F-57B1B8C1D011}\\Control", "", "");
    registry.writeString("HKEY_CLASSES_ROOT\\CLSID\\Not a class\\Control", "", "");
    const auto controls = registeredControls(registry);
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].classId, kControl);
}

TEST(Registration, UnregisteringLeavesTheRegistryFileAsItWas) {
    const ScratchFolder folder;
    const auto file = folder / "registry.reg";
    {
        Registry registry(file);
        registry.writeString(kHostMachineKey, "Addin Path", "/opt/addins/");
        registry.writeString("HKEY_CLASSES_ROOT\\CLSID\\{00000000-0000-0000-0000-00000000AAAA}", "", "Another class");
        registry.save();
    }
    const std::string before = brindle_test::readBytes(file);
    {
        Registry registry(file);
        registerTypeLibrary(registry, library());
        registerControlClass(registry, control());
        registry.save();
    }
    EXPECT_NE(brindle_test::readBytes(file), before);
    {
        Registry registry(file);
        unregisterControlClass(registry, kControl, "Test.Control");
        unregisterTypeLibrary(registry, library());
        registry.save();
    }
    EXPECT_EQ(brindle_test::readBytes(file), before);
}
