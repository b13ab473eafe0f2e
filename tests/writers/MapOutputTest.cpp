// The distribution maps read back as a user's tools read them: each PNG's
// pixels where its world file and PROJ's cs2cs put a square's centre, GDAL's
// reference system and place of the picture, the PDF's pages and texts
// through poppler, the SVG as XML with a symbol per square.
#include "../geodll/Cs2cs.h"
#include "db/RecordsWriter.h"
#include "OgrReaders.h"
#include "WriterFixture.h"
#include "writers/MapFiles.h"
#include "writers/MapOutput.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace brindle::writers::test {
namespace {

using geodll::test::runCs2cs;
using preparation::OutputFormat;

struct Colour {
    int r, g, b;
};
// The legend's colours: the periods before 1950, 1950 to 1979, from 1980, no date.
constexpr Colour kBefore1950{230, 165, 50};
constexpr Colour kFrom1950{59, 139, 194};
constexpr Colour kFrom1980{192, 39, 45};
constexpr Colour kNoDate{140, 140, 140};
constexpr Colour kLand{255, 255, 255};

std::string text(const Colour& c) {
    return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
}

// Within 2 of each channel, or more for a line of about one pixel, which no
// pixel's centre lies wholly inside.
bool near(const std::string& pixel, const Colour& c, int tolerance = 2) {
    std::istringstream in(pixel);
    int r = -1, g = -1, b = -1;
    in >> r >> g >> b;
    return std::abs(r - c.r) <= tolerance && std::abs(g - c.g) <= tolerance && std::abs(b - c.b) <= tolerance;
}

int day(int year) { return db::dayNumber(year, 6, 1); }

// A square of the MTB grid by its own rule, apart from the program's: sheet
// row RR from the north (row 09's north edge at 55.1 N), column CC from the
// west (column 01's west edge at 5 50' E), 6' high and 10' wide; quadrants 1
// to 4 NW, NE, SW, SE.
struct Square {
    double south, west, height, width;
    std::array<double, 2> centre() const { return {south + height / 2, west + width / 2}; }  // latitude, longitude
};
Square squareOf(const std::string& reference) {
    const int row = std::stoi(reference.substr(0, 2));
    const int column = std::stoi(reference.substr(2, 2));
    Square s{55.1 - (row - 8) * 0.1, 35.0 / 6 + (column - 1) / 6.0, 0.1, 1 / 6.0};
    for (std::size_t i = 4; i < reference.size(); ++i) {
        const int quadrant = reference[i] - '0';
        s.height /= 2;
        s.width /= 2;
        if (quadrant <= 2) s.south += s.height;
        if (quadrant == 2 || quadrant == 4) s.west += s.width;
    }
    return s;
}

class MapOutputTest : public WriterTest {
protected:
    MapOutputTest() {
        options.mode = OutputMode::Aggregated;
        options.grid = preparation::GridSystemId::MTBQ;
        connection.execute(
            "CREATE TEMP TABLE [#output] (tlikey CHAR(16), grid VARCHAR(8) COLLATE DATABASE_DEFAULT, "
            "outputsys VARCHAR(3) COLLATE DATABASE_DEFAULT, status VARCHAR(1) COLLATE DATABASE_DEFAULT, "
            "rast_un VARCHAR(1) COLLATE DATABASE_DEFAULT, records INTEGER, first_day BIGINT, last_day BIGINT)");
    }

    void addTaxonWithRecord(const Taxon& taxon) {
        addTaxon(taxon);
        addInterim({.key = taxon.key});
    }
    void addSquare(const std::string& key, const std::string& grid, const db::Value& lastDay,
                   const std::string& status = "*") {
        connection.execute("INSERT INTO [#output] VALUES (?, ?, 'QQQ', ?, '', 1, ?, ?)",
                           {key, grid, status, lastDay, lastDay});
    }

    // The squares' centres in the map's metres, through cs2cs from DHDN.
    static std::vector<std::string> centresInMetres(const std::vector<std::string>& references, double offset = 0) {
        std::vector<geodll::test::Pair> points;
        for (const std::string& reference : references) points.push_back(squareOf(reference).centre());
        std::vector<std::string> metres;
        for (const auto& [east, north] : runCs2cs("EPSG:4314", "EPSG:25832", points)) {
            std::ostringstream at;
            at.precision(12);
            at << east + offset << "," << north;
            metres.push_back(at.str());
        }
        return metres;
    }

    std::vector<std::string> readMaps(const std::string& command, const fs::path& file,
                                      const std::vector<std::string>& arguments) const {
        std::string line = pythonWithGdal() + " " + BRINDLE_SOURCE_DIR + "/tests/writers/read_maps.py " + command +
                           " " + shellQuote(file.string());
        for (const std::string& argument : arguments) line += " " + shellQuote(argument);
        const CommandResult result = runCommand(line);
        EXPECT_EQ(result.status, 0) << result.output;
        return lines(result.output);
    }

    fs::path png(const std::string& stem) const { return folder.path() / (stem + ".png"); }
};

// Squares of each period and a non-native one (a ring) away from every border
// of the background, and a square without records.
TEST_F(MapOutputTest, APngShowsEachSquaresClassAtItsCentreWhereItsWorldFileAndProjPlaceIt) {
    addTaxonWithRecord({"NBNSYS0000000002", "Bellis perennis", "Gänseblümchen", "L.", db::Value()});
    addSquare("NBNSYS0000000002", "39221", day(1930));
    addSquare("NBNSYS0000000002", "40244", day(1965));
    addSquare("NBNSYS0000000002", "45303", day(2001));
    addSquare("NBNSYS0000000002", "50221", db::Value());
    addSquare("NBNSYS0000000002", "55304", day(2010), "E");
    options.format = OutputFormat::Png;
    ExportPngMaps(run());

    const std::string stem = "Bellis_perennis_NBNSYS0000000002";
    std::vector<std::string> points = centresInMetres({"39221", "40244", "45303", "50221", "55304", "43323"});
    // A ring is drawn around its centre, its line within the outer fifth of
    // the dot, whose radius is 0.42 of the quadrant's 5.6 km.
    constexpr int kAlongTheRadius = 6;
    for (int i = 0; i < kAlongTheRadius; ++i)
        points.push_back(centresInMetres({"55304"}, (0.72 + 0.05 * i) * 0.42 * 5600).front());
    const std::vector<std::string> read = readMaps("pixels", png(stem), points);
    ASSERT_EQ(read.size(), 7u + kAlongTheRadius);
    EXPECT_EQ(read[0], "EPSG:25832");
    const Colour expected[] = {kBefore1950, kFrom1950, kFrom1980, kNoDate, kLand, kLand};
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_TRUE(near(read[i + 1], expected[i])) << "point " << i << ": " << read[i + 1] << ", not "
                                                    << text(expected[i]);
    EXPECT_TRUE(std::any_of(read.begin() + 7, read.end(), [](const std::string& pixel) { return near(pixel, kFrom1980, 24); }))
        << "no pixel of the ring's colour along its radius: " << ::testing::PrintToString(read);
    // GDAL places the picture as the world file says.
    const std::vector<std::string> world = lines(readBytes(folder.path() / (stem + kWorldFileExtension)));
    ASSERT_EQ(world.size(), 6u);
    std::istringstream place(readMaps("place", png(stem), {}).at(0));
    double originX = 0, pixelX = 0, skewX = 0, originY = 0, skewY = 0, pixelY = 0;
    place >> originX >> pixelX >> skewX >> originY >> skewY >> pixelY;
    EXPECT_NEAR(pixelX, std::stod(world[0]), 1e-6);
    EXPECT_NEAR(pixelY, std::stod(world[3]), 1e-6);
    EXPECT_NEAR(originX + pixelX / 2, std::stod(world[4]), 1e-3);
    EXPECT_NEAR(originY + pixelY / 2, std::stod(world[5]), 1e-3);
}

// In finest mode a record's square has its own size: the sheet's dot lies
// under the quadrant's inside it, and both keep their colours.
TEST_F(MapOutputTest, FinerSquaresOfAFinestMapLieOverTheCoarserOnesAroundThem) {
    options.mode = OutputMode::Finest;
    options.format = OutputFormat::Png;
    addTaxon({"NBNSYS0000000002", "Bellis perennis", "Gänseblümchen", "L.", db::Value()});
    addInterim({.key = "NBNSYS0000000002", .mtbq = "4530"});
    addInterim({.key = "NBNSYS0000000002", .mtbq = "45304"});
    connection.execute("UPDATE [#interim] SET date_to = CASE MTBQ WHEN '4530' THEN ? ELSE ? END", {day(1940), day(1999)});
    ExportPngMaps(run());

    // The sheet's dot reaches well beyond its quadrant's, which sits in one of its corners.
    const std::vector<std::string> points = centresInMetres({"45304", "45301"});
    const std::vector<std::string> read = readMaps("pixels", png("Bellis_perennis_NBNSYS0000000002"), points);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_TRUE(near(read[1], kFrom1980)) << read[1];
    EXPECT_TRUE(near(read[2], kBefore1950)) << read[2];
}

// Two taxa with squares and one without: a front page and a page for each
// with squares, every name in the text with its umlauts, and a warning
// naming the one without.
TEST_F(MapOutputTest, APdfHasAFrontPageAndAPageForEachTaxonWithSquaresEveryNameInIt) {
    addTaxonWithRecord({"NBNSYS0000000002", "Bellis perennis", "Gänseblümchen", "L.", db::Value()});
    addTaxonWithRecord({"NBNSYS0000000003", "Juncus acutiflorus", "Spitzblütige Binse", "Ehrh. ex Hoffm.", db::Value()});
    addTaxonWithRecord({"NBNSYS0000000004", "Poa annua", "Einjähriges Rispengras", "L.", db::Value()});
    addSquare("NBNSYS0000000002", "39221", day(1930));
    addSquare("NBNSYS0000000003", "40244", day(1990), "K");
    options.format = OutputFormat::Pdf;
    options.outputFile = (folder.path() / "atlas.pdf").string();
    ExportPdfMaps(run());

    const CommandResult info = runCommand("pdfinfo " + shellQuote(options.outputFile));
    ASSERT_EQ(info.status, 0) << info.output;
    EXPECT_NE(info.output.find("Pages:           3\n"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos) << info.output;
    const CommandResult text = runCommand("pdftotext -enc UTF-8 " + shellQuote(options.outputFile) + " -");
    ASSERT_EQ(text.status, 0) << text.output;
    for (const char* name : {"Bellis perennis", "Gänseblümchen", "Juncus acutiflorus", "Spitzblütige Binse",
                             "Ehrh. ex Hoffm."})
        EXPECT_NE(text.output.find(name), std::string::npos) << name;
    EXPECT_EQ(text.output.find("Einjähriges Rispengras"), std::string::npos);
    ASSERT_EQ(feedback.runWarnings().size(), 1u);
    EXPECT_NE(feedback.runWarnings()[0].find("Poa annua"), std::string::npos) << feedback.runWarnings()[0];
}

TEST_F(MapOutputTest, EachSvgIsXmlWithASymbolPerSquareBesidesTheLegendsOwn) {
    addTaxonWithRecord({"NBNSYS0000000002", "Bellis perennis", "Gänseblümchen", "L.", db::Value()});
    addSquare("NBNSYS0000000002", "39221", day(1930));
    addSquare("NBNSYS0000000002", "39222", day(1930));
    addSquare("NBNSYS0000000002", "40244", day(1965));
    addSquare("NBNSYS0000000002", "45303", day(2001), "S");
    addSquare("NBNSYS0000000002", "50221", db::Value());
    options.format = OutputFormat::Svg;
    ExportSvgMaps(run());

    const fs::path svg = folder.path() / "Bellis_perennis_NBNSYS0000000002.svg";
    const auto colour = [](const Colour& c) {
        return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
    };
    const std::vector<std::string> count =
        readMaps("symbols", svg, {colour(kBefore1950), colour(kFrom1950), colour(kFrom1980), colour(kNoDate)});
    // Five squares, and the legend's four coloured dots.
    EXPECT_EQ(count, std::vector<std::string>{"9"});
}

// Keys that become one file name still give a map each.
TEST_F(MapOutputTest, TaxaWhoseNamesMeetInOneFileNameEachGetTheirMap) {
    addTaxonWithRecord({"NBNSYS00000/0002", "Bellis perennis", db::Value(), db::Value(), db::Value()});
    addTaxonWithRecord({"NBNSYS00000_0002", "Bellis perennis", db::Value(), db::Value(), db::Value()});
    addSquare("NBNSYS00000/0002", "39221", day(1930));
    addSquare("NBNSYS00000_0002", "40244", day(1930));
    options.format = OutputFormat::Svg;
    preparation::RunContext& context = run();
    ExportSvgMaps(context);
    ASSERT_EQ(context.publishedFiles().size(), 2u);
    EXPECT_NE(context.publishedFiles()[0], context.publishedFiles()[1]);
    for (const fs::path& file : context.publishedFiles()) EXPECT_TRUE(fs::exists(file)) << file;
}

TEST(MapFileStem, IsTheNameInSafeLettersThenTheKey) {
    struct Case {
        const char* name;
        const char* key;
        const char* stem;
    };
    const std::string longName(300, 'a');
    for (const Case& c : {Case{"Bellis perennis", "NBNSYS0000000002", "Bellis_perennis_NBNSYS0000000002"},
                          Case{"× Festulolium loliaceum", "K1", "x_Festulolium_loliaceum_K1"},
                          Case{"Rubus sect. Corylifolii", "K2", "Rubus_sect_Corylifolii_K2"},
                          Case{"../Gänse/blümchen", "K3", "Gaense_bluemchen_K3"},
                          Case{"", "K4", "K4"},
                          Case{"Poa", "../x", "Poa_x"}}) {
        EXPECT_EQ(mapFileStem(c.name, c.key), c.stem) << c.name;
    }
    EXPECT_EQ(mapFileStem(longName, "K5"), std::string(120, 'a') + "_K5");
}

}  // namespace
}  // namespace brindle::writers::test
