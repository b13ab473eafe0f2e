// The GIS outputs (GeoPackage, GeoJSON) in both modes, read back with GDAL:
// geometry type, declared reference system, fields and values against the CSV
// output of the same run, the squares' outlines against PROJ's cs2cs, the
// counts and years of a real preparation, Cancel, and failures that leave no
// file behind.
#include "writers/OgrOutput.h"

#include "OgrReaders.h"
#include "WriterFixture.h"
#include "db/RecordsWriter.h"
#include "geodll/Cs2cs.h"
#include "platform/Regional.h"
#include "preparation/GridSystem.h"
#include "preparation/InterimTable.h"
#include "preparation/Synonyms.h"
#include "writers/CsvOutput.h"
#include "writers/OgrFile.h"
#include "writers/OutputFormats.h"

#include <cmath>
#include <numeric>

namespace brindle::writers {
// Test names and failures show a format by its driver.
void PrintTo(const OgrFormat& format, std::ostream* os) { *os << format.driver; }
}  // namespace brindle::writers

namespace brindle::writers::test {
namespace {

using preparation::OutputFormat;

// One row of #output with what the processing scripts count for it.
struct CountedRow {
    std::string key;
    std::string grid;
    std::string outputsys = "QQQ";
    std::string status = "*";
    std::string rastUn = "";
    int records = 1;
    db::Value firstDay{};  // NULL: none of its records has a date
    db::Value lastDay{};
};

const std::vector<std::string> kFinestFields{
    "TLI_KEY:String", "TAXNAME:String", "TAXNAME_D:String", "AUTOR:String",   "MTBQ:String",
    "QUTPUTSYS:String", "STATUS:String", "RAST_UN:String", "FE_U:String",     "FE_H:String",
    "USR:String",     "LAT:Real",       "LONG:Real",       "SPATREF:String", "SPATREFSYS:String",
    "SAMPLE_DATE:Date"};
const std::vector<std::string> kAggregatedFields{
    "TLI_KEY:String", "TAXNAME:String",   "TAXNAME_D:String", "AUTOR:String",       "MTBQ:String",
    "QUTPUTSYS:String", "STATUS:String",  "RAST_UN:String",   "CENTER_X:Real",      "CENTER_Y:Real",
    "RECORDS:Integer", "FIRST_YEAR:Integer", "LAST_YEAR:Integer"};
constexpr std::size_t kCentreX = 8;
constexpr std::size_t kCentreY = 9;

int day(int year, int month, int dayOfMonth) { return db::dayNumber(year, month, dayOfMonth); }

class OgrOutputTest : public WriterTest, public ::testing::WithParamInterface<OgrFormat> {
protected:
    const OgrFormat& format() const { return GetParam(); }
    bool geoPackage() const { return format().format == OutputFormat::GeoPackage; }
    fs::path file() const {
        return folder.path() / ("Brindle." + std::string(outputFormat(format().format).extension));
    }
    fs::path csvFile() const { return folder.path() / "Brindle.csv"; }

    // A German name with umlauts; none; one that repeats the Latin name.
    void addTaxa() {
        addTaxon({"NBNSYS0000000002", "Bellis perennis", "Gänseblümchen", "L.", db::Value()});
        addTaxon({"NBNSYS0000000003", "Urtica dioica", db::Value(), db::Value(), db::Value()});
        addTaxon({"NBNSYS0000000004", "Poa annua", "Poa annua", "L.", db::Value()});
    }
    void setDateStart(const std::string& taxonKey, const db::Value& dayNumber) {
        connection.execute("UPDATE [#interim] SET date_from = ? WHERE Taxon_List_Item_Key = ?", {dayNumber, taxonKey});
    }
    // #output with the columns the processing scripts give it for the GIS writers.
    void addCounted(const CountedRow& r) {
        connection.execute(
            "CREATE TEMP TABLE IF NOT EXISTS [#output] (tlikey CHAR(16), grid VARCHAR(8) COLLATE DATABASE_DEFAULT, "
            "outputsys VARCHAR(3) COLLATE DATABASE_DEFAULT, status VARCHAR(1) COLLATE DATABASE_DEFAULT, "
            "rast_un VARCHAR(1) COLLATE DATABASE_DEFAULT, records INTEGER, first_day BIGINT, last_day BIGINT)");
        connection.execute("INSERT INTO [#output] VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                           {r.key, r.grid, r.outputsys, r.status, r.rastUn, r.records, r.firstDay, r.lastDay});
    }
    // The squares of #output with their systems, as the aggregation scripts leave them for the centres.
    void addSquares() {
        connection.execute("CREATE TEMP TABLE [#gridsystems] AS "
                           "SELECT grid, MIN(outputsys) AS outputsys FROM [#output] GROUP BY grid");
    }
    // The number of rows of a query's first column.
    long long count(const std::string& sql) {
        auto rows = connection.query(sql);
        return rows.field(0).asInteger();
    }
    // "read_ogr.py layer"'s first line for the layer of a mode.
    std::string layerLine(OutputMode mode, std::size_t features) const {
        const bool finest = mode == OutputMode::Finest;
        // GeoJSON's squares are WGS 84 (RFC 7946); their numbers are the ETRS89 ones.
        const char* squares = geoPackage() ? "|squares|Polygon|EPSG:4258|" : "|squares|Polygon|EPSG:4326|";
        return std::string(format().driver) + (finest ? "|records|Point|EPSG:4326|" : squares) +
               std::to_string(features);
    }

    static std::vector<std::string> withLayer(const std::string& line, const std::vector<std::string>& fields) {
        std::vector<std::string> all{line};
        all.insert(all.end(), fields.begin(), fields.end());
        return all;
    }
    void expectValidGeoPackage() {
        if (!geoPackage()) return;
        const auto result = validateGeoPackage(file());
        EXPECT_EQ(result.status, 0) << result.output;
    }

};

TEST_P(OgrOutputTest, RecordsArePointsInWgs84WithTheFinestCsvFieldsAndTheSampleDate) {
    addTaxa();
    addInterim({.key = "NBNSYS0000000002", .lat = 52.03, .lon = 9.07, .status = "+", .rastUn = "O", .feU = "1",
                .spatref = "3920324", .spatrefsys = "QQQ"});
    addInterim({.key = "NBNSYS0000000003", .mtbq = "39203B5", .lat = 52.0251, .lon = 9.0749, .outputsys = "QYX"});
    addInterim({.key = "NBNSYS0000000004", .mtbq = "3920", .lat = 52.09, .lon = 9.1, .usr = "ab"});
    addInterim({.key = "NBNSYS0000000099"});  // not in the name index: in no output
    setDateStart("NBNSYS0000000002", day(2001, 6, 1));
    setDateStart("NBNSYS0000000004", day(1990, 1, 1));  // a vague year: its first day

    ExportOgrFinest(run(), format(), file());
    ExportCsvFinest(run(), csvFile());

    EXPECT_EQ(readOgr("layer", file()), withLayer(layerLine(OutputMode::Finest, 3), kFinestFields));
    EXPECT_EQ(readOgr("features", file()),
              (std::vector<std::string>{
                  R"(["NBNSYS0000000002", "Bellis perennis", "G\u00e4nsebl\u00fcmchen", "L.", "3920324", "QQQ", "+", )"
                  R"("O", "1", "", "", 52.03, 9.07, "3920324", "QQQ", "2001-06-01"])",
                  R"(["NBNSYS0000000003", "Urtica dioica", null, null, "39203B5", "QYX", "*", "", "", "", "", )"
                  R"(52.0251, 9.0749, "52.03N 9.07E", "LTLN", null])",
                  R"(["NBNSYS0000000004", "Poa annua", "Poa annua", "L.", "3920", "QQQ", "*", "", "", "", "ab", )"
                  R"(52.09, 9.1, "52.03N 9.07E", "LTLN", "1990-01-01"])"}));
    EXPECT_EQ(readOgr("geometry", file()), (std::vector<std::string>{"9.07 52.03", "9.0749 52.0251", "9.1 52.09"}));
    EXPECT_EQ(readCsv(csvFile(), ',').size(), 3u + 1);
    expectValidGeoPackage();
}

// A square's outline and the cell it must follow: the DHDN edges of the
// square, written out by hand from the sheet numbering.
struct SquareCase {
    const char* grid;
    const char* outputsys;
    double west, south, east, north;
};

const SquareCase kSquares[] = {
    {"3920", "QQQ", 9.0, 52.0, 9.0 + 1.0 / 6, 52.1},
    {"39203", "QQQ", 9.0, 52.0, 9.0 + 1.0 / 12, 52.05},
    {"3920324", "QQQ", 9.0625, 52.025, 9.0 + 1.0 / 12, 52.0375},
    {"39203B5", "QYX", 9.0 + 4.0 / 60, 52.0 + 1.0 / 60, 9.0 + 5.0 / 60, 52.0 + 2.0 / 60},
};

// The ring a square must have in DHDN: from the south-west corner east,
// north, west and back, eight segments to an edge.
std::vector<geodll::test::Pair> dhdnRingLatFirst(const SquareCase& c) {
    constexpr int n = 8;
    std::vector<geodll::test::Pair> ring;
    for (int i = 0; i < n; ++i) ring.push_back({c.south, c.west + (c.east - c.west) * i / n});
    for (int i = 0; i < n; ++i) ring.push_back({c.south + (c.north - c.south) * i / n, c.east});
    for (int i = 0; i < n; ++i) ring.push_back({c.north, c.east - (c.east - c.west) * i / n});
    for (int i = 0; i < n; ++i) ring.push_back({c.north - (c.north - c.south) * i / n, c.west});
    ring.push_back(ring.front());
    return ring;
}

TEST_P(OgrOutputTest, SquaresArePolygonsInEtrs89FollowingTheirDhdnCellWithCountsAndYears) {
    addTaxa();
    // The names of the squares' taxa are those of #interim's.
    for (const char* key : {"NBNSYS0000000002", "NBNSYS0000000003", "NBNSYS0000000004"}) addInterim({.key = key});
    addCounted({.key = "NBNSYS0000000002", .grid = "3920", .records = 3, .firstDay = day(1990, 1, 1),
                .lastDay = day(2001, 12, 31)});
    addCounted({.key = "NBNSYS0000000002", .grid = "39203", .firstDay = day(2001, 6, 1), .lastDay = day(2001, 6, 1)});
    addCounted({.key = "NBNSYS0000000003", .grid = "3920324", .records = 2, .firstDay = day(1998, 1, 1),
                .lastDay = day(2003, 12, 31)});
    addCounted({.key = "NBNSYS0000000004", .grid = "39203B5", .outputsys = "QYX", .status = "+", .rastUn = "O"});
    addSquares();

    // The run's own centres, through the real geodetic library, as the outlines.
    ExportOgrAggregated(run(), format(), file());
    ExportCsvAggregated(run(), csvFile());
    EXPECT_FALSE(connection.tableExists("#gridcenter"));

    EXPECT_EQ(readOgr("layer", file()), withLayer(layerLine(OutputMode::Aggregated, 4), kAggregatedFields));
    const std::vector<std::string> expected{
        R"(["NBNSYS0000000002", "Bellis perennis", "G\u00e4nsebl\u00fcmchen", "L.", "3920", "QQQ", "*", "", x, y, 3, )"
        R"(1990, 2001])",
        R"(["NBNSYS0000000002", "Bellis perennis", "G\u00e4nsebl\u00fcmchen", "L.", "39203", "QQQ", "*", "", x, y, 1, )"
        R"(2001, 2001])",
        R"(["NBNSYS0000000003", "Urtica dioica", null, null, "3920324", "QQQ", "*", "", x, y, 2, 1998, 2003])",
        R"(["NBNSYS0000000004", "Poa annua", null, "L.", "39203B5", "QYX", "+", "O", x, y, 1, null, null])"};
    const auto features = readOgr("features", file());
    const auto csv = readCsv(csvFile(), ',');
    ASSERT_EQ(features.size(), expected.size());
    ASSERT_EQ(csv.size(), expected.size() + 1);
    for (std::size_t i = 0; i < features.size(); ++i) {
        std::vector<std::string> values = jsonValues(features[i]);
        const std::vector<std::string> csvValues = jsonValues(csv[i + 1]);
        ASSERT_EQ(values.size(), kAggregatedFields.size()) << features[i];
        // The centres as the CSV output gives them, as numbers.
        EXPECT_EQ(std::stod(values[kCentreX]), std::stod(csvValues[kCentreX].substr(1))) << features[i];
        EXPECT_EQ(std::stod(values[kCentreY]), std::stod(csvValues[kCentreY].substr(1))) << features[i];
        values[kCentreX] = "x";
        values[kCentreY] = "y";
        EXPECT_EQ("[" + std::accumulate(std::next(values.begin()), values.end(), values.front(),
                                        [](const std::string& a, const std::string& b) { return a + ", " + b; }) +
                      "]",
                  expected[i]);
    }
    EXPECT_EQ(readOgr("centres", file()), std::vector<std::string>(4, "inside"));

    // Every point of each outline is its DHDN ring carried by PROJ itself.
    const auto rings = readOgr("geometry", file());
    ASSERT_EQ(rings.size(), std::size(kSquares));
    for (std::size_t i = 0; i < rings.size(); ++i) {
        const auto& square = kSquares[i];
        const std::vector<Point> ring = pointsOf(rings[i]);
        const auto expectedRing = geodll::test::runCs2cs("EPSG:4314", "EPSG:4258", dhdnRingLatFirst(square));
        ASSERT_EQ(ring.size(), expectedRing.size()) << square.grid;
        for (std::size_t k = 0; k < ring.size(); ++k) {
            EXPECT_NEAR(ring[k].first, expectedRing[k][1], 1e-6) << square.grid << " point " << k;
            EXPECT_NEAR(ring[k].second, expectedRing[k][0], 1e-6) << square.grid << " point " << k;
        }
        EXPECT_EQ(ring.front(), ring.back()) << square.grid;
    }
    expectValidGeoPackage();
}

// The whole preparation on a small host: RECORDS adds up to the rows of
// #interim, and each square's years are those of its records' vague dates.
TEST_P(OgrOutputTest, RecordsAddUpToTheOccurrencesOfInterimAndTheYearsSpanTheirDates) {
    db::RecordsWriter host(connection);
    host.addTaxonName({"TAXON00000000001", "TVERSION00000001", "NBNSYS0000000002", "Bellis perennis", "L.", "la", "",
                       "NBNSYS0000000002", "NBNSYS0000000002", "", "Gänseblümchen"});
    host.addTaxonName({"TAXON00000000002", "TVERSION00000002", "NBNSYS0000000003", "Urtica dioica", "L.", "la", "",
                       "NBNSYS0000000003", "NBNSYS0000000003", "", ""});
    struct Record {
        const char* taxon;
        const char* reference;
        int start, end;
    };
    const Record records[] = {
        {"NBNSYS0000000002", "3920/324", day(1990, 6, 1), day(1990, 6, 1)},
        {"NBNSYS0000000002", "39203", day(2001, 1, 1), day(2001, 12, 31)},  // the year 2001
        {"NBNSYS0000000002", "3920411", day(1998, 1, 1), day(2003, 12, 31)},
        {"NBNSYS0000000002", "3920", day(2020, 5, 5), day(2020, 5, 5)},  // newer than the quadrants: it stays
        {"NBNSYS0000000003", "3920", day(2010, 5, 5), day(2010, 5, 5)},
        {"NBNSYS0000000003", "39212", 0, 0},  // its date taken away below
    };
    for (std::size_t i = 0; i < std::size(records); ++i) {
        const std::string n = std::to_string(i + 1);
        const std::string sample = db::makeKey("SAMPLE00", i + 1);
        const std::string occurrence = db::makeKey("OCCURREN", i + 1);
        host.addSample({.key = sample, .spatialRef = records[i].reference, .spatialRefSystem = "QQQ", .lat = 52.0,
                        .lon = 9.0, .dateStart = records[i].start, .dateEnd = records[i].end, .locationName = {}});
        host.addOccurrence(occurrence, sample);
        host.addDetermination(db::makeKey("DETERMIN", i + 1), occurrence, records[i].taxon, true);
    }
    connection.execute("UPDATE Sample SET Vague_Date_Start = NULL, Vague_Date_End = NULL WHERE Spatial_Ref = '39212'");
    const db::StatementCatalogue& sql = db::statementCatalogue(connection.dialect());
    connection.execute(sql.report.drop);
    connection.execute(sql.report.createWithTaxonOccurrenceKey);
    connection.execute(sql.report.fillWithAllOccurrences);
    // The host's values that the preparation reads.
    registry.writeDword(platform::kHostUserSettingsKey, preparation::kUseRecommendedTaxonNames, 0);
    registry.writeString(platform::kHostUserSettingsKey, "Addin Path", std::string(BRINDLE_ADDIN_DIR) + "/");
    options.mode = OutputMode::Aggregated;
    options.grid = preparation::findGridSystem("MTBQ")->id;

    struct Run {
        preparation::ConflictResolution conflicts;
        std::vector<std::string> squares;  // MTBQ, RECORDS, FIRST_YEAR, LAST_YEAR
        long long left;                    // records of squares that gave way to smaller ones
    };
    const Run runs[] = {
        {preparation::ConflictResolution::KeepLarger,
         {"3920 1 2020 2020", "39203 2 1990 2001", "39204 1 1998 2003", "3920 1 2010 2010", "39212 1 null null"},
         0},
        {preparation::ConflictResolution::DiscardLarger,
         {"39203 2 1990 2001", "39204 1 1998 2003", "3920 1 2010 2010", "39212 1 null null"},
         1},
    };
    for (const Run& r : runs) {
        options.conflicts = r.conflicts;
        preparation::BuildInterimTable(run());
        const long long interim = count("SELECT COUNT(*) FROM [#interim]");
        ASSERT_EQ(interim, 6);
        ExportOgrAggregated(run(), format(), file());
        ExportCsvAggregated(run(), csvFile());

        std::vector<std::string> squares;
        long long sum = 0;
        for (const std::string& line : readOgr("features", file())) {
            const auto values = jsonValues(line);
            ASSERT_EQ(values.size(), kAggregatedFields.size()) << line;
            squares.push_back(values[4].substr(1, values[4].size() - 2) + " " + values[10] + " " + values[11] + " " +
                              values[12]);
            sum += std::stoll(values[10]);
        }
        EXPECT_EQ(squares, r.squares);
        EXPECT_EQ(sum, interim - r.left);
        EXPECT_EQ(readCsv(csvFile(), ',').size(), squares.size() + 1);
        EXPECT_NE(readOgr("features", file()).front().find(R"("G\u00e4nsebl\u00fcmchen")"), std::string::npos);
    }
}

// Cancel is seen when moving to rows 100, 200 ...; the file keeps the
// features written until then, as the other outputs keep theirs.
TEST_P(OgrOutputTest, ACancelKeepsTheFeaturesWrittenUntilTheNext100RowPoint) {
    addTaxa();
    for (int i = 0; i < 250; ++i) addInterim({.key = "NBNSYS0000000002"});
    struct Case {
        int cancelAtPump;
        std::size_t features;
    };
    for (const Case c : {Case{1, 99}, Case{2, 199}, Case{0, 250}}) {
        platform::RecordingFeedback fresh;
        fresh.onPump = [&](int pump) {
            if (pump == c.cancelAtPump) fresh.requestCancel();
        };
        preparation::RunContext freshRun(
            {connection, preparation::ReportKind::TaxonOccurrenceKey, BRINDLE_ADDIN_DIR, registry}, options, fresh);
        connection.setInterruptCheck({});  // the pumps counted are the row loop's, not a statement's heartbeat
        preparation::GatherRunTaxa(freshRun);
        ExportOgrFinest(freshRun, format(), file());
        EXPECT_EQ(readOgr("layer", file()).front(), layerLine(OutputMode::Finest, c.features))
            << "cancel at pump " << c.cancelAtPump;
        EXPECT_EQ(fresh.pumpCount, c.cancelAtPump == 0 ? 2 : c.cancelAtPump);
        EXPECT_EQ(fresh.progress().front(), 0);
        EXPECT_EQ(fresh.progress().back(), static_cast<int>(c.features * 100 / 250));
    }
}

TEST_P(OgrOutputTest, AFileThatCannotBeCreatedIsNamedWithGdalsReason) {
    addTaxa();
    addInterim({.key = "NBNSYS0000000002"});
    addCounted({.key = "NBNSYS0000000002", .grid = "3920"});
    const fs::path target = folder / "missing" / file().filename();
    const std::string named = "The file " + target.string() + " could not be created: ";
    for (const bool aggregated : {false, true}) {
        try {
            if (aggregated)
                ExportOgrAggregated(runWithCentres({{"3920", {"9.08", "52.05"}}}), format(), target);
            else
                ExportOgrFinest(run(), format(), target);
            ADD_FAILURE() << "no error";
        } catch (const OgrWriteError& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.substr(0, named.size()), named);
            EXPECT_GT(message.size(), named.size()) << "GDAL's reason is missing";
        }
    }
    EXPECT_FALSE(fs::exists(target.parent_path()));
    EXPECT_FALSE(connection.tableExists("#gridcenter"));
}

// A square that cannot be drawn fails the run half-way: the file written so
// far goes, and no earlier file of that name stays either.
TEST_P(OgrOutputTest, AFailureHalfWayLeavesNoFileBehind) {
    addTaxa();
    addInterim({.key = "NBNSYS0000000002"});
    addInterim({.key = "NBNSYS0000000003"});
    addCounted({.key = "NBNSYS0000000002", .grid = "3920"});
    addCounted({.key = "NBNSYS0000000003", .grid = "39X0"});
    brindle_test::writeBytes(file(), "an earlier export");
    EXPECT_THROW(ExportOgrAggregated(runWithCentres({{"3920", {"9.08", "52.05"}}, {"39X0", {"9.1", "52.1"}}}),
                                     format(), file()),
                 platform::ConversionError);
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_FALSE(connection.tableExists("#gridcenter"));
}

INSTANTIATE_TEST_SUITE_P(Formats, OgrOutputTest, ::testing::ValuesIn(ogrFormats().begin(), ogrFormats().end()),
                         [](const auto& info) { return std::string(info.param.driver); });

TEST(OgrFormats, EachGisFormatOfTheFormatTableHasItsOgrDriver) {
    for (const OutputFormatFacts& facts : outputFormats()) {
        const bool gis = facts.format == OutputFormat::GeoPackage || facts.format == OutputFormat::GeoJson;
        if (gis)
            EXPECT_NO_THROW(ogrFormat(facts.format)) << facts.key;
        else
            EXPECT_THROW(ogrFormat(facts.format), std::out_of_range) << facts.key;
    }
    EXPECT_EQ(findOutputFormat("GPKG")->proposedFileName, "Brindle.gpkg");
    EXPECT_EQ(findOutputFormat("geojson")->proposedFileName, "Brindle.geojson");
}

TEST(OgrFile, ADriverGdalLacksIsNamed) {
    brindle_test::ScratchFolder folder;
    const OgrField fields[] = {{"NAME", OgrFieldType::Text}};
    try {
        OgrFile file(folder.path() / "x.none", "NoSuchDriver", {"x", OgrGeometry::Point, 4326, fields, {}});
        ADD_FAILURE() << "no error";
    } catch (const OgrWriteError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The file " + (folder.path() / "x.none").string() + " could not be created: GDAL has no driver "
                                                                      "NoSuchDriver");
    }
}

}  // namespace
}  // namespace brindle::writers::test
