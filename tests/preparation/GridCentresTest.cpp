// BuildGridCentres: one row per grid square the aggregation left, with its centre as text.
#include "PreparationFixture.h"

#include "platform/Regional.h"
#include "preparation/GridCentres.h"
#include "db/Statements.h"
#include "support/RegionalScope.h"
#include "spatial/GeodeticCalls.h"

namespace brindle::preparation::testing {
namespace {

// Returns the point it is given, its longitude negated when asked.
class EchoLibrary : public spatial::GeodeticCalls {
public:
    std::int32_t setlanguage(std::uint32_t) override { return 1; }
    std::uint16_t coordtrans(double x, double y, std::uint32_t, std::uint32_t, double& tx, double& ty,
                             std::uint32_t, std::uint32_t, std::uint32_t) override {
        tx = x;
        ty = y;
        return 1;
    }
    std::uint16_t coordtrans3(double x, double y, std::uint32_t, std::uint32_t, double& tx, double& ty,
                              std::uint32_t, std::uint32_t) override {
        // Only this call honours the flag, because the centres take their transformation from it.
        tx = negateLongitude ? -x : x;
        ty = y;
        return 1;
    }
    std::int32_t setusercoordsys1(const spatial::UserProjection&) override { return 1; }
    std::string geterrorcode() override { return {}; }
    bool negateLongitude = false;
};

// Gives BuildGridCentres its input table and a library that returns each point unmoved, so the
// expected centres can be worked out from the grid alone. The decimal point is fixed for the whole
// test, and a test may lay a comma over it for its own scope.
class GridCentresTest : public PreparationTest {
protected:
    GridCentresTest() {
        useGeodesy(library);
        // The squares of #output with their systems, as the aggregation scripts leave them.
        connection.execute("CREATE TEMP TABLE [#gridsystems] (grid VARCHAR(8) COLLATE DATABASE_DEFAULT, "
                           "outputsys VARCHAR(3) COLLATE DATABASE_DEFAULT, systems INTEGER)");
    }
    void square(const std::string& grid, const std::string& system) {
        connection.execute("INSERT INTO [#gridsystems] VALUES (?, ?, 1)", {grid, system});
    }
    std::vector<std::string> centres() {
        return rows("SELECT grid, outputsys, center_x, center_y FROM [#gridcenter] ORDER BY grid");
    }
    EchoLibrary library;
    brindle_test::RegionalScope point{'.', ','};
};

// Sheet 3920 starts at 9 degrees east and 52 north and measures 10 by 6 minutes. For 39203B5 the
// quadrant is the lower left one, 5 by 3 minutes; column 5 has its middle at 4.5 minutes, 9.075,
// and row B at 1.5 minutes, 52.025.
TEST_F(GridCentresTest, EachGridSquareGetsItsCentreInItsNotation) {
    square("3920", "QQQ");
    square("39203", "QQQ");
    square("3920323", "QQQ");
    square("39203B5", "QYX");
    square("39204", "QYX");
    BuildGridCentres(run());
    EXPECT_EQ(centres(), (std::vector<std::string>{
                             "3920|QQQ|9.08333333333333|52.05", "39203|QQQ|9.04166666666667|52.025",
                             "3920323|QQQ|9.05208333333333|52.03125", "39203B5|QYX|9.075|52.025",
                             "39204|QYX|9.125|52.025"}));
}

TEST_F(GridCentresTest, CentresAreStoredWithAPointUnderACommaLocale) {
    // This scope replaces the decimal point of the fixture until the test ends. The stored text
    // must not follow it.
    brindle_test::RegionalScope comma{',', ';'};
    square("3920323", "QQQ");
    BuildGridCentres(run());
    EXPECT_EQ(centres(), std::vector<std::string>{"3920323|QQQ|9.05208333333333|52.03125"});
}

// The positive centre, 9.08333333333333, just fills the sixteen characters. The minus sign makes
// it seventeen, and the last digit is cut off, not rounded.
TEST_F(GridCentresTest, ALongCentreTextIsCutToSixteenCharacters) {
    library.negateLongitude = true;
    square("3920", "QQQ");
    BuildGridCentres(run());
    EXPECT_EQ(centres(), std::vector<std::string>{"3920|QQQ|-9.0833333333333|52.05"});
    brindle_test::RegionalScope comma{',', ';'};
    EXPECT_EQ(centreText("-9,08333333333333"), "-9.0833333333333");
}

TEST_F(GridCentresTest, AGridThatIsNoSquareEndsTheStep) {
    square("39X0", "QQQ");
    EXPECT_THROW(BuildGridCentres(run()), platform::ConversionError);
    // The step ends with an exception, so the test runs the drop statement itself and checks that
    // nothing remains.
    connection.execute(run().sql().gridCentres.drop);
    EXPECT_FALSE(connection.tableExists("#gridcenter"));
}

TEST_F(GridCentresTest, TheShippedLibraryMovesTheCentreFromTheGraticuleOnlySlightly) {
    square("3920323", "QQQ");
    // This context points to the build's add-in folder and is made without the echo library, so
    // the centre passes through a real transformation.
    RunContext shipped({connection, reportKind, BRINDLE_ADDIN_DIR, registry}, options, feedback);
    BuildGridCentres(shipped);
    const auto centre = rows("SELECT center_x, center_y FROM [#gridcenter]");
    // The lines below read the first row, so a missing one has to end the test here.
    ASSERT_EQ(centre.size(), 1u);
    const auto bar = centre[0].find('|');
    const double x = std::stod(centre[0].substr(0, bar));
    const double y = std::stod(centre[0].substr(bar + 1));
    // DHDN and ETRS89 differ by some tens of metres here, well under a cell of 1/96 by 1/160 degree.
    EXPECT_NEAR(x, 9.0520833, 0.003);
    EXPECT_NEAR(y, 52.03125, 0.003);
    EXPECT_FALSE(x == 9.052083333333332 && y == 52.03125) << "no transformation happened";
}

}  // namespace
}  // namespace brindle::preparation::testing
