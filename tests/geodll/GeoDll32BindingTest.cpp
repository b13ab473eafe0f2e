// The run-time binding of the geodetic library: the built library found in its
// folder or by the search, and the fallbacks with their messages when it is missing.
#include "spatial/GeoDll32.h"

#include "geodll/Cs2cs.h"
#include "platform/ScriptedUi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace brindle::spatial {
namespace {

using platform::MessageButtons;
using platform::MessageIcon;
using platform::ScriptedUi;
using testing::ElementsAre;

class EmptyFolder {
public:
    EmptyFolder()
        : path_(std::filesystem::temp_directory_path() /
                ("geodll-binding-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~EmptyFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

TEST(GeodeticLibraryBinding, theBuiltLibraryTransformsAsCs2csDoes) {
    ScriptedUi ui;
    GeodeticLibrary library(GEODLL_DIR, ui);
    ASSERT_TRUE(library.loaded());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(library.setlanguage(2), 1);

    const auto expected = geodll::test::runCs2cs("EPSG:4326", "EPSG:31467", {{52.03, 9.07}});
    double x = 0, y = 0;
    ASSERT_EQ(library.coordtrans(9.07, 52.03, 6, 0, x, y, 2, 17, 3), 1) << library.geterrorcode();
    EXPECT_NEAR(x, expected[0][1], 1e-7);
    EXPECT_NEAR(y, expected[0][0], 1e-7);

    const auto etrs = geodll::test::runCs2cs("EPSG:4314", "EPSG:4258", {{52.03125, 9.072916666666666}});
    ASSERT_EQ(library.coordtrans3(9.072916666666666, 52.03125, 6, 17, x, y, 6, 10), 1);
    EXPECT_NEAR(x, etrs[0][1], 1e-11);
    EXPECT_NEAR(y, etrs[0][0], 1e-11);
    EXPECT_TRUE(ui.messages.empty());
}

TEST(GeodeticLibraryBinding, parametersAndErrorTextsPassThrough) {
    ScriptedUi ui;
    GeodeticLibrary library(GEODLL_DIR, ui);
    ASSERT_TRUE(library.loaded());

    double x = 5, y = 5;
    EXPECT_EQ(library.coordtrans(9, 52, 99, 0, x, y, 6, 17, 0), 0);
    EXPECT_EQ(library.geterrorcode(), "Unknown coordinate system 99.");

    // Gauss-Krueger zone 3 as a user system: every parameter must reach its place.
    const double zone3[8] = {9, 0, 1, 3500000, 0, 0, 0, 0};
    ASSERT_EQ(library.setusercoordsys1(1, zone3), 1) << library.geterrorcode();
    double userX = 0, userY = 0, builtInX = 1, builtInY = 1;
    ASSERT_EQ(library.coordtrans(9.07, 52.03, 6, 0, userX, userY, 1000, 17, 0), 1);
    ASSERT_EQ(library.coordtrans(9.07, 52.03, 6, 0, builtInX, builtInY, 2, 17, 3), 1);
    EXPECT_NEAR(userX, builtInX, 1e-6);
    EXPECT_NEAR(userY, builtInY, 1e-6);

    const double bad[8] = {9, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(library.setusercoordsys1(1, bad), 0);
    EXPECT_EQ(library.geterrorcode(), "The scale factor 0 of the user system must be greater than 0.");
    EXPECT_TRUE(ui.messages.empty());
}

TEST(GeodeticLibraryBinding, aMissingLibraryIsReportedOnceAndEveryCallFallsBack) {
    EmptyFolder folder;
    ScriptedUi ui;
    GeodeticLibrary library(folder.path(), "libgeodll32-not-installed.so", ui);
    EXPECT_FALSE(library.loaded());
    ASSERT_THAT(ui.texts(), ElementsAre("Unable to load GeoDLL32.DLL"));
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::None);
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::Ok);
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
    const double parameters[8] = {9, 0, 1, 500000, 0, 0, 0, 0};
    EXPECT_EQ(library.setusercoordsys1(1, parameters), 0);
    EXPECT_EQ(library.geterrorcode(), "");
    EXPECT_EQ(library.setlanguage(2), 0);
    EXPECT_THAT(ui.texts(), ElementsAre("GeoDLL32 : Function setlanguage() not bound ",
                                        "GeoDLL32 : Function coordtrans() not bound ",
                                        "GeoDLL32 : Function coordtrans3() not bound ",
                                        "GeoDLL32 : Function setusercoordsys1() not bound ",
                                        "GeoDLL32 : Function setlanguage() not bound "));

    // The messages follow the latest UI; the one before hears nothing more.
    ScriptedUi later;
    library.setUi(later);
    EXPECT_EQ(library.coordtrans(9, 52, 6, 0, x, y, 6, 17, 0), 0);
    EXPECT_THAT(later.texts(), ElementsAre("GeoDLL32 : Function coordtrans() not bound "));
    EXPECT_EQ(ui.messages.size(), 5u);
}

TEST(GeodeticLibraryBinding, thePreferredFolderWinsOverTheSearchAndAMissingOperationFallsBack) {
    // The search path (this test's run path) finds the real library; the folder holds the stub.
    ScriptedUi ui;
    GeodeticLibrary library(STUB_DIR, ui);
    ASSERT_TRUE(library.loaded());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(library.setlanguage(2), 77);
    double x = 7, y = 7;
    EXPECT_EQ(library.coordtrans(9, 52, 6, 0, x, y, 6, 17, 0), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(library.geterrorcode(), "");
    EXPECT_THAT(ui.texts(), ElementsAre("GeoDLL32 : Function coordtrans() not bound "));
}

TEST(GeodeticLibraryBinding, withoutTheLibraryInTheFolderTheNormalSearchFindsIt) {
    EmptyFolder folder;
    ScriptedUi ui;
    GeodeticLibrary library(folder.path(), ui);
    ASSERT_TRUE(library.loaded());
    EXPECT_EQ(library.setlanguage(2), 1);
    EXPECT_TRUE(ui.messages.empty());
}

TEST(GeodeticLibraryBinding, bindingIsProcessWideAndTheFirstCallDecides) {
    ScriptedUi first;
    GeodeticLibrary& bound = BindGeodeticLibrary(GEODLL_DIR, first);
    ASSERT_TRUE(bound.loaded());
    EXPECT_EQ(bound.setlanguage(2), 1);

    ScriptedUi second;
    GeodeticLibrary& again = BindGeodeticLibrary(STUB_DIR, second);
    EXPECT_EQ(&again, &bound);
    EXPECT_EQ(again.setlanguage(2), 1);  // still the real library, not the stub
    EXPECT_TRUE(first.messages.empty());
    EXPECT_TRUE(second.messages.empty());
}

}  // namespace
}  // namespace brindle::spatial
