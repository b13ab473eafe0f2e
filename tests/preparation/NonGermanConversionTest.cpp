// ConvertNonGermanReferences: one conversion per distinct reference, removal of
// points outside the grid with one warning, progress and cancel.
#include "PreparationFixture.h"

#include "platform/Regional.h"
#include "spatial/GeoDll32.h"
#include "support/RegionalScope.h"
#include "preparation/Exclusions.h"
#include "preparation/GermanGrids.h"
#include "preparation/InterimTable.h"

namespace brindle::preparation::testing {
namespace {

// Checks the step that turns non-German references into squares of the chosen grid. Most tests
// build #interim from records with coordinates and pass ConvertNonGermanReferences a factory for a
// converter that looks up "latitude|longitude" as text; a point not in its table counts as outside
// the grid. The later fixture uses the shipped definitions and library in its place. The tests
// then read the rows left, the warnings and the progress.
class NonGermanConversionTest : public PreparationTest {
protected:
    // The keys of the converter tables are text such as 52.03|9.07, so the decimal character must
    // be fixed for them to match on any machine.
    brindle_test::RegionalScope point{'.', ','};

};

TEST_F(NonGermanConversionTest, EachReferenceIsConvertedOnceAndAppliedToAllItsRows) {
    add({.id = "a", .spatialRef = "52.03N 9.07E", .system = "LTLN", .lat = 52.03, .lon = 9.07});
    add({.id = "b", .spatialRef = "52.03N 9.07E", .system = "LTLN", .lat = 52.03, .lon = 9.07});
    add({.id = "c", .spatialRef = "32U 123 456", .system = "UTM", .lat = 52.5, .lon = 9.5});
    add({.id = "q", .spatialRef = "3920123"});
    CreateInterimTable(run());
    feedback.clear();
    int conversions = 0;
    // The step takes ownership of the converter the factory makes, so the calls are counted
    // through a pointer to a variable of the test, which can still be read afterwards.
    ConvertNonGermanReferences(run(), [&](RunContext&) {
        struct Counting : TableConverter {
            using TableConverter::TableConverter;
            int* count = nullptr;
            std::string LatLongToRef(const std::string& la, const std::string& lo) override {
                ++*count;
                return TableConverter::LatLongToRef(la, lo);
            }
        };
        auto made = std::make_unique<Counting>(std::map<std::string, std::string>{
            {"52.03|9.07", "3920324"}, {"52.5|9.5", "3524111"}});
        made->count = &conversions;
        return made;
    });
    // a and b share one reference and c has another, which makes two conversions for three rows.
    // The same two references explain the progress of 0, 50 and 100.
    EXPECT_EQ(conversions, 2);
    EXPECT_EQ(interim("MTBQ, OUTPUTSYS, SPATREF, SPATREFSYS"),
              (std::vector<std::string>{"a|3920324|QQQ|52.03N 9.07E|LTLN", "b|3920324|QQQ|52.03N 9.07E|LTLN",
                                        "c|3524111|QQQ|32U 123 456|UTM", "q|3920123|QQQ|3920123|QQQ"}));
    EXPECT_TRUE(feedback.runWarnings().empty());
    EXPECT_EQ(feedback.captions(), std::vector<std::string>{"Converting non-German grid data"});
    EXPECT_EQ(feedback.progress(), (std::vector<int>{0, 50, 100}));
}

TEST_F(NonGermanConversionTest, PointsOutsideTheGridGoWithOneWarning) {
    add({.id = "a", .spatialRef = "10N 10E", .system = "LTLN", .lat = 10.0, .lon = 10.0});
    add({.id = "b", .spatialRef = "11N 10E", .system = "LTLN", .lat = 11.0, .lon = 10.0});
    add({.id = "c", .spatialRef = "52.03N 9.07E", .system = "LTLN", .lat = 52.03, .lon = 9.07});
    CreateInterimTable(run());
    // The target is read by the conversion, so it can still be changed after the table was built.
    setGrid("MTBQYX");
    ConvertNonGermanReferences(run(), converter({{"52.03|9.07", "3920315"}}));
    // Finest mode's QYX square takes its letter form as it is applied.
    EXPECT_EQ(interim(), std::vector<std::string>{"c|39203A5|QYX"});
    // Two points lie outside, yet the warning is given once for the run, not once for each
    // reference.
    EXPECT_EQ(feedback.runWarnings(),
              std::vector<std::string>{"Some of the data in the output is outside the range of the selected "
                                       "output grid system so has been removed from the export."});
}

TEST_F(NonGermanConversionTest, AReferenceOfSeveralPointsTakesTheLastSquareAndGoesWhenAnyPointIsOutside) {
    // References are one as the server compares them: letter case and trailing blanks aside.
    add({.id = "a", .spatialRef = "r1", .system = "LTLN", .lat = 52.03, .lon = 9.07});
    add({.id = "b", .spatialRef = "R1 ", .system = "ltln", .lat = 52.5, .lon = 9.5});
    add({.id = "c", .spatialRef = "r2", .system = "LTLN", .lat = 52.03, .lon = 9.07});
    add({.id = "d", .spatialRef = "r2", .system = "LTLN", .lat = 10.0, .lon = 10.0});
    // The text is the same as that of c and d but the system differs, so this is a reference of
    // its own and is not removed with them.
    add({.id = "e", .spatialRef = "r2", .system = "UTM", .lat = 52.03, .lon = 9.07});
    CreateInterimTable(run());
    ConvertNonGermanReferences(run(), converter({{"52.03|9.07", "3920324"}, {"52.5|9.5", "3524111"}}));
    // a and b are one reference with two points. The last point gives 3524111, and both rows take
    // it. For r2 of LTLN one point is outside, which removes c as well, though its own point is
    // convertible.
    EXPECT_EQ(interim(), (std::vector<std::string>{"a|3524111|QQQ", "b|3524111|QQQ", "e|3920324|QQQ"}));
    const std::string outside = "|" + std::to_string(static_cast<int>(ExclusionCause::OutsideConvertibleRange));
    // Both removed rows are recorded with the cause, including c, so the exclusions match what is
    // missing from the output.
    EXPECT_EQ(rows("SELECT occurrence, cause FROM [#excluded] ORDER BY rowid"),
              (std::vector<std::string>{occurrenceKey("c") + outside, occurrenceKey("d") + outside}));
}

TEST_F(NonGermanConversionTest, CoordinatesReachTheDefinitionInTheRegionalFormat) {
    brindle_test::RegionalScope comma{',', ';'};
    add({.id = "a", .spatialRef = "x", .system = "LTLN", .lat = 52.03125, .lon = 9.5});
    CreateInterimTable(run());
    // The coordinates arrive with a comma, so a table written with points would not match and the
    // row would be removed as outside the grid.
    ConvertNonGermanReferences(run(), converter({{"52,03125|9,5", "3920324"}}));
    EXPECT_EQ(interim(), std::vector<std::string>{"a|3920324|QQQ"});
}

TEST_F(NonGermanConversionTest, ARowWithoutSystemIsConvertedFromItsCoordinates) {
    add({.id = "a", .spatialRef = "x", .system = "LTLN", .lat = 52.03, .lon = 9.07});
    add({.id = "b", .spatialRef = "y", .system = "LTLN", .lat = 10.0, .lon = 10.0});
    CreateInterimTable(run());
    // In SQL, NULL does not equal NULL, so rows without a system or reference are found only if
    // the step allows for that. If b were missed, it would stay in the table and show up below.
    connection.execute("UPDATE [#interim] SET SPATREFSYS = NULL, OUTPUTSYS = NULL");
    connection.execute("UPDATE [#interim] SET SPATREF = NULL, MTBQ = NULL WHERE SPATREF = 'y'");
    ConvertNonGermanReferences(run(), converter({{"52.03|9.07", "3920324"}}));
    EXPECT_EQ(interim(), std::vector<std::string>{"a|3920324|QQQ"});
}

TEST_F(NonGermanConversionTest, CancelIsSeenWhenMovingToEveryHundredthRow) {
    std::map<std::string, std::string> table;
    for (int i = 1; i <= 250; ++i) {
        const double lat = 50.0 + i / 1000.0;
        add({.id = "p" + std::to_string(i), .spatialRef = "p" + std::to_string(i), .system = "LTLN",
             .lat = lat, .lon = 9.0});
        // The key is made with the same formatting as the coordinates the step passes on.
        // Longitude 9.0 becomes plain 9.
        table[platform::formatGeneral(lat) + "|9"] = "3920111";
    }
    // The caption pumps first; the loop pumps when moving to rows 100 and 200.
    for (const auto& [pressAt, converted] : std::vector<std::pair<int, int>>{{1, 99}, {2, 199}, {-1, 250}}) {
        // The run before has already converted rows, so each round needs a fresh table or its
        // count would include them.
        CreateInterimTable(run());
        platform::RecordingFeedback cancel;
        cancel.onPump = [&cancel, pressAt = pressAt](int count) {
            // The first pump belongs to the caption, hence the one added: pressing at 1 means the
            // second pump, on moving to row 100, and leaves 99 rows converted. With -1 the sum is
            // 0, which no pump reaches, so all 250 are done.
            if (count == pressAt + 1) cancel.requestCancel();
        };
        setGrid("MTBQQQ");
        RunContext cancellable({connection, reportKind, addin.path(), registry}, options, cancel);
        connection.setInterruptCheck({});  // the pumps counted are the loop's, not a statement's heartbeat
        ConvertNonGermanReferences(cancellable, converter(table));
        // Rows not yet reached still carry LTLN as their output system, so counting QQQ gives the
        // number converted before the cancel.
        EXPECT_EQ(rows("SELECT COUNT(*) FROM [#interim] WHERE OUTPUTSYS = 'QQQ'"),
                  std::vector<std::string>{std::to_string(converted)})
            << "cancel at pump " << pressAt;
    }
}

}  // namespace
}  // namespace brindle::preparation::testing

namespace brindle::preparation::testing {
namespace {

// With the shipped definitions and geodetic library of the build's add-in folder.
class ShippedDefinitionsTest : public PreparationTest {
protected:
    // The definitions are found through the add-in path in the registry and the library is handed
    // over separately, so both must point to the shipped folder.
    ShippedDefinitionsTest() {
        registry.writeString(platform::kHostUserSettingsKey, "Addin Path", std::string(BRINDLE_ADDIN_DIR) + "/");
        useGeodesy(shippedLibrary);
    }
    spatial::GeodeticBinding shippedLibrary{BRINDLE_ADDIN_DIR, ui};
    brindle_test::RegionalScope point{'.', ','};
};

TEST_F(ShippedDefinitionsTest, APointIsConvertedIntoTheTargetNotation) {
    add({.id = "a", .spatialRef = "52.03N 9.07E", .system = "LTLN", .lat = 52.03, .lon = 9.07});
    add({.id = "b", .spatialRef = "40N 9E", .system = "LTLN", .lat = 40.0, .lon = 9.0});
    CreateInterimTable(run());
    ConvertNonGermanReferences(run());
    // The point lies in the lower left quadrant, in its upper right quarter and in the lower right
    // part of that, which gives 3, 2 and 4. The point at 40 degrees north is outside and causes
    // the one warning.
    EXPECT_EQ(interim(), std::vector<std::string>{"a|3920324|QQQ"});
    EXPECT_EQ(feedback.runWarnings().size(), 1u);

    setGrid("MTBQYX");
    CreateInterimTable(run());
    ConvertNonGermanReferences(run());
    ApplyQyxLetterForm(run());
    const auto converted = interim();
    ASSERT_EQ(converted.size(), 1u);
    // Only sheet, quadrant and total length are checked here, which leaves the minute field itself
    // open.
    EXPECT_EQ(converted[0].substr(0, 7), "a|39203");
    EXPECT_EQ(converted[0].size(), std::string("a|39203B5|QYX").size()) << converted[0];
}

TEST_F(ShippedDefinitionsTest, ATargetWithoutDefinitionEndsTheStepWithAClearError) {
    add({.id = "a", .spatialRef = "x", .system = "LTLN", .lat = 52.03, .lon = 9.07});
    CreateInterimTable(run());
    // This first conversion succeeds with the shipped definitions. The second must look in the
    // newly set folder and fail, so a definition found earlier may not be reused.
    ConvertNonGermanReferences(run());
    ScratchFolder empty;
    registry.writeString(platform::kHostUserSettingsKey, "Addin Path", empty.path().string() + "/");
    CreateInterimTable(run());
    try {
        ConvertNonGermanReferences(run());
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        // The message has to name both the code that was sought and the folder searched, with its
        // closing slash as it stands in the registry.
        EXPECT_EQ(std::string(error.what()), "No spatial system definition with the code QQQ was found in " +
                                                 empty.path().string() +
                                                 "/, so non-German data cannot be converted.");
    }
}

}  // namespace
}  // namespace brindle::preparation::testing
