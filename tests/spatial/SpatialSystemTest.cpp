/*
 * Checks a single definition from its XML to the reference it produces. The fixture parses a
 * document and hands its root element to TSpatialSystem, whose constructor reads the settings,
 * sets the library's language and prepares a script or user projection. LatLongToRef then reads
 * two texts with the regional separators, asks the library or the script, and formats the result
 * by code, falling back to the "LTLN:" hemisphere form. The fake library and the recorded messages
 * are shared by the systems a test loads, so call counts add up and a prepared failure must be set
 * before the call it is meant for.
 */
#include "spatial/SpatialSystem.h"

#include "SpatialTestSupport.h"
#include "platform/Regional.h"
#include "platform/RecordingFeedback.h"
#include "spatial/GeodeticFailure.h"
#include "spatial/GridloreException.h"
#include "spatial/ScriptEngine.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <memory>

using namespace brindle::spatial;
using namespace brindle::spatial::test;
using brindle::platform::ConversionError;
using brindle::platform::RecordingFeedback;

namespace {

class SpatialSystemTest : public ::testing::Test {
protected:
    RegionalScope point{'.', ','};
    // The parsed document ends with this call while the returned system lives on, so a system must
    // take what it needs from the element during construction and keep no handle into the tree.
    // The name "test.xml" is what conversion errors quote as the file.
    std::unique_ptr<TSpatialSystem> load(const std::string& xml) {
        pugi::xml_document document;
        const auto parsed = document.load_string(xml.c_str());
        // EXPECT instead of ASSERT, because the fatal macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(parsed) << parsed.description();
        return std::make_unique<TSpatialSystem>(document.document_element(), library, ui, "test.xml");
    }
    // The caption stays at its default, "Test system", which the expected messages below contain.
    std::unique_ptr<TSpatialSystem> load(const std::string& code, const std::string& calcmethod) {
        return load(definition(code, calcmethod));
    }

    // Systems hold on to the library and the feedback after loading. The tests keep the systems in
    // local variables, which end before these members do.
    FakeGeodetic library;
    RecordingFeedback ui;
};

struct Settings {
    std::int32_t coordSys, refSys, stripNo;
    double xOrigin, yOrigin;
};

// The text is added to every failure, since the line reported lies in this helper and does not
// tell which case failed.
void expectSettings(const TSpatialSystem& system, const Settings& expected, const std::string& what) {
    EXPECT_EQ(system.CoordSys(), expected.coordSys) << what;
    EXPECT_EQ(system.RefSys(), expected.refSys) << what;
    EXPECT_EQ(system.StripNo(), expected.stripNo) << what;
    EXPECT_EQ(system.XOrigin(), expected.xOrigin) << what;
    EXPECT_EQ(system.YOrigin(), expected.yOrigin) << what;
}

}  // namespace

TEST_F(SpatialSystemTest, ReadsTheSettingsOfEachCalculationType) {
    // Custom names bring defaults that attributes replace one by one: IFBL starts with 54 and 34,
    // and coordsys="7" changes only the first. A stripno on a custom type has no effect. " $10" is
    // read as hexadecimal, giving 16. A script definition takes refsys only when coordsys is
    // absent, hence {2, 0, 0} in one case and {0, 17, 0} in the other.
    const struct {
        const char* calcmethod;
        Settings expected;
        bool script;
    } cases[] = {
        {R"(<calcmethod type="custom" name="MTBQYX"/>)", {0, 17, 0, 5.833333333333333, 55.1}, false},
        {R"(<calcmethod type="custom" name="MTBQQQ" refsys="0" x-origin="6" y-origin="55"/>)", {0, 0, 0, 6, 55}, false},
        {R"(<calcmethod type="custom" name="IFBL" coordsys="7"/>)", {7, 34, 0, 2012, 258180}, false},
        {R"(<calcmethod type="standard" coordsys="3" refsys="10" stripno="32"/>)", {3, 10, 32, 0, 0}, false},
        {R"(<calcmethod type="standard" coordsys=" $10"/>)", {16, 0, 0, 0, 0}, false},
        {R"(<calcmethod type="standard"/>)", {0, 0, 0, 0, 0}, false},
        // Types are matched exactly; an unknown one loads without settings.
        {R"(<calcmethod type="Standard" coordsys="3" refsys="10" stripno="32"/>)", {0, 0, 0, 0, 0}, false},
        {R"(<calcmethod type="script" language="JScript" coordsys="2" refsys="17" stripno="3"/>)", {2, 0, 0, 0, 0}, true},
        {R"(<calcmethod type="script" language="JScript" refsys="17"/>)", {0, 17, 0, 0, 0}, true},
        {R"(<calcmethod type="custom" name="IFBL" coordsys="7" stripno="9"/>)", {7, 34, 0, 2012, 258180}, false},
    };
    for (const auto& c : cases) {
        const auto system = load("X", c.calcmethod);
        expectSettings(*system, c.expected, c.calcmethod);
        EXPECT_EQ(system->hasScriptEngine(), c.script) << c.calcmethod;
    }
    // One entry with the value 2 per case: loading sets the language exactly once, whatever the
    // calculation type, even for an unknown one.
    EXPECT_EQ(library.languages, std::vector<std::uint32_t>(std::size(cases), 2u));
}

TEST_F(SpatialSystemTest, AUserDefinitionDefinesTheLibrarysUserSystemWithRegionalNumbers) {
    // Must stand before the load, because the parameters are read there: "0,9996" becomes 0.9996
    // only with a decimal comma.
    RegionalScope comma(',', ';');
    const auto system = load("UTMX", R"(<calcmethod type="user" coordsys="5" refsys="10">
        <projnum>1</projnum><param1>9</param1><param2>0</param2><param3>0,9996</param3>
        <param4>500000</param4><param5>0</param5><param6>0</param6><param7>0</param7><param8>-1,5</param8>
        </calcmethod>)");
    // The system number is 1000 whatever the attributes say; coordsys="5" and refsys="10" are
    // ignored for this type.
    expectSettings(*system, {1000, 0, 0, 0, 0}, "user");
    ASSERT_EQ(library.userSystems.size(), 1u);
    EXPECT_EQ(library.userSystems[0].projection, 1);
    EXPECT_EQ(library.userSystems[0].parameters, (std::array<double, 8>{9, 0, 0.9996, 500000, 0, 0, 0, -1.5}));
}

TEST_F(SpatialSystemTest, TakesCaptionCodeAndEquivalentBaseCode) {
    const auto named = load(R"(<spatialrefsystem caption="MTB" code="QQQ" equivalentbasecode="MTB7">
        <calcmethod type="none"/></spatialrefsystem>)");
    EXPECT_EQ(named->Caption(), "MTB");
    EXPECT_EQ(named->Code(), "QQQ");
    EXPECT_EQ(named->EquivalentBaseCode(), "MTB7");
    // An empty caption, unlike a missing one, is accepted and replaced by the code.
    const auto unnamed = load(definition("QYX", R"(<calcmethod type="none"/>)", ""));
    EXPECT_EQ(unnamed->Caption(), "QYX");
    EXPECT_EQ(unnamed->EquivalentBaseCode(), "");
    // The zeros are only starting values; they do not mean that the point (0, 0) has been
    // converted.
    EXPECT_EQ(unnamed->LastInput(), (LatLongPair{0, 0}));
    EXPECT_EQ(unnamed->LastOutput(), (CoordPair{0, 0}));
    EXPECT_EQ(unnamed->LastError(), "");
}

TEST_F(SpatialSystemTest, InvalidCustomSettingsFailWithTheirMessages) {
    // The messages name the caption, not the code or the file. An empty value is quoted as it is,
    // which leaves two spaces in the coordsys message. Names of custom methods are matched with
    // their letter case, so "mtbqqq" is refused although codes are compared without it.
    const struct {
        const char* calcmethod;
        const char* message;
    } cases[] = {
        {R"(<calcmethod type="custom" name="MTBQYX" refsys="17a"/>)",
         "The XML file for reference system Test system specifies a refsys parameter value of 17a which is invalid."},
        {R"(<calcmethod type="custom" name="IFBL" coordsys=""/>)",
         "The XML file for reference system Test system specifies a coordsys parameter value of  which is invalid."},
        {R"(<calcmethod type="custom" name="mtbqqq"/>)",
         "The XML file for reference system Test system specifies a custom calculation method with a name mtbqqq which is invalid."},
        {R"(<calcmethod type="script" language="VBScript"/>)",
         "The XML file for reference system Test system specifies the script language VBScript, which is not "
         "supported. Use JScript, JavaScript or ECMAScript."},
    };
    for (const auto& c : cases) {
        try {
            load("QYX", c.calcmethod);
            // Records the failure and goes on to the next case; FAIL would leave the whole test.
            ADD_FAILURE() << "loaded " << c.calcmethod;
        } catch (const EGridloreException& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST_F(SpatialSystemTest, MissingOrUnreadableValuesEndTheLoadWithAConversionError) {
    // Every document lacks or spoils one required piece. Whole numbers refuse "ten", "3.5" and
    // 99999999999, which exceeds 32 bits; the origin "5,8" fails because the decimal point is in
    // force. A user projection needs projnum and param1 to param8: one document leaves out param5,
    // another fills it with "x".
    const char* documents[] = {
        R"(<spatialrefsystem code="QQQ"><calcmethod type="none"/></spatialrefsystem>)",
        R"(<spatialrefsystem caption="Q"><calcmethod type="none"/></spatialrefsystem>)",
        R"(<spatialrefsystem caption="Q" code="QQQ"/>)",
        R"(<spatialrefsystem caption="Q" code="QQQ"><calcmethod/></spatialrefsystem>)",
        R"(<spatialrefsystem caption="Q" code="QQQ"><calcmethod type="custom"/></spatialrefsystem>)",
        R"(<spatialrefsystem caption="Q" code="QQQ"><calcmethod type="script"/></spatialrefsystem>)",
        R"(<spatialrefsystem caption="Q" code="QQQ"><calcmethod type="standard" refsys="ten"/></spatialrefsystem>)",
        R"(<spatialrefsystem caption="Q" code="QQQ"><calcmethod type="standard" stripno="3.5"/></spatialrefsystem>)",
        R"(<spatialrefsystem caption="Q" code="QQQ"><calcmethod type="standard" coordsys="99999999999"/></spatialrefsystem>)",
        R"(<spatialrefsystem caption="Q" code="QQQ"><calcmethod type="script" language="JScript" coordsys="x"/></spatialrefsystem>)",
        R"(<spatialrefsystem caption="Q" code="QQQ"><calcmethod type="custom" name="MTBQQQ" x-origin="5,8"/></spatialrefsystem>)",
        R"(<spatialrefsystem caption="Q" code="QQQ"><calcmethod type="user"><param1>1</param1></calcmethod></spatialrefsystem>)",
        R"(<spatialrefsystem caption="Q" code="QQQ"><calcmethod type="user"><projnum/><param1>1</param1></calcmethod></spatialrefsystem>)",
        R"(<spatialrefsystem caption="Q" code="QQQ"><calcmethod type="user"><projnum>1</projnum><param1>1</param1>
           <param2>2</param2><param3>3</param3><param4>4</param4><param6>6</param6><param7>7</param7><param8>8</param8>
           </calcmethod></spatialrefsystem>)",
        R"(<spatialrefsystem caption="Q" code="QQQ"><calcmethod type="user"><projnum>1</projnum><param1>1</param1>
           <param2>2</param2><param3>3</param3><param4>4</param4><param5>x</param5><param6>6</param6><param7>7</param7>
           <param8>8</param8></calcmethod></spatialrefsystem>)",
    };
    for (const char* document : documents) {
        EXPECT_THROW(load(document), ConversionError) << document;
    }
    // Holds across the whole loop: the values must be read completely before the library is given
    // a projection.
    EXPECT_TRUE(library.userSystems.empty()) << "a user system was defined from an incomplete definition";
}

TEST_F(SpatialSystemTest, MessagesOfAConversionErrorNameTheFileAndTheValue) {
    try {
        load("QQQ", R"(<calcmethod type="standard" refsys="ten"/>)");
        FAIL();
    } catch (const ConversionError& error) {
        EXPECT_STREQ(error.what(), "test.xml: \"refsys\" reads 'ten', which is not a valid whole number.");
    }
}

TEST_F(SpatialSystemTest, ALibraryThatRefusesToInitialiseFailsTheLoadWithItsText) {
    // A result of 0 means refusal; the library's error text is then appended to the fixed message
    // after a line break.
    library.languageResult = 0;
    library.errorText = "language 2 unknown";
    try {
        load("QQQ", R"(<calcmethod type="custom" name="MTBQQQ"/>)");
        FAIL();
    } catch (const EGridloreException& error) {
        EXPECT_STREQ(error.what(), "Failed to initialise Gridlore addin. Error:\r\nlanguage 2 unknown");
    }
    // Language selection has to succeed again, or the second load would stop there and never reach
    // the user projection.
    library.languageResult = 1;
    library.userSystemResult = 0;
    library.errorText = "projection 9 unknown";
    try {
        load("U", R"(<calcmethod type="user"><projnum>9</projnum><param1>1</param1><param2>2</param2>
            <param3>3</param3><param4>4</param4><param5>5</param5><param6>6</param6><param7>7</param7>
            <param8>8</param8></calcmethod>)");
        FAIL();
    } catch (const EGridloreException& error) {
        EXPECT_STREQ(error.what(), "Failed to initialise Gridlore addin. Error:\r\nprojection 9 unknown");
    }
}

TEST_F(SpatialSystemTest, ScriptLanguagesAreAcceptedInAnyLetterCaseAndBadSourcesFailTheLoad) {
    for (const char* language : {"JScript", "javascript", "ECMASCRIPT", "EcmaScript"})
        EXPECT_TRUE(load("S", std::string(R"(<calcmethod type="script" language=")") + language + "\"/>")
                        ->hasScriptEngine())
            << language;
    try {
        // The source is compiled while loading, so a syntax error appears now and not at the first
        // conversion.
        load("S", R"(<calcmethod type="script" language="JScript"><coordstoref>function CoordsToRef( {</coordstoref></calcmethod>)");
        FAIL();
    } catch (const EGridloreException& error) {
        EXPECT_NE(std::string(error.what()).find("SyntaxError"), std::string::npos) << error.what();
        // With position 0, rfind can match only at the very start, which makes this a test for a
        // prefix.
        EXPECT_EQ(std::string(error.what()).rfind("The script in the XML file for reference system Test system", 0), 0u)
            << error.what();
    }
    // The reftocoords text is run at load as well, so an error thrown at its top level ends the
    // load.
    EXPECT_THROW(load("S", R"(<calcmethod type="script" language="JScript"><reftocoords>throw new Error("no")</reftocoords></calcmethod>)"),
                 EGridloreException);
}

// --- Conversions ---------------------------------------------------------------

TEST_F(SpatialSystemTest, MtbDefinitionsTransformIntoTheirGraticuleAndFormatByCode) {
    const auto qqq = load("QQQ", R"(<calcmethod type="custom" name="MTBQQQ" refsys="0"/>)");
    const auto qyx = load("qyx", R"(<calcmethod type="custom" name="MTBQYX"/>)");
    // The fake returns the point unchanged. From the origin, (55.1 - 52.03) * 10 = 30.7 gives row
    // 30 + 9 = 39, and (9.07 - 5.8333) * 6 = 19.42 gives column 19 + 1 = 20. The remainders 0.7
    // down and 0.42 across are halved three times: lower left is 3, upper right 2, lower right 4.
    EXPECT_EQ(qqq->LatLongToRef("52.03", "9.07"), "3920324");
    // Here the remainder across is 0.3, so only the last halving differs: it falls into the left
    // half, 3 instead of 4.
    EXPECT_EQ(qqq->LatLongToRef("52.03", "9.05"), "3920323");
    // Same sheet and first quadrant, 39203, but the rest is split into 3 rows and 5 columns: 0.4 *
    // 3 = 1.2 gives row 2, 0.84 * 5 = 4.2 gives column 5. The lower-case code selects the format
    // just as well.
    EXPECT_EQ(qyx->LatLongToRef("52.03", "9.07"), "3920325");
    EXPECT_EQ(qqq->LatLongToRef("52.52", "13.4").substr(0, 4), "3446");
    EXPECT_EQ(qqq->LatLongToRef("50.94", "6.95").substr(0, 4), "5007");
    // West of the origin there is no column, so the hemisphere form replaces the sheet number.
    EXPECT_EQ(qqq->LatLongToRef("40.5", "-3.7"), "LTLN: 40.5N, 3.7W");

    ASSERT_EQ(library.calls.size(), 6u);
    const auto& call = library.calls[2];  // the first QYX call
    // The library takes x before y, so longitude comes first, the reverse of LatLongToRef.
    EXPECT_EQ(call.sourceX, 9.07);
    EXPECT_EQ(call.sourceY, 52.03);
    EXPECT_EQ(call.sourceCoordSys, 6u);
    EXPECT_EQ(call.sourceRefSys, 0u);
    EXPECT_EQ(call.targetCoordSys, 0u);
    EXPECT_EQ(call.targetRefSys, 17u);
    // The attribute refsys="0" replaced the default 17 that the QYX definition kept.
    EXPECT_EQ(library.calls[0].targetRefSys, 0u);
}

TEST_F(SpatialSystemTest, NumbersAreReadAndWrittenWithTheRegionalSeparators) {
    RegionalScope comma(',', ';');
    const auto qqq = load("QQQ", R"(<calcmethod type="custom" name="MTBQQQ" refsys="0"/>)");
    EXPECT_EQ(qqq->LatLongToRef("52,03", "9,07"), "3920324");
    EXPECT_EQ(qqq->LatLongToRef("40,5", "-3,7"), "LTLN: 40,5N; 3,7W");
    // A latitude or longitude of zero is labelled S or W, and the minus of "-0,0" is not printed.
    EXPECT_EQ(qqq->LatLongToRef("-0,0", "0"), "LTLN: 0S; 0W");
    // Only the regional separator is understood, and the whole text must be a number: a point
    // under a decimal comma fails, and so does a trailing letter.
    EXPECT_THROW(qqq->LatLongToRef("52.03", "9,07"), ConversionError);
    EXPECT_THROW(qqq->LatLongToRef("52,03", "9,07x"), ConversionError);
}

TEST_F(SpatialSystemTest, AnUnreadableNumberFailsTheCallAndNothingElseDoes) {
    const auto qqq = load("QQQ", R"(<calcmethod type="custom" name="MTBQQQ"/>)");
    EXPECT_THROW(qqq->LatLongToRef("52.03", ""), ConversionError);
    // The error is kept in LastError in addition to being thrown.
    EXPECT_EQ(qqq->LastError(), "'' is not a valid floating point value");
    // Both texts are read before the library is asked, so the valid latitude alone causes no call.
    EXPECT_TRUE(library.calls.empty());

    library.fail = true;
    library.errorText = "point outside the grid of the datum shift";
    // For LatLongToRef a refusal by the library is an ordinary outcome: it gives the hemisphere
    // form and keeps the library's text. TransformLatLong has no such substitute and throws.
    EXPECT_EQ(qqq->LatLongToRef("-52.5", "0"), "LTLN: 52.5S, 0W");
    EXPECT_EQ(qqq->LastError(), "point outside the grid of the datum shift");
    EXPECT_THROW(qqq->TransformLatLong(1, 2), EGridloreException);
}

// A point beyond the system is one record's loss; missing PROJ data would lose
// every record that needs a transformation, so it stops the caller instead.
TEST_F(SpatialSystemTest, MissingProjDataIsAnErrorNotTheHemisphereForm) {
    library.fail = true;
    // This number makes the difference: the same failure with number 0 gives the hemisphere form
    // in the test above.
    library.errorNumber = 9;
    library.errorText = "PROJ's own words";
    // Without a refsys attribute the system uses its default 17, the case in which the message
    // names the grid file and leaves out the library's own words.
    const auto qqq = load("QQQ", R"(<calcmethod type="custom" name="MTBQQQ"/>)");
    try {
        qqq->LatLongToRef("52.03", "9.07");
        FAIL() << "gave a reference";
    } catch (const GeodeticDataMissing& error) {
        EXPECT_STREQ(error.what(), "The transformation grid BETA2007.gsb is missing: install the package proj-data.");
    }
    // Without DHDN no grid is involved: the library's text says what PROJ lacks.
    const auto utm = load("UTM", R"(<calcmethod type="standard" coordsys="3" refsys="10"/>)");
    try {
        utm->LatLongToRef("52.03", "9.07");
        FAIL() << "gave a reference";
    } catch (const GeodeticDataMissing& error) {
        EXPECT_STREQ(error.what(),
                     "PROJ lacks the data for this transformation (PROJ's own words): install the package proj-data.");
        // No particular file is known in this case, so callers must expect an empty name.
        EXPECT_TRUE(error.file().empty());
    }
}

// A stopped script is the run's business (cancelled or stuck), not a record without a reference.
TEST_F(SpatialSystemTest, AnInterruptedScriptStopsTheConversion) {
    const auto script = load("S", R"(<calcmethod type="script" language="JScript">
        <coordstoref>function CoordsToRef(y, x) { while (true) {} }</coordstoref></calcmethod>)");
    // Asks for a stop at the first check. Without it the endless loop of the script would never
    // return.
    script->setInterruptCheck([] { return true; });
    // The interruption passes through LatLongToRef; other script errors end in a message and the
    // hemisphere form.
    EXPECT_THROW(script->LatLongToRef("52.5", "9"), ScriptInterrupted);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(SpatialSystemTest, TheBessCodeScalesTheLibrarysResult) {
    // The outer braces fill the optional, the inner ones the pair.
    library.fixedResult = {{2, 3}};
    const auto bess = load("bESS", R"(<calcmethod type="standard" coordsys="2"/>)");
    // The first value is multiplied by 60 and the second by 100: 2 becomes 120 and 3 becomes 300.
    // The code alone decides this, in any letter case; the definition below has the same settings
    // and is not scaled.
    EXPECT_EQ(bess->TransformLatLong(52, 9), (CoordPair{120, 300}));
    // Another latitude than before, so the point is converted anew and not answered from the kept
    // result.
    EXPECT_EQ(bess->LatLongToRef("51", "9"), "120.00, 300.00");
    const auto plain = load("GK", R"(<calcmethod type="standard" coordsys="2"/>)");
    EXPECT_EQ(plain->TransformLatLong(52, 9), (CoordPair{2, 3}));
}

TEST_F(SpatialSystemTest, ConsecutiveEqualPointsAskTheLibraryOnce) {
    const auto qqq = load("QQQ", R"(<calcmethod type="custom" name="MTBQQQ"/>)");
    qqq->LatLongToRef("52.03", "9.07");
    qqq->LatLongToRef("52.03", "9.07");
    EXPECT_EQ(library.calls.size(), 1u);
    // Only the last point is kept: 9.08 replaces 9.07, and going back to 9.07 needs a third call.
    qqq->LatLongToRef("52.03", "9.08");
    qqq->LatLongToRef("52.03", "9.07");
    EXPECT_EQ(library.calls.size(), 3u);
    EXPECT_EQ(qqq->LastInput(), (LatLongPair{52.03, 9.07}));
}

// A fresh definition's empty cache must not answer for the point (0, 0).
TEST_F(SpatialSystemTest, TheFirstRequestForLatitudeAndLongitudeZeroAsksTheLibrary) {
    // Any result other than (0, 0) would do; it tells a real answer from the zeros a new system
    // starts with.
    library.fixedResult = {{166021.44, 0}};
    const auto utm = load("UTM31", R"(<calcmethod type="standard" coordsys="3" refsys="10" stripno="31"/>)");
    EXPECT_EQ(utm->LatLongToRef("0", "0"), "166021.44, 0.00");
    EXPECT_EQ(library.calls.size(), 1u);
}

// Coordinate system 1000 is the library's one user system: each user definition
// must be the current one when it converts.
TEST_F(SpatialSystemTest, EachUserDefinitionConvertsWithItsOwnProjection) {
    // Builds a full user definition in which only param1 differs, so that the recorded projections
    // can be told apart.
    const auto user = [](const char* meridian) {
        return std::string("<calcmethod type=\"user\"><projnum>1</projnum><param1>") + meridian +
               "</param1><param2>0</param2><param3>1</param3><param4>0</param4><param5>0</param5>"
               "<param6>0</param6><param7>0</param7><param8>0</param8></calcmethod>";
    };
    const auto first = load("TM9", user("9"));
    const auto second = load("TM15", user("15"));
    // Loading already defines each projection, which leaves the second one current.
    ASSERT_EQ(library.userSystems.size(), 2u);

    // The second definition is current, so the first must be defined again before it converts: the
    // third entry.
    first->TransformLatLong(52, 9);
    ASSERT_EQ(library.userSystems.size(), 3u);
    EXPECT_EQ(library.userSystems.back().parameters[0], 9);
    // The latitude changes so that the kept point cannot answer; the call reaches the library and
    // still needs no new definition.
    first->TransformLatLong(53, 9);
    EXPECT_EQ(library.userSystems.size(), 3u) << "redefined although it was current";
    second->TransformLatLong(52, 15);
    ASSERT_EQ(library.userSystems.size(), 4u);
    EXPECT_EQ(library.userSystems.back().parameters[0], 15);
    EXPECT_EQ(library.calls.back().targetCoordSys, 1000u);
}

TEST_F(SpatialSystemTest, IfblAndPlainDefinitionsFormatTheLibrarysGridCoordinates) {
    // From the origin this point lies 147988 east and 108180 south. Steps of 32000 and 20000 give
    // column 4 and the sixth row, F; steps of 4000 within that give row 3 and column 5; two
    // halvings, both upper right, give 22.
    library.fixedResult = {{150000, 150000}};
    EXPECT_EQ(load("ifbl", R"(<calcmethod type="custom" name="IFBL"/>)")->LatLongToRef("50.5", "4.5"), "F43522");
    // A point exactly on the origin is not part of the grid and gets the hemisphere form.
    library.fixedResult = {{2012, 258180}};
    EXPECT_EQ(load("IFBL", R"(<calcmethod type="custom" name="IFBL"/>)")->LatLongToRef("50.5", "4.5"),
              "LTLN: 50.5N, 4.5E");
    library.fixedResult = {{3456789.12345, 5678901.5}};
    EXPECT_EQ(load("GK3", R"(<calcmethod type="standard" coordsys="2" refsys="17" stripno="3"/>)")
                  ->LatLongToRef("51.2", "9.1"),
              "3456789.12, 5678901.50");
    // The strip arrives only through coordtrans; the fake records 0 for calls of coordtrans3.
    EXPECT_EQ(library.calls.back().targetStrip, 3u);
}

TEST_F(SpatialSystemTest, AScriptGetsLatitudeLongitudeAndTheListSeparator) {
    RegionalScope comma(',', ';');
    // The XML parser turns the doubly escaped quotes into &quot; only, so the system has to decode
    // the script text once more before compiling it. The variable set by reftocoords at load stays
    // visible to CoordsToRef.
    const auto script = load("S", R"(<calcmethod type="script" language="JavaScript" refsys="0">
        <reftocoords>var greeting = &amp;quot;hello&amp;quot;;</reftocoords>
        <coordstoref>function CoordsToRef(y, x, sep) { return greeting + &amp;quot;:&amp;quot; + y + sep + x; }</coordstoref>
        </calcmethod>)");
    // The script receives numbers, which it prints with a point whatever the region; the separator
    // argument is the regional list separator.
    EXPECT_EQ(script->LatLongToRef("52,5", "9,25"), "hello:52.5;9.25");
    const auto number = load("N", R"(<calcmethod type="script" language="JScript">
        <coordstoref>function CoordsToRef(y, x) { return y / 4; }</coordstoref></calcmethod>)");
    // A numeric result is written with the regional decimal separator: 52.5 / 4 = 13.125 becomes
    // "13,125".
    EXPECT_EQ(number->LatLongToRef("52,5", "9"), "13,125");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(SpatialSystemTest, AFailingScriptShowsItsErrorAtEveryCallAndGivesTheHemisphereForm) {
    const auto script = load(definition("S", R"(<calcmethod type="script" language="JScript">
        <coordstoref>function CoordsToRef(y, x) { return missing(y); }</coordstoref></calcmethod>)",
                                        "Broken script"));
    EXPECT_EQ(script->LatLongToRef("52.5", "9"), "LTLN: 52.5N, 9E");
    // The same point again: a failed script call is repeated and reported anew, not answered from
    // the previous one.
    EXPECT_EQ(script->LatLongToRef("52.5", "9"), "LTLN: 52.5N, 9E");
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text,
              "An error of type \"ReferenceError: identifier 'missing' undefined\" occurred in the script "
              "defining the Broken script system.");
    EXPECT_EQ(ui.messages[0].icon, brindle::platform::MessageIcon::Error);
    EXPECT_FALSE(ui.messages[0].question);

    // A script definition without any function loads; the lack shows only when a conversion calls
    // CoordsToRef.
    const auto empty = load("E", R"(<calcmethod type="script" language="JScript"/>)");
    EXPECT_EQ(empty->LatLongToRef("-1", "-2"), "LTLN: 1S, 2W");
    EXPECT_EQ(ui.messages.back().text,
              "An error of type \"The function CoordsToRef is not defined.\" occurred in the script defining "
              "the Test system system.");
}

// Definitions are files anyone may drop into the add-in folder: their scripts get the language alone.
TEST_F(SpatialSystemTest, ScriptsSeeNoFileProcessOrNetworkAccess) {
    // typeof gives "undefined" for an undeclared name instead of throwing, so the seven names can
    // be tested without ending in the error path.
    const auto script = load("S", R"(<calcmethod type="script" language="JScript">
        <coordstoref>function CoordsToRef() {
            return [typeof require, typeof print, typeof alert, typeof process, typeof XMLHttpRequest,
                    typeof ActiveXObject, typeof WScript].join(" "); }</coordstoref></calcmethod>)");
    EXPECT_EQ(script->LatLongToRef("1", "2"),
              "undefined undefined undefined undefined undefined undefined undefined");
}
