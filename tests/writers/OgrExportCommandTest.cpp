// `brindle export --format gpkg|geojson` end to end on the sample records
// database: each file read back with GDAL holds one feature per row of the
// CSV export of the same run, in the declared reference system, and its
// settings copy repeats it.
#include "OgrReaders.h"
#include "SampleExportFixture.h"
#include "support/IndependentReaders.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace brindle::writers::test {
namespace {

namespace fs = std::filesystem;
using brindle_test::shellQuote;

class OgrExportCommandTest : public SampleExportTest {
protected:
    static brindle_test::CommandResult exportWith(const std::string& arguments) {
        return run(kBrindle + " export --database " + shellQuote(database().string()) + " " + arguments);
    }
};

TEST_F(OgrExportCommandTest, EachGisFileHoldsAFeaturePerRowOfTheCsvExportOfTheSameRun) {
    struct Case {
        const char* format;
        const char* extension;
        const char* driver;
        const char* mode;
        const char* layer;
        const char* geometry;
        const char* reference;
    };
    const Case cases[] = {
        {"gpkg", "gpkg", "GPKG", "finest", "records", "Point", "EPSG:4326"},
        {"gpkg", "gpkg", "GPKG", "aggregated", "squares", "Polygon", "EPSG:4258"},
        {"geojson", "geojson", "GeoJSON", "finest", "records", "Point", "EPSG:4326"},
        // RFC 7946, as web maps read it: WGS 84 in both modes.
        {"geojson", "geojson", "GeoJSON", "aggregated", "squares", "Polygon", "EPSG:4326"},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.format) + "-" + c.mode;
        const fs::path csv = folder() / (name + ".csv");
        const fs::path gis = folder() / (name + "." + c.extension);
        const std::string common = std::string(" --mode ") + c.mode + " --grid MTBQ --overwrite --out ";
        const auto csvRun = exportWith("--format csv" + common + shellQuote(csv.string()));
        ASSERT_EQ(csvRun.status, 0) << csvRun.output;
        const auto gisRun = exportWith(std::string("--format ") + c.format + common + shellQuote(gis.string()));
        ASSERT_EQ(gisRun.status, 0) << gisRun.output;
        EXPECT_NE(gisRun.output.find(gis.string() + "\n" + gis.string() + ".settings.ini\n"), std::string::npos)
            << gisRun.output;

        const std::size_t rows = brindle_test::readCsv(csv, ',').size() - 1;
        ASSERT_GT(rows, 100u) << name;
        const std::string layer = std::string(c.driver) + "|" + c.layer + "|" + c.geometry + "|" + c.reference + "|" +
                                  std::to_string(rows);
        EXPECT_EQ(readOgr("layer", gis).front(), layer);
        if (std::string(c.format) == "gpkg") {
            const auto valid = validateGeoPackage(gis);
            EXPECT_EQ(valid.status, 0) << name << ": " << valid.output;
        } else {
            EXPECT_EQ(brindle_test::readBytes(gis).find("\"crs\""), std::string::npos) << name;
        }

        // The settings copy names the format by its item, which must keep its meaning.
        const fs::path again = folder() / ("again-" + name + "." + c.extension);
        const auto repeated = run(kBrindle + " export --database " + shellQuote((folder() / "records.db").string()) +
                                  " --settings " + shellQuote(gis.string() + ".settings.ini") + " --out " +
                                  shellQuote(again.string()));
        ASSERT_EQ(repeated.status, 0) << repeated.output;
        EXPECT_EQ(readOgr("layer", again).front(), layer);
    }
}

// Merged in a GIS, a grid's squares must leave no gap that is no square: a
// sheet beside quadrants, neighbours computed one by one, all meet in the same
// points.
TEST_F(OgrExportCommandTest, TheSquaresOfAGridTileWithoutGapsInEveryGisFile) {
    for (const char* grid : {"MTBQ", "MTBQQQ", "MTBQYX"})
        for (const char* format : {"gpkg", "geojson"}) {
            const std::string name = std::string("tiles-") + grid + "." + format;
            const fs::path gis = folder() / name;
            const auto made = exportWith(std::string("--format ") + format + " --mode aggregated --grid " + grid +
                                         " --non-german convert --overwrite --out " + shellQuote(gis.string()));
            ASSERT_EQ(made.status, 0) << made.output;
            const std::vector<std::string> tiling = readOgr("tiling", gis);
            ASSERT_EQ(tiling.size(), 4u) << name;
            EXPECT_EQ(tiling[0], "near misses 0") << name;
            EXPECT_EQ(tiling[3], "small holes 0") << name << ": " << tiling[1] << ", " << tiling[2];
        }
}

}  // namespace
}  // namespace brindle::writers::test
