/*
 * Checks how a folder of XML definitions becomes a list that is searched by code. The tests write
 * small documents into a scratch folder, build TSpatialSystemList from it together with a fake
 * geodetic library and a recording user interface, and then read the entries or call FindSystem;
 * the last test loads the definitions of the source tree instead. Loading happens in the
 * constructor, so files, current directory and separators must be in place before the list is
 * built.
 */
#include "spatial/SpatialSystemList.h"

#include "SpatialTestSupport.h"
#include "platform/RecordingFeedback.h"
#include "spatial/GridloreException.h"
#include "spatial/Trace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace brindle::spatial;
using namespace brindle::spatial::test;
using brindle::platform::RecordingFeedback;

namespace {

const char* kCustomQqq = R"(<calcmethod type="custom" name="MTBQQQ"/>)";

class SpatialSystemListTest : public ::testing::Test {
protected:
    // Declared first, so the separators are in force before the other members exist and until
    // after they are gone.
    RegionalScope point{'.', ','};
    FakeGeodetic library;
    RecordingFeedback ui;
};

// Changes the current directory for a scope.
class CurrentDirectory {
public:
    // The initialiser saves the old directory before the body changes it; the other order would
    // save the new one.
    explicit CurrentDirectory(const std::filesystem::path& path) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    // The current directory belongs to the whole process. Declare the object after its
    // ScratchFolder: it is then destroyed first, and the process has left the folder when that one
    // ends.
    ~CurrentDirectory() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

}  // namespace

TEST_F(SpatialSystemListTest, LoadsEveryDefinitionFileAndFindsTheFirstOfACode) {
    ScratchFolder folder;
    folder.write("a.xml", definition("QQQ", kCustomQqq, "First"));
    folder.write("b.xml", definition("qqq", kCustomQqq, "Second"));
    folder.write("c.xml", R"(<SpatialRefSystem caption="Other root" code="QYX">
        <calcmethod type="custom" name="MTBQYX"/></SpatialRefSystem>)");
    folder.write("d.txt", definition("TXT", kCustomQqq));
    // The file extension counts in any letter case, unlike the name of the root element.
    folder.write("e.XML", definition("IFBL", R"(<calcmethod type="custom" name="IFBL"/>)"));
    folder.write("f.xml", "<?xml version=\"1.0\"?><settings code=\"QYX\"/>");
    // A directory named like a definition must be passed over, not opened.
    std::filesystem::create_directory(folder.path() / "g.xml");

    const TSpatialSystemList list(folder.path(), library, ui);
    // Only a.xml, b.xml and e.XML count; a repeated code does not drop an entry.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.entries()[0].first, "QQQ");
    EXPECT_EQ(list.entries()[1].first, "qqq");
    EXPECT_EQ(list.entries()[2].first, "IFBL");
    ASSERT_NE(list.FindSystem("qqq"), nullptr);
    // Codes compare without letter case, so "qqq" matches both entries and the earlier one, from
    // a.xml, wins although the spelling of the second is closer.
    EXPECT_EQ(list.FindSystem("qqq")->Caption(), "First");
    EXPECT_EQ(list.FindSystem("Ifbl")->Code(), "IFBL");
    EXPECT_EQ(list.FindSystem("QYX"), nullptr) << "a root element differing in letter case is no definition";
    EXPECT_EQ(list.FindSystem("TXT"), nullptr);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(SpatialSystemListTest, AFolderWithoutDefinitionsGivesAnEmptyList) {
    ScratchFolder folder;
    folder.write("readme.txt", "nothing here");
    EXPECT_EQ(TSpatialSystemList(folder.path(), library, ui).size(), 0u);
    // A folder that does not exist gives an empty list, not an exception.
    EXPECT_EQ(TSpatialSystemList(folder.path() / "missing", library, ui).FindSystem("QQQ"), nullptr);
}

TEST_F(SpatialSystemListTest, AnyFailingFileEndsTheConstruction) {
    ScratchFolder folder;
    folder.write("a.xml", definition("QQQ", kCustomQqq));
    // The calcmethod element is never closed, which makes the document malformed.
    folder.write("b.xml", "<spatialrefsystem caption=\"x\" code=\"QYX\"><calcmethod type=\"custom\"></spatialrefsystem>");
    try {
        TSpatialSystemList list(folder.path(), library, ui);
        FAIL() << "loaded a list with a broken file";
    } catch (const EGridloreException& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("b.xml is not well-formed XML"), std::string::npos) << text;
    }
    // Replaces the broken file with well-formed XML whose coordsys is no number, so the failure
    // now comes from the definition's settings.
    folder.write("b.xml", definition("QYX", R"(<calcmethod type="custom" name="MTBQYX" coordsys="x"/>)"));
    EXPECT_THROW(TSpatialSystemList(folder.path(), library, ui), EGridloreException);
}

TEST_F(SpatialSystemListTest, AnEmptyFolderTextSearchesTheCurrentDirectory) {
    ScratchFolder folder;
    folder.write("here.xml", definition("QYX", R"(<calcmethod type="custom" name="MTBQYX"/>)"));
    CurrentDirectory inside(folder.path());
    const TSpatialSystemList list("", library, ui);
    ASSERT_NE(list.FindSystem("QYX"), nullptr);
}

TEST_F(SpatialSystemListTest, TheTraceWritesAFileOnlyWhenTheBuildSwitchesItOn) {
    ScratchFolder folder;
    folder.write("q.xml", definition("QQQ", kCustomQqq));
    {
        // The current directory and the definition folder are the same here, so the search below
        // finds the log whichever of the two it is written to. The block ends the list before the
        // log is read.
        CurrentDirectory inside(folder.path());
        TSpatialSystemList list(folder.path(), library, ui);
    }
    std::vector<std::filesystem::path> logs;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        if (entry.path().extension() == ".log") logs.push_back(entry.path());
    // Outside a template both branches must compile, whatever the value of TraceEnabled.
    if constexpr (!TraceEnabled) {
        EXPECT_TRUE(logs.empty());
    } else {
        ASSERT_EQ(logs.size(), 1u);
        std::ifstream in(logs[0]);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The searched texts start at "]: ", which leaves whatever precedes it on the line open.
        EXPECT_NE(text.find("]: |\tAttribute \"code\": QQQ\n"), std::string::npos) << text;
        EXPECT_NE(text.find("]: SpatialSystem.Configure end.\n"), std::string::npos) << text;
    }
}

// The definitions the add-in folder ships with.
TEST_F(SpatialSystemListTest, TheShippedDefinitionsLoad) {
    const TSpatialSystemList list(BRINDLE_SOURCE_DIR "/data/addin", library, ui);
    const struct {
        const char* code;
        std::int32_t coordSys, refSys, stripNo;
        double xOrigin, yOrigin;
        bool script;
    } expected[] = {
        {"QQQ", 0, 17, 0, 35.0 / 6.0, 55.1, false},
        {"QYX", 0, 17, 0, 35.0 / 6.0, 55.1, false},
        {"IFBL", 54, 34, 0, 2012, 258180, false},
        {"UTM32", 3, 10, 32, 0, 0, false},
        {"DMS", 0, 0, 0, 0, 0, true},
    };
    for (const auto& e : expected) {
        const TSpatialSystem* system = list.FindSystem(e.code);
        ASSERT_NE(system, nullptr) << e.code;
        EXPECT_EQ(system->CoordSys(), e.coordSys) << e.code;
        EXPECT_EQ(system->RefSys(), e.refSys) << e.code;
        EXPECT_EQ(system->StripNo(), e.stripNo) << e.code;
        // An exact comparison: the origin loaded must be the same double as 35.0 / 6.0, not merely
        // close to it.
        EXPECT_EQ(system->XOrigin(), e.xOrigin) << e.code;
        EXPECT_EQ(system->YOrigin(), e.yOrigin) << e.code;
        EXPECT_EQ(system->hasScriptEngine(), e.script) << e.code;
    }
    // 0.03 degrees are 1.8 minutes, hence 1 minute and 48.0 seconds; 0.07 degrees are 4.2 minutes,
    // hence 4 minutes and 12.0 seconds. The negative longitude turns into W.
    EXPECT_EQ(list.FindSystem("DMS")->LatLongToRef("52.03", "-9.07"), "52\u00b001'48.0\"N, 9\u00b004'12.0\"W");
}
