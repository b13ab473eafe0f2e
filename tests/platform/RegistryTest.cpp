#include "platform/Registry.h"

#include "platform/Error.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace brindle::platform;
using brindle_test::ScratchFolder;

TEST(Registry, ReadsRegeditFourFilesWithoutRegardToLetterCase) {
    const ScratchFolder folder;
    const auto path = folder / "read.reg";
    std::ofstream(path) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Dorset Software\\Recorder 6\\Settings]\n"
                           "\"Addin Path\"=\"/opt/addins/\"\n\"Use Recommended Taxon Names\"=dword:00000001\n"
                           "\"Quoted\"=\"a \\\"b\\\" c\\\\d\"\n";
    const Registry registry(path);
    const char* key = "hkey_current_user\\software\\dorset software\\recorder 6\\settings";
    EXPECT_EQ(registry.readString(key, "addin path"), "/opt/addins/");
    EXPECT_EQ(registry.readString(key, "Quoted"), "a \"b\" c\\d");
    EXPECT_EQ(registry.readDword(kHostUserSettingsKey, "Use Recommended Taxon Names"), 1u);
    EXPECT_TRUE(registry.readBool(kHostUserSettingsKey, "Use Recommended Taxon Names", false));
    EXPECT_FALSE(registry.readString(kHostMachineKey, "Addin Path").has_value());
    EXPECT_TRUE(registry.readBool(kHostMachineKey, "Missing", true));
}

TEST(Registry, AMissingFileIsEmptyAndSavingRoundTrips) {
    const ScratchFolder folder;
    const auto path = folder / "dir" / "sub" / "registry.reg";
    Registry registry(path);
    EXPECT_FALSE(registry.keyExists(kHostMachineKey));
    registry.writeString(kHostMachineKey, "Addin Path", "C:\\with \"quotes\"\\");
    registry.writeDword(kHostMachineKey, "Flag", 0xFFFFFFFFu);
    registry.writeString(std::string(kHostMachineKey) + "\\Sub", "x", "y");
    registry.save();
    Registry reread(path);
    EXPECT_EQ(reread.readString(kHostMachineKey, "Addin Path"), "C:\\with \"quotes\"\\");
    EXPECT_EQ(reread.readDword(kHostMachineKey, "Flag"), 0xFFFFFFFFu);
    reread.deleteKey(kHostMachineKey);
    EXPECT_FALSE(reread.keyExists(std::string(kHostMachineKey) + "\\Sub"));
}

// /dev/zero was read until the memory ran out.
TEST(Registry, ARegistryPathThatIsNoFileIsRefusedSayingWhatItIs) {
    const ScratchFolder folder;
    for (const auto& [path, what] : {std::pair<std::filesystem::path, std::string>{"/dev/zero", "is a device, not a file"},
                                     {folder.path(), "is a folder, not a file"}}) {
        try {
            const Registry registry(path);
            ADD_FAILURE() << path << " was read";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), "The registry file " + path.string() + " " + what + ".");
        }
    }
}

TEST(Registry, ListsTheKeysDirectlyBelowAKeyOnceEach) {
    Registry registry;
    registry.writeString("HKEY_CLASSES_ROOT\\CLSID\\{B}\\InprocServer32", "", "b.so");
    registry.writeString("HKEY_CLASSES_ROOT\\CLSID\\{B}", "", "B");
    registry.writeString("HKEY_CLASSES_ROOT\\CLSID\\{B}-x", "", "");  // sorts between {B} and {B}\...
    registry.writeString("HKEY_CLASSES_ROOT\\CLSID\\{a}\\Deep\\Deeper", "", "");
    registry.writeString("HKEY_CLASSES_ROOT\\CLSIDS\\{C}", "", "");
    EXPECT_EQ(registry.subKeys("hkey_classes_root\\clsid"), (std::vector<std::string>{"{a}", "{B}", "{B}-x"}));
    EXPECT_TRUE(registry.subKeys("HKEY_CLASSES_ROOT\\Nothing").empty());
}
