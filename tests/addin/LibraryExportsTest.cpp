// Brindle.so as a host and `brindle register` load it: exactly four exports
// with C linkage, registration and unregistration in the registry file, its
// class factory and identity answers, and when it may be unloaded.
#include "addin/AddinFixture.h"

#include "addin/Brindle_TLB.h"
#include "platform/com/ControlHosting.h"
#include "platform/com/HostContract.h"
#include "platform/com/Registration.h"
#include "platform/com/ServerExports.h"
#include "support/RunCommand.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

namespace com = brindle::platform::com;
namespace fs = std::filesystem;
namespace addin = brindle::addin;
using brindle::platform::Registry;
using brindle_test::AddinPathScope;
using brindle_test::builtLibrary;
using brindle_test::ScratchFolder;

// Checks the built library from outside: through com::ServerLibrary in this process, through nm,
// and through the brindle program in a child process. The in-process tests that depend on the
// host's registry values hold an AddinPathScope first, while the child process gets a scratch
// registry file by way of BRINDLE_REGISTRY. createControl and text turn COM's out parameters into
// an owned pointer and a UTF-8 string, reporting a failed call as they go.
const std::string kBrindle = std::string(BRINDLE_BINARY_DIR) + "/bin/brindle";

// CreateInstance hands its reference out through a raw pointer, and adopt takes that reference
// over instead of adding one; an extra one would never be given back. The factory goes out of
// scope here, so the control has to live without it. A failed creation is only reported, so
// callers still check the pointer they get.
template <typename I>
com::ComPtr<I> createControl(const com::ServerLibrary& library) {
    const auto factory = library.classFactory(addin::CLASS_ReportButton);
    void* raw = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, I::iid, &raw), com::S_OK);
    return com::ComPtr<I>::adopt(static_cast<I*>(raw));
}

// The Bstr owns what the getter hands out and frees it on return. A failing getter is reported but
// does not end the test.
std::string text(const std::function<com::HRESULT(com::BSTR*)>& get) {
    com::Bstr value;
    EXPECT_EQ(get(value.put()), com::S_OK);
    return value.utf8();
}

}  // namespace

TEST(LibraryExports, AreExactlyTheFourServerFunctionsWithCLinkage) {
    // binutils' reader, not ours.
    const auto listed = brindle_test::runCommand("nm -D --defined-only " + brindle_test::shellQuote(builtLibrary().string()));
    // Stops here when nm fails, since its error text would otherwise be parsed as symbols.
    ASSERT_EQ(listed.status, 0) << listed.output;
    std::set<std::string> names;
    std::istringstream lines(listed.output);
    // Each defined symbol is printed as address, type letter and name, so three words are read at
    // a time. An undefined symbol has no address and would shift the triples, which is why the
    // command asks for defined ones only.
    for (std::string address, kind, name; lines >> address >> kind >> name;) names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                            "DllUnregisterServer"}));
}

TEST(LibraryExports, RegistrationWritesTheControlAndItsTypeLibraryAndUnregistrationLeavesNothing) {
    const AddinPathScope addinPath("/opt/recorder/addins/");
    // Read after the scope has written "Addin Path", so the comparison at the end also shows that
    // the host's own value survives.
    const std::string before = brindle_test::readBytes(AddinPathScope::file());
    const com::ServerLibrary library(builtLibrary());
    ASSERT_EQ(library.registerServer(), com::S_OK);

    const Registry registry = Registry::openDefault();
    // The registered path comes from where the library lies, made absolute, and not from the
    // "Addin Path" above, which names another folder.
    const std::string path = fs::absolute(builtLibrary()).lexically_normal().string();
    const std::string key = "HKEY_CLASSES_ROOT\\CLSID\\{149CEA2D-A00C-4509-BBDD-1155C4CD2204}";
    EXPECT_EQ(registry.readString(key, ""), "ReportButton Control");
    EXPECT_EQ(registry.readString(key + "\\InprocServer32", ""), path);
    EXPECT_EQ(registry.readString(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(registry.readString(key + "\\ProgID", ""), "Brindle.ReportButton");
    EXPECT_TRUE(registry.keyExists(key + "\\Control"));
    // The flags are stored as decimal text: 0x12000 is 65536 + 8192, so "73728".
    EXPECT_EQ(registry.readString(key + "\\MiscStatus\\1", ""), std::to_string(0x12000));
    EXPECT_EQ(registry.readString(key + "\\ToolboxBitmap32", ""), path + ", 1");
    EXPECT_EQ(registry.readString(key + "\\TypeLib", ""), "{DE71CFB8-BB8B-48CE-BA52-D4A14D081548}");
    EXPECT_EQ(registry.readString(key + "\\Version", ""), "1.0");
    EXPECT_EQ(com::classOfProgId(registry, "Brindle.ReportButton"), addin::CLASS_ReportButton);
    const std::string library10 = "HKEY_CLASSES_ROOT\\TypeLib\\{DE71CFB8-BB8B-48CE-BA52-D4A14D081548}\\1.0";
    EXPECT_EQ(registry.readString(library10, ""), "Brindle Library");
    EXPECT_EQ(registry.readString(library10 + "\\409\\win64", ""), path);
    EXPECT_EQ(registry.readString(library10 + "\\FLAGS", ""), "2");
    // Both interfaces must lead back to the same type library.
    for (const char* interface : {"{081AA231-9FB9-46FD-8DA9-BD8B243B6AD6}", "{544C4D6E-835F-4F74-8079-8BB359179EAF}"})
        EXPECT_EQ(registry.readString(std::string("HKEY_CLASSES_ROOT\\Interface\\") + interface + "\\TypeLib", ""),
                  "{DE71CFB8-BB8B-48CE-BA52-D4A14D081548}");
    const auto controls = com::registeredControls(registry);
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].serverPath, path);

    ASSERT_EQ(library.unregisterServer(), com::S_OK);
    // Compares bytes, so a leftover empty key or a changed order of entries would fail as well as
    // a leftover value.
    EXPECT_EQ(brindle_test::readBytes(AddinPathScope::file()), before);
}

TEST(LibraryExports, BrindleRegisterAndUnregisterCallThemAndSayWhatFailed) {
    const ScratchFolder folder;
    const std::string registry = (folder / "registry.reg").string();
    // Set in front of the command, the variable reaches the child only; this process keeps its own
    // registry file.
    const std::string env = "BRINDLE_REGISTRY=" + brindle_test::shellQuote(registry) + " ";
    const auto registered = brindle_test::runCommand(env + kBrindle + " register");
    EXPECT_EQ(registered.status, 0) << registered.output;
    EXPECT_EQ(com::registeredControls(Registry(registry)).size(), 1u);
    const auto unregistered = brindle_test::runCommand(env + kBrindle + " unregister");
    EXPECT_EQ(unregistered.status, 0) << unregistered.output;
    // Unregistering leaves a file with just its header line, not a missing file.
    EXPECT_EQ(brindle_test::readBytes(registry), "REGEDIT4\n");

    // A registry file that cannot be written, and a folder without the library.
    folder.write("file", "");
    // "file" is a regular file, so no path below it can be created, whatever rights the test runs
    // with.
    const auto unwritable = brindle_test::runCommand("BRINDLE_REGISTRY=" + brindle_test::shellQuote((folder / "file" / "r.reg").string()) +
                                                     " " + kBrindle + " register");
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.output.find("DllRegisterServer of " + builtLibrary().string() + " failed (0x80040201)"),
              std::string::npos)
        << unwritable.output;
    // The scratch folder holds no library, so this run fails at loading, before any registration.
    const auto missing = brindle_test::runCommand(env + kBrindle + " register --addin-path " +
                                                  brindle_test::shellQuote(folder.path().string()));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("cannot be loaded"), std::string::npos) << missing.output;
}

TEST(LibraryExports, TheFactoryMakesControlsThatAnswerTheHostsQuestions) {
    const AddinPathScope addinPath(std::string(BRINDLE_ADDIN_DIR) + "/");
    const com::ServerLibrary library(builtLibrary());
    // Starts as a non-null value so that the null afterwards shows that the refusal cleared it.
    void* raw = reinterpret_cast<void*>(1);
    // A type library's id is not a class the library can make.
    EXPECT_EQ(library.getClassObject(addin::LIBID_Brindle, com::IClassFactory::iid, &raw), com::CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(raw, nullptr);

    const auto identity = createControl<com::IAddinIdentity>(library);
    ASSERT_TRUE(identity);
    EXPECT_EQ(text([&](com::BSTR* out) { return identity->GetName(out); }), "Brindle");
    EXPECT_EQ(text([&](com::BSTR* out) { return identity->GetImageFileName(out); }), "brindle.bmp");
    // The version in this text depends on the "Addin Path" set above: without one the description
    // carries x.x.x.x.
    EXPECT_EQ(text([&](com::BSTR* out) { return identity->GetDescription(out); }),
              brindle_test::englishDescription(brindle_test::builtVersion()));
    const auto attachment = identity.query<com::IFormAttachment>();
    ASSERT_TRUE(attachment);
    EXPECT_EQ(text([&](com::BSTR* out) { return attachment->GetFormClassName(out); }), "TfrmFilterResult");
    com::VARIANT_BOOL answer = 0;
    EXPECT_EQ(attachment->Slot15(&answer), com::S_OK);
    EXPECT_EQ(answer, com::VARIANT_TRUE);
    for (const com::HRESULT result : {attachment->Slot8(3, 4), attachment->Slot9(), attachment->Slot10(),
                                      attachment->Slot12(), attachment->Slot13(), attachment->Slot14()})
        EXPECT_EQ(result, com::S_OK);
    EXPECT_TRUE(identity.query<addin::IReportButton>());
    EXPECT_TRUE(identity.query<com::IControl>());
}

TEST(LibraryExports, CanUnloadNowOnlyWhenNoObjectAndNoLockIsAlive) {
    const com::ServerLibrary library(builtLibrary());
    // The baseline: if something were already alive, none of the answers below would mean
    // anything.
    ASSERT_EQ(library.canUnloadNow(), com::S_OK);
    auto factory = library.classFactory(addin::CLASS_ReportButton);
    EXPECT_EQ(library.canUnloadNow(), com::S_FALSE);  // the factory
    void* raw = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, addin::IReportButton::iid, &raw), com::S_OK);
    auto control = com::ComPtr<addin::IReportButton>::adopt(static_cast<addin::IReportButton*>(raw));
    com::ComPtr<com::IFontDisp> font;
    ASSERT_EQ(control->get_Font(font.put()), com::S_OK);
    EXPECT_EQ(factory->LockServer(1), com::S_OK);
    // Released after the lock is taken, so that the lock has to hold without the factory it was
    // taken through.
    factory.reset();
    control.reset();
    EXPECT_EQ(library.canUnloadNow(), com::S_FALSE);  // the font object and the lock
    font.reset();
    EXPECT_EQ(library.canUnloadNow(), com::S_FALSE);  // the lock
    // A second factory gives the lock back, which works only if locks are counted for the library
    // and not for each factory.
    factory = library.classFactory(addin::CLASS_ReportButton);
    EXPECT_EQ(factory->LockServer(0), com::S_OK);
    EXPECT_EQ(library.canUnloadNow(), com::S_FALSE);  // the factory
    factory.reset();
    EXPECT_EQ(library.canUnloadNow(), com::S_OK);
}
