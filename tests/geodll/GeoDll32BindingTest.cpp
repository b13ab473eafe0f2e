// The run-time binding of the geodetic library: the built library found in its
// folder or by the search, the fallbacks with their messages when it is missing,
// and bindings owned side by side, each loading and reporting on its own.
#include "spatial/GeoDll32.h"

#include "geodll/Cs2cs.h"
#include "platform/RecordingFeedback.h"
#include "spatial/SpatialTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace brindle::spatial {
namespace {

using platform::MessageIcon;
using platform::RecordingFeedback;
using test::ScratchFolder;
using testing::ElementsAre;

constexpr const char* kMissingFile = "libgeodll32-not-installed.so";

// A binding with the UI it reports to, declared first so that it outlives the binding.
struct Bound {
    explicit Bound(const std::filesystem::path& folder, const std::string& fileName = kGeodeticLibraryFileName)
        : binding(folder, fileName, ui) {}
    RecordingFeedback ui;
    GeodeticBinding binding;
};

// The copy in the folder answers setlanguage: the built library with 1, the stub with 77.
void expectLoadedSilently(Bound& bound, std::int32_t languageAnswer) {
    ASSERT_TRUE(bound.binding.loaded());
    EXPECT_TRUE(bound.ui.messages.empty());
    EXPECT_EQ(bound.binding.setlanguage(2), languageAnswer);
}

// A failing call whose text shows which library answered and in which language.
std::string unknownSystemText(GeodeticBinding& binding) {
    double x = 5, y = 5;
    EXPECT_EQ(binding.coordtrans(9, 52, 99, 0, x, y, 6, 17, 0), 0);
    return binding.geterrorcode();
}

TEST(GeodeticBinding, TheBuiltLibraryTransformsAsCs2csDoes) {
    Bound bound(GEODLL_DIR);
    expectLoadedSilently(bound, 1);
    GeodeticBinding& library = bound.binding;

    const auto expected = geodll::test::runCs2cs("EPSG:4326", "EPSG:31467", {{52.03, 9.07}});
    double x = 0, y = 0;
    ASSERT_EQ(library.coordtrans(9.07, 52.03, 6, 0, x, y, 2, 17, 3), 1) << library.geterrorcode();
    EXPECT_NEAR(x, expected[0][1], 1e-7);
    EXPECT_NEAR(y, expected[0][0], 1e-7);

    const auto etrs = geodll::test::runCs2cs("EPSG:4314", "EPSG:4258", {{52.03125, 9.072916666666666}});
    ASSERT_EQ(library.coordtrans3(9.072916666666666, 52.03125, 6, 17, x, y, 6, 10), 1);
    EXPECT_NEAR(x, etrs[0][1], 1e-11);
    EXPECT_NEAR(y, etrs[0][0], 1e-11);
    EXPECT_TRUE(bound.ui.messages.empty());
}

TEST(GeodeticBinding, ParametersAndErrorTextsPassThrough) {
    Bound bound(GEODLL_DIR);
    ASSERT_TRUE(bound.binding.loaded());
    GeodeticBinding& library = bound.binding;

    EXPECT_EQ(unknownSystemText(library), "Unknown coordinate system 99.");

    // Gauss-Krueger zone 3 as a user system: every parameter must reach its place.
    ASSERT_EQ(library.setusercoordsys1({1, {9, 0, 1, 3500000, 0, 0, 0, 0}}), 1) << library.geterrorcode();
    double userX = 0, userY = 0, builtInX = 1, builtInY = 1;
    ASSERT_EQ(library.coordtrans(9.07, 52.03, 6, 0, userX, userY, 1000, 17, 0), 1);
    ASSERT_EQ(library.coordtrans(9.07, 52.03, 6, 0, builtInX, builtInY, 2, 17, 3), 1);
    EXPECT_NEAR(userX, builtInX, 1e-6);
    EXPECT_NEAR(userY, builtInY, 1e-6);

    EXPECT_EQ(library.setusercoordsys1({1, {9, 0, 0, 0, 0, 0, 0, 0}}), 0);
    EXPECT_EQ(library.geterrorcode(), "The scale factor 0 of the user system must be greater than 0.");
    EXPECT_TRUE(bound.ui.messages.empty());
}

TEST(GeodeticBinding, AMissingLibraryIsReportedOnceAndEveryCallFallsBack) {
    ScratchFolder folder;
    Bound bound(folder.path(), kMissingFile);
    GeodeticBinding& library = bound.binding;
    RecordingFeedback& ui = bound.ui;
    EXPECT_FALSE(library.loaded());
    ASSERT_THAT(ui.texts(), ElementsAre("Unable to load GeoDLL32.DLL"));
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::None);
    EXPECT_FALSE(ui.messages[0].question);
    ui.clear();

    double x = 7, y = 7;
    EXPECT_EQ(library.setlanguage(2), 0);
    EXPECT_EQ(library.coordtrans(9, 52, 6, 0, x, y, 6, 17, 0), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    x = y = 7;
    EXPECT_EQ(library.coordtrans3(9, 52, 6, 17, x, y, 6, 10), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(library.setusercoordsys1({1, {9, 0, 1, 500000, 0, 0, 0, 0}}), 0);
    // The loader's reason, naming the add-in's copy that was meant.
    EXPECT_EQ(library.geterrorcode(),
              (folder.path() / kMissingFile).string() + ": cannot open shared object file: No such file or directory");
    EXPECT_EQ(library.setlanguage(2), 0);
    EXPECT_THAT(ui.texts(), ElementsAre("GeoDLL32 : Function setlanguage() not bound ",
                                        "GeoDLL32 : Function coordtrans() not bound ",
                                        "GeoDLL32 : Function coordtrans3() not bound ",
                                        "GeoDLL32 : Function setusercoordsys1() not bound ",
                                        "GeoDLL32 : Function setlanguage() not bound "));
}

TEST(GeodeticBinding, ThePreferredFolderWinsOverTheSearchAndAMissingOperationFallsBack) {
    // The search path (this test's run path) finds the real library; the folder holds the stub.
    Bound bound(STUB_DIR);
    expectLoadedSilently(bound, 77);
    double x = 7, y = 7;
    EXPECT_EQ(bound.binding.coordtrans(9, 52, 6, 0, x, y, 6, 17, 0), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(bound.binding.geterrorcode(), "");
    EXPECT_THAT(bound.ui.texts(), ElementsAre("GeoDLL32 : Function coordtrans() not bound "));
}

TEST(GeodeticBinding, WithoutTheLibraryInTheFolderTheNormalSearchFindsIt) {
    ScratchFolder folder;
    Bound bound(folder.path());
    expectLoadedSilently(bound, 1);
}

// Two add-in folders in one process: neither binding sees the other's library,
// its state or its messages.
TEST(GeodeticBinding, BindingsOnTwoFoldersEachUseTheirOwnLibrary) {
    ScratchFolder copyFolder;
    std::filesystem::copy_file(std::filesystem::path(GEODLL_DIR) / kGeodeticLibraryFileName,
                               copyFolder.path() / kGeodeticLibraryFileName);
    Bound built(GEODLL_DIR);
    Bound copy(copyFolder.path());
    Bound stub(STUB_DIR);
    expectLoadedSilently(built, 1);
    expectLoadedSilently(copy, 1);
    expectLoadedSilently(stub, 77);

    ASSERT_EQ(copy.binding.setlanguage(1), 1);  // German texts in the copy only
    EXPECT_EQ(unknownSystemText(copy.binding), "Unbekanntes Koordinatensystem 99.");
    EXPECT_EQ(unknownSystemText(built.binding), "Unknown coordinate system 99.");

    double x = 0, y = 0;
    EXPECT_EQ(stub.binding.coordtrans(9, 52, 6, 0, x, y, 6, 17, 0), 0);
    ASSERT_EQ(built.binding.coordtrans(9, 52, 6, 0, x, y, 6, 17, 0), 1);
    EXPECT_THAT(stub.ui.texts(), ElementsAre("GeoDLL32 : Function coordtrans() not bound "));
    EXPECT_TRUE(built.ui.messages.empty());
    EXPECT_TRUE(copy.ui.messages.empty());
}

TEST(GeodeticBinding, EachBindingOfAMissingLibraryReportsItOnceToItsOwnUi) {
    ScratchFolder folder;
    Bound first(folder.path(), kMissingFile);
    Bound second(folder.path(), kMissingFile);
    EXPECT_THAT(first.ui.texts(), ElementsAre("Unable to load GeoDLL32.DLL"));
    EXPECT_THAT(second.ui.texts(), ElementsAre("Unable to load GeoDLL32.DLL"));

    EXPECT_EQ(second.binding.setlanguage(2), 0);
    EXPECT_THAT(first.ui.texts(), ElementsAre("Unable to load GeoDLL32.DLL"));
    EXPECT_THAT(second.ui.texts(),
                ElementsAre("Unable to load GeoDLL32.DLL", "GeoDLL32 : Function setlanguage() not bound "));
}

// Bindings of one file hold the same loaded library: it stays while any of them
// does, and once the last is gone a new binding loads it afresh, as an add-in
// that is unloaded and loaded again.
TEST(GeodeticBinding, ABindingDestroyedLeavesTheOthersUsable) {
    const auto expected = geodll::test::runCs2cs("EPSG:4326", "EPSG:4314", {{52.03, 9.07}});
    Bound stub(STUB_DIR);
    double x = 0, y = 0;
    {
        auto first = std::make_unique<Bound>(GEODLL_DIR);
        Bound second(GEODLL_DIR);
        expectLoadedSilently(*first, 1);
        ASSERT_EQ(first->binding.coordtrans(9.07, 52.03, 6, 0, x, y, 6, 17, 0), 1);
        first.reset();

        x = y = 0;
        ASSERT_EQ(second.binding.coordtrans(9.07, 52.03, 6, 0, x, y, 6, 17, 0), 1) << second.binding.geterrorcode();
        EXPECT_NEAR(x, expected[0][1], 1e-11);
        EXPECT_NEAR(y, expected[0][0], 1e-11);
        EXPECT_TRUE(second.ui.messages.empty());
    }
    EXPECT_EQ(stub.binding.setlanguage(2), 77);

    Bound again(GEODLL_DIR);
    expectLoadedSilently(again, 1);
    x = y = 0;
    ASSERT_EQ(again.binding.coordtrans(9.07, 52.03, 6, 0, x, y, 6, 17, 0), 1) << again.binding.geterrorcode();
    EXPECT_NEAR(x, expected[0][1], 1e-11);
    EXPECT_NEAR(y, expected[0][0], 1e-11);
}

}  // namespace
}  // namespace brindle::spatial
