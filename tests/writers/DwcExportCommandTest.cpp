// `brindle export --format dwca` end to end on the sample records database:
// each archive read back with Python's zipfile, xml.etree and csv modules
// follows the Darwin Core text guide, and holds the squares of the CSV and
// GeoPackage exports of the same run (centres, years, names, outlines) or
// the records of the finest CSV with their samples' dates.
#include "OgrReaders.h"
#include "SampleExportFixture.h"
#include "support/GeodDistance.h"
#include "support/IndependentReaders.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace brindle::writers::test {
namespace {

namespace fs = std::filesystem;
using brindle_test::shellQuote;

const std::string kReader = std::string(BRINDLE_SOURCE_DIR) + "/tests/writers/read_dwca.py";

std::vector<std::string> split(const std::string& line, char separator = '|') {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, separator)) parts.push_back(part);
    if (!line.empty() && line.back() == separator) parts.emplace_back();
    return parts;
}

// A space goes before each quoted word, so the result can follow a command directly; without words
// it is empty.
std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += " " + shellQuote(word);
    return text;
}

// The points of "POLYGON ((x y, x y, ...))".
std::vector<Point> pointsOfWkt(const std::string& wkt) {
    const std::string prefix = "POLYGON ((";
    EXPECT_EQ(wkt.rfind(prefix, 0), 0u) << wkt;
    EXPECT_EQ(wkt.substr(wkt.size() - 2), "))") << wkt;
    // The expectations above do not stop the function. For a text shorter than 12 characters, the
    // prefix's 10 and the two closing brackets, the length computed below would wrap round, so it
    // returns no points instead.
    if (wkt.size() < prefix.size() + 2) return {};
    return pointsOf(wkt.substr(prefix.size(), wkt.size() - prefix.size() - 2));
}

// The corners of a ring: where it turns by more than 45 degrees.
std::vector<Point> cornersOf(std::vector<Point> ring) {
    // It repeats the first point. Left in, it would make an edge of no length, whose direction
    // atan2 cannot give. The ring is a copy, so the caller's points stay as they were, and it must
    // not be empty.
    ring.pop_back();  // the closing point
    std::vector<Point> corners;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Adding n before taking 1 keeps the unsigned index from wrapping at the first point: with
        // n = 4 and i = 0 it gives 3, the last one.
        const Point& before = ring[(i + n - 1) % n];
        const Point& at = ring[i];
        const Point& after = ring[(i + 1) % n];
        const double in = std::atan2(at.second - before.second, at.first - before.first);
        const double out = std::atan2(after.second - at.second, after.first - at.first);
        double turn = std::abs(out - in);
        // Directions lie between -pi and pi, so a small turn across that border looks large: from
        // 170 to -170 degrees differs by 340, which becomes the true 20.
        if (turn > M_PI) turn = 2 * M_PI - turn;
        // Points along a gently curved or straight edge turn less and drop out. The corners keep
        // the ring's order, so in a four-sided outline 0 and 2 lie opposite each other, as do 1
        // and 3.
        if (turn > M_PI / 4) corners.push_back(at);
    }
    return corners;
}

// PROJ's geod: the distance in metres between two ETRS89 points on GRS80.
double geodMetres(const Point& from, const Point& to) {
    return brindle_test::geodMetres(from.first, from.second, to.first, to.second);
}

// The helpers check exit statuses with EXPECT, so a failed command is reported but the test goes
// on. Tests therefore assert the number of rows before they index into them.
class DwcExportCommandTest : public SampleExportTest {
protected:
    // The export into the scratch folder under name, which it returns.
    static fs::path exported(const std::string& name, const std::string& arguments) {
        const fs::path out = folder() / name;
        // The arguments go in unquoted, so that one string can carry several options. A value that
        // the shell might change must bring its own quotes, as the --region of a later test does.
        const auto done = run(kBrindle + " export --addin-path " BRINDLE_ADDIN_DIR " --database " +
                              shellQuote(database().string()) + " " + arguments + " --overwrite --out " +
                              shellQuote(out.string()));
        EXPECT_EQ(done.status, 0) << done.output;
        return out;
    }
    // Returns the script's output line by line. For "rows" and "csv" a line is one record, its
    // values in the order the names were asked for and separated by "|", ready for split().
    static std::vector<std::string> reader(const std::string& command, const fs::path& file,
                                           const std::vector<std::string>& arguments = {}) {
        const auto result = brindle_test::runCommand("python3 " + kReader + " " + command + " " +
                                                     shellQuote(file.string()) + joined(arguments));
        EXPECT_EQ(result.status, 0) << result.output;
        return brindle_test::lines(result.output);
    }
};

TEST_F(DwcExportCommandTest, EachArchiveFollowsTheDarwinCoreTextGuideInBothModesAndEveryGrid) {
    for (const char* mode : {"finest", "aggregated"})
        for (const char* grid : {"MTB", "MTBQ", "MTBQQ", "MTBQQQ", "MTBQYX"}) {
            const std::string name = std::string("guide-") + mode + "-" + grid + ".zip";
            SCOPED_TRACE(name);
            const fs::path archive = exported(name, std::string("--format dwca --non-german convert --mode ") + mode +
                                                        " --grid " + grid);
            EXPECT_EQ(reader("check", archive), std::vector<std::string>{"ok"});
            // A second opinion on the zip container, from a tool that shares no code with Python's
            // zipfile.
            const auto tested = brindle_test::runCommand("unzip -tq " + shellQuote(archive.string()));
            EXPECT_EQ(tested.status, 0) << tested.output;

            // Fixed names in a fixed order, deflated, all of one time: the run's.
            const std::vector<std::string> entries = reader("entries", archive);
            ASSERT_EQ(entries.size(), 3u);
            // The time is taken from the first entry and demanded of the other two, so the test
            // needs no knowledge of when the run took place.
            const std::string time = split(entries[0])[2];
            EXPECT_EQ(entries, (std::vector<std::string>{"meta.xml|deflate|" + time, "eml.xml|deflate|" + time,
                                                         "occurrence.txt|deflate|" + time}));
            // An archive with a header but hardly any records could pass the checks above.
            EXPECT_GT(reader("rows", archive, {"occurrenceID"}).size(), 100u);
        }
}

// The settings copy names the archive by its row after the SVG maps, which must keep its meaning.
TEST_F(DwcExportCommandTest, TheSettingsCopyRepeatsTheArchive) {
    const fs::path archive = exported("repeated.zip", "--format dwca --mode aggregated --grid MTBQQ");
    const fs::path copy = archive.string() + ".settings.ini";
    // The line ending belongs to the text searched for, so a longer number that begins with 8 does
    // not match.
    EXPECT_NE(brindle_test::readBytes(copy).find("rgOutputFileFormat=8\r\n"), std::string::npos);
    const fs::path again = fs::path(archive).replace_filename("repeated-again.zip");
    // No format, mode or grid is given here: they can come only from the settings copy, which is
    // what the comparison below tests.
    const auto repeated = run(kBrindle + " export --addin-path " BRINDLE_ADDIN_DIR " --database " +
                              shellQuote(database().string()) + " --settings " + shellQuote(copy.string()) +
                              " --out " + shellQuote(again.string()));
    ASSERT_EQ(repeated.status, 0) << repeated.output;
    // Only these two entries are compared; eml.xml may differ between the runs.
    for (const char* entry : {"meta.xml", "occurrence.txt"})
        EXPECT_EQ(reader("entry", again, {entry}), reader("entry", archive, {entry})) << entry;
}

TEST_F(DwcExportCommandTest, AValueWithATabOrALineBreakKeepsItsLineWhole) {
    // A German name with a tab and a line break, as a host's free text may hold them.
    const fs::path copy = fs::path(database()).replace_filename("tabs.db");
    // The change is made to a copy, so the other tests still see the sample database as it was. It
    // is also why the export below is spelled out: exported() always reads database().
    fs::copy_file(database(), copy, fs::copy_options::overwrite_existing);
    const auto changed = brindle_test::runCommand("sqlite3 " + shellQuote(copy.string()) +
                                                  " \"UPDATE Index_Taxon_Name SET Common_Name = 'Gänse' || char(9) || "
                                                  "'blüm' || char(13, 10) || 'chen' WHERE Common_Name = 'Gänseblümchen'\"");
    ASSERT_EQ(changed.status, 0) << changed.output;
    const fs::path out = fs::path(copy).replace_filename("tabs.zip");
    const auto done = run(kBrindle + " export --addin-path " BRINDLE_ADDIN_DIR " --database " + shellQuote(copy.string()) +
                          " --format dwca --mode aggregated --grid MTBQ --overwrite --out " + shellQuote(out.string()));
    ASSERT_EQ(done.status, 0) << done.output;
    EXPECT_EQ(reader("check", out), std::vector<std::string>{"ok"});
    const std::vector<std::string> names = reader("rows", out, {"vernacularName"});
    // Each control character becomes one space: one for the tab, two for the carriage return and
    // line feed. This also proves that the UPDATE found its row, since sqlite3 succeeds even when
    // nothing matches.
    EXPECT_NE(std::find(names.begin(), names.end(), "Gänse blüm  chen"), names.end());
}

TEST_F(DwcExportCommandTest, TheAggregatedOccurrencesAreTheSquaresOfTheCsvAndTheGeoPackageOfTheSameRun) {
    // One set of options for the three exports, because their rows are compared by position: the
    // same squares must come in the same order. The name hides the fixture's run() only within
    // this test.
    const std::string run = "--mode aggregated --grid MTBQ --non-german convert";
    const fs::path csv = exported("squares.csv", "--format csv " + run);
    const fs::path gpkg = exported("squares.gpkg", "--format gpkg " + run);
    const fs::path archive = exported("squares.zip", "--format dwca " + run);

    const std::vector<std::string> occurrences =
        reader("rows", archive, {"occurrenceID", "taxonID", "verbatimCoordinates", "decimalLongitude",
                                 "decimalLatitude", "scientificName", "vernacularName", "scientificNameAuthorship",
                                 "eventDate", "dynamicProperties", "establishmentMeans", "geodeticDatum",
                                 "countryCode", "occurrenceStatus"});
    const std::vector<std::string> rows = reader(
        "csv", csv, {",", "cp1252", "TLI_KEY", "MTBQ", "CENTER_X", "CENTER_Y", "TAXNAME", "TAXNAME_D", "AUTOR", "STATUS"});
    const std::vector<std::string> features = readOgr("features", gpkg);
    ASSERT_GT(rows.size(), 100u);
    // Equal lengths are asserted, not just expected, because the loop uses one index for all three
    // lists.
    ASSERT_EQ(occurrences.size(), rows.size());
    ASSERT_EQ(features.size(), rows.size());
    // The GeoPackage's fields: ..., RECORDS, FIRST_YEAR, LAST_YEAR at the end.
    std::set<std::string> ids;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i]);
        const auto dwc = split(occurrences[i]);
        const auto row = split(rows[i]);
        const auto gis = jsonValues(features[i]);
        ASSERT_EQ(dwc.size(), 14u);
        ASSERT_EQ(row.size(), 8u);
        const std::string& square = row[1];
        EXPECT_EQ(dwc[0], "urn:brindle:" + row[0] + ":" + square);
        EXPECT_EQ(dwc[1], row[0]);
        // The quadrant digits are set off from the sheet number: "39221" becomes "3922/1", while a
        // bare sheet "3922" stays as it is.
        EXPECT_EQ(dwc[2], square.size() > 4 ? square.substr(0, 4) + "/" + square.substr(4) : square);
        // Coordinates are compared as text, so both formats must write the same digits.
        EXPECT_EQ(dwc[3], row[2]);
        EXPECT_EQ(dwc[4], row[3]);
        EXPECT_EQ(dwc[5], row[4]);
        EXPECT_EQ(dwc[6], row[5]);
        EXPECT_EQ(dwc[7], row[6]);
        const std::string& first = gis[gis.size() - 2];
        const std::string& last = gis[gis.size() - 1];
        // No year gives an empty date, equal years give one, and different years an interval such
        // as "1950/1980".
        EXPECT_EQ(dwc[8], first == "null" ? "" : first == last ? first : first + "/" + last);
        EXPECT_EQ(dwc[9], "{\"recordCount\":" + gis[gis.size() - 3] + "}");
        // Only "I" and "*" have an expected value here; a square with another status passes
        // whatever its term holds.
        if (row[7] == "I") {
            EXPECT_EQ(dwc[10], "native");
        } else if (row[7] == "*") {
            EXPECT_EQ(dwc[10], "");
        }
        EXPECT_EQ(dwc[11], "EPSG:4258");
        EXPECT_EQ(dwc[12], "DE");
        EXPECT_EQ(dwc[13], "present");
        ids.insert(dwc[0]);
    }
    EXPECT_EQ(ids.size(), rows.size()) << "every occurrenceID once";
}

TEST_F(DwcExportCommandTest, EachFootprintIsTheGeoPackagesPolygonOfItsSquare) {
    for (const char* grid : {"MTBQ", "MTBQYX"}) {
        SCOPED_TRACE(grid);
        const std::string run = std::string("--mode aggregated --non-german convert --grid ") + grid;
        const fs::path gpkg = exported(std::string("outline-") + grid + ".gpkg", "--format gpkg " + run);
        const fs::path archive = exported(std::string("outline-") + grid + ".zip", "--format dwca " + run);
        // Polygons and footprints carry no key in these lists, so they are matched by position and
        // both exports must keep one order.
        const std::vector<std::string> polygons = readOgr("geometry", gpkg);
        const std::vector<std::string> footprints = reader("rows", archive, {"footprintWKT", "footprintSRS"});
        ASSERT_EQ(footprints.size(), polygons.size());
        ASSERT_GT(polygons.size(), 100u);
        for (std::size_t i = 0; i < polygons.size(); ++i) {
            const auto values = split(footprints[i]);
            ASSERT_EQ(values.size(), 2u);
            EXPECT_EQ(values[1], "EPSG:4258");
            // Every number the same double, not merely near.
            ASSERT_EQ(pointsOfWkt(values[0]), pointsOf(polygons[i])) << i;
        }
    }
}

TEST_F(DwcExportCommandTest, TheUncertaintyOfASheetAQuadrantAndAMinuteFieldIsHalfItsDiagonalByGeod) {
    struct Case {
        const char* grid;
        const char* level;
        long atLeast;  // metres: the squares' sizes in Germany
        long atMost;
    };
    const Case cases[] = {
        {"MTB", "MTB sheet (TK25)", 7500, 8100},
        {"MTBQ", "MTB quadrant (TK25)", 3700, 4100},
        {"MTBQYX", "MTB minute field (TK25)", 1000, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        const fs::path archive = exported(std::string("uncertainty-") + c.grid + ".zip",
                                          std::string("--format dwca --mode aggregated --grid ") + c.grid);
        std::size_t checked = 0;
        for (const std::string& line :
             reader("rows", archive, {"verbatimCoordinateSystem", "coordinateUncertaintyInMeters", "footprintWKT"})) {
            const auto values = split(line);
            ASSERT_EQ(values.size(), 3u);
            // Rows can be of another level than the grid asked for and are passed over, and five
            // of the right level are enough. The count after the loop fails if fewer were found.
            if (values[0] != c.level || checked == 5) continue;
            const std::vector<Point> corners = cornersOf(pointsOfWkt(values[2]));
            ASSERT_EQ(corners.size(), 4u) << values[2];
            // The diagonals of a square on the ellipsoid need not be equal, and half of the longer
            // one is what counts.
            const double diagonal = std::max(geodMetres(corners[0], corners[2]), geodMetres(corners[1], corners[3]));
            const long metres = std::stol(values[1]);
            // Rounded up to whole metres: a diagonal of 15001.2 m has a half of 7500.6 m and gives
            // 7501.
            EXPECT_EQ(metres, static_cast<long>(std::ceil(diagonal / 2))) << values[2];
            // The expected value above is computed from the archive's own footprint, so a
            // footprint of the wrong size would agree with itself. These fixed limits catch that.
            EXPECT_GE(metres, c.atLeast);
            EXPECT_LE(metres, c.atMost);
            ++checked;
        }
        EXPECT_EQ(checked, 5u) << "squares of the grid's own level";
    }
}

TEST_F(DwcExportCommandTest, AnOccurrenceIdIsTheSameInEveryRunThatHasItsSquare) {
    const std::string run = "--format dwca --mode aggregated --grid MTBQQ --non-german convert";
    // Whole lines are compared below, so a square must keep its date, record count and outline as
    // well as its id.
    const std::vector<std::string> terms{"occurrenceID", "eventDate", "dynamicProperties", "footprintWKT"};
    const std::vector<std::string> whole = reader("rows", exported("ids-whole.zip", run), terms);
    const std::vector<std::string> again = reader("rows", exported("ids-again.zip", run), terms);
    EXPECT_EQ(again, whole);
    // A region's run has its squares under the same ids.
    const std::set<std::string> all(whole.begin(), whole.end());
    const std::vector<std::string> region =
        reader("rows", exported("ids-region.zip", run + " --region \"3500-4456\""), terms);
    // The region must hold a real part of the squares; an empty result or an ignored option would
    // make the loop below prove nothing.
    ASSERT_GT(region.size(), 10u);
    ASSERT_LT(region.size(), whole.size());
    for (const std::string& line : region) EXPECT_TRUE(all.count(line)) << line;
}

TEST_F(DwcExportCommandTest, EachFinestOccurrenceIsARecordOfTheFinestCsvWithItsSamplesDate) {
    const std::string run = "--mode finest --grid MTBQ";
    const fs::path csv = exported("records.csv", "--format csv " + run);
    const fs::path archive = exported("records.zip", "--format dwca " + run);
    const std::vector<std::string> occurrences =
        reader("rows", archive, {"occurrenceID", "taxonID", "decimalLatitude", "decimalLongitude",
                                 "verbatimCoordinates", "verbatimCoordinateSystem", "scientificName", "eventID",
                                 "eventDate", "geodeticDatum"});
    const std::vector<std::string> rows =
        reader("csv", csv, {",", "cp1252", "TLI_KEY", "LAT", "LONG", "MTBQ", "QUTPUTSYS", "SPATREF", "SPATREFSYS", "TAXNAME"});
    ASSERT_EQ(occurrences.size(), rows.size());
    ASSERT_GT(rows.size(), 1000u);

    // The host's own record of each occurrence: its sample and vague date, by sqlite3.
    const auto host = brindle_test::runCommand(
        "sqlite3 -separator '|' " + shellQuote(database().string()) +
        " \"SELECT o.Taxon_Occurrence_Key, s.Sample_Key, s.Vague_Date_Type, date(s.Vague_Date_Start + 2415018.5), "
        "date(s.Vague_Date_End + 2415018.5) FROM Taxon_Occurrence o JOIN Sample s ON s.Sample_Key = o.Sample_Key\"");
    ASSERT_EQ(host.status, 0) << host.output;
    // By occurrence key, each row in the query's order: occurrence, sample, date type, start, end.
    // The query adds 2415018.5 to turn days counted from 30 December 1899 into the Julian days of
    // SQLite's date(): 36526 becomes 2451544.5, which is 2000-01-01.
    std::map<std::string, std::vector<std::string>> samples;
    for (const std::string& line : brindle_test::lines(host.output)) {
        auto values = split(line);
        const std::string key = values[0];
        samples[key] = std::move(values);
    }
    std::map<std::string, int> types;
    std::set<std::string> ids;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(occurrences[i]);
        const auto dwc = split(occurrences[i]);
        const auto row = split(rows[i]);
        ASSERT_EQ(dwc.size(), 10u);
        EXPECT_EQ(dwc[1], row[0]);
        EXPECT_EQ(dwc[2], row[1]);
        EXPECT_EQ(dwc[3], row[2]);
        // A record with a square in the CSV shows that square; one without shows the CSV's own
        // spatial reference and its system.
        if (!row[3].empty()) {
            EXPECT_EQ(dwc[4], row[3].size() > 4 ? row[3].substr(0, 4) + "/" + row[3].substr(4) : row[3]);
            EXPECT_EQ(dwc[5].rfind("MTB ", 0), 0u);
        } else {
            EXPECT_EQ(dwc[4], row[5]);
            EXPECT_EQ(dwc[5], row[6]);
        }
        EXPECT_EQ(dwc[6], row[7]);
        EXPECT_EQ(dwc[9], "EPSG:4326");
        // Asserted, because at() on the next line would throw for an unknown key.
        ASSERT_TRUE(samples.count(dwc[0])) << "the occurrence key of a record of the host";
        const auto& sample = samples.at(dwc[0]);
        EXPECT_EQ(dwc[7], sample[1]);
        const std::string& type = sample[2];
        // Counted so that the end of the test can show that each of the three branches below ran;
        // other date types have no expectation.
        ++types[type];
        if (type == "D") {
            EXPECT_EQ(dwc[8], sample[3]);
        } else if (type == "Y") {
            EXPECT_EQ(dwc[8], sample[3].substr(0, 4));
        } else if (type == "O") {
            // A month's dates as the sample gives them: the whole month, or from the first to the 28th.
            const bool wholeMonth = dwc[8] == sample[3].substr(0, 7);
            // A sample from 2001-05-01 to 2001-05-28 may appear as "2001-05" or as
            // "2001-05-01/2001-05-28"; either form passes.
            const bool daySpan = dwc[8] == sample[3] + "/" + sample[4];
            EXPECT_TRUE(wholeMonth || daySpan);
        }
        ids.insert(dwc[0]);
    }
    // The set drops duplicates, so equal sizes mean that no occurrenceID came twice.
    EXPECT_EQ(ids.size(), rows.size());
    EXPECT_GT(types["D"], 0);
    EXPECT_GT(types["Y"], 0);
    EXPECT_GT(types["O"], 0);
}

}  // namespace
}  // namespace brindle::writers::test
