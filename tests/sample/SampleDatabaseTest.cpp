// The records schema and the sample records database.
#include "db/SqliteConnection.h"
#include "db/HostSchema.h"
#include "db/RecordsWriter.h"
#include "sample/SampleDatabase.h"
#include "sample/SampleGeography.h"
#include "sample/GermanBorder.h"
#include "db/TableChecksum.h"
#include "geodll/Cs2cs.h"
#include "geodll/geodll.h"
#include "platform/Regional.h"
#include "platform/RecordingFeedback.h"
#include "spatial/GeoDll32.h"
#include "spatial/GridSquareCentre.h"
#include "spatial/SpatialSystemList.h"

#include <gdal.h>
#include <ogr_api.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <type_traits>
#include <vector>

namespace brindle::sample {
namespace {

using namespace db;

// The first column of the first row as a number, so it serves MIN and MAX as well as COUNT. The
// query has to give a row, as an aggregate without GROUP BY does even over an empty table.
long count(Connection& db, const std::string& sql, const Parameters& parameters = {}) {
    return static_cast<long>(db.query(sql, parameters).field(0).asInteger());
}

TEST(RecordsSchemaTest, HoldsEveryHostTableAndColumnBrindleReads) {
    const std::map<std::string, std::set<std::string>> read = {
        {"Taxon_Determination", {"Taxon_Occurrence_Key", "Taxon_List_Item_Key", "Preferred"}},
        {"Taxon_Occurrence", {"Taxon_Occurrence_Key", "Sample_Key"}},
        {"Sample",
         {"Sample_Key", "Spatial_Ref", "Spatial_Ref_System", "Lat", "Long", "Vague_Date_Start", "Vague_Date_End"}},
        {"Taxon_Occurrence_Data", {"Taxon_Occurrence_Key", "Measurement_Unit_Key", "Measurement_Qualifier_Key", "Data"}},
        {"Sample_Data", {"Sample_Key", "Measurement_Unit_Key", "Measurement_Qualifier_Key", "Data"}},
        {"Index_Taxon_Name",
         {"Taxon_List_Item_Key", "Recommended_Taxon_List_Item_Key", "Actual_Name", "Common_Name", "Authority"}},
        {"Taxon_List_Item", {"Taxon_List_Item_Key", "Preferred_Name", "Taxon_Version_Key"}},
        {"Taxon_Version", {"Taxon_Version_Key", "Taxon_Key", "Attribute"}},
        {"Taxon", {"Taxon_Key", "Language"}},
    };
    const auto db = SqliteConnection::openInMemory();
    createRecordsTables(*db);
    createRecordsIndexes(*db);
    for (const auto& [table, columns] : read) {
        // An unknown table gives no rows here instead of an error, so each of its columns is then
        // told as missing.
        std::set<std::string> present;
        for (RowSet rows = db->query("SELECT name FROM pragma_table_info(?)", {table}); !rows.eof(); rows.next())
            present.insert(rows.field(0).asText());
        for (const auto& column : columns) EXPECT_TRUE(present.count(column)) << table << "." << column;
    }
    // Lat and Long are floating point; keys are texts.
    EXPECT_EQ(db->query("SELECT type FROM pragma_table_info('Sample') WHERE name = 'Lat'").field(0).asText(), "FLOAT");
    // Only indexes whose names begin with IX count; those SQLite makes by itself for keys have
    // names of their own and would blur the nine.
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'IX_%'"), 9);
}

TEST(SampleGeographyTest, ReferencesAgreeWithTheMtbGraticule) {
    // 52.03 N, 9.07 E lies in sheet 3920, quadrant 3, quarters 2 and 4; minute row 2, column 5.
    EXPECT_EQ(qqqReference(52.03, 9.07, 3), "3920324");
    // The third argument is the number of quadrant digits: 3 gives 3920324, 0 the bare sheet.
    EXPECT_EQ(qqqReference(52.03, 9.07, 0), "3920");
    // The sheet begins at 52.0 N, 9.0 E. The point is 1.8 minutes north and 4.2 east of that
    // corner, in the south-west quadrant 3, which is 3 by 5 minutes; rows count from the north, so
    // it is row 2, and columns from the west, so it is column 5.
    EXPECT_EQ(qyxReference(52.03, 9.07), "3920325");
    // Sheet 0900 would be column 0: outside; row 9, column 1 is the grid's north-west sheet.
    EXPECT_EQ(qqqReference(55.07, 5.9, 1), "09011");
    // The grid begins at 5 degrees 50 minutes east, so 5.5 lies west of column 1 and has no sheet.
    EXPECT_EQ(qqqReference(52.0, 5.5, 1), std::nullopt);
    EXPECT_EQ(latLongReference(52.03, -0.5), "52.0300N, 0.5000W");
    // 9 degrees east is the middle meridian of zone 32, where the easting is 500000 by definition.
    EXPECT_EQ(utmReference(52.0, 9.0), "32U 500000 5761038");
    EXPECT_EQ(osgbReference(51.5007, -0.1246), "TQ 3015 7969");
}

// One database of 6000 occurrences, filled with seed 7, serves every test here, so a test may only
// read it; one that needs another seed fills its own.
class SampleDatabaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The library is built on the feedback and the filling needs the library, so the three are
        // made in this order and taken down in reverse.
        ui = std::make_unique<platform::RecordingFeedback>();
        library = std::make_unique<spatial::GeodeticBinding>(BRINDLE_ADDIN_DIR, *ui);
        db = SqliteConnection::openInMemory();
        summary = fillSampleDatabase(*db, {6000, 7}, *library);
    }
    static void TearDownTestSuite() {
        db.reset();
        library.reset();
        ui.reset();
    }
    static inline std::unique_ptr<platform::RecordingFeedback> ui;
    static inline std::unique_ptr<spatial::GeodeticBinding> library;
    static inline std::unique_ptr<Connection> db;
    static inline SampleSummary summary;
};

TEST_F(SampleDatabaseTest, HasTheRowsItReports) {
    EXPECT_EQ(summary.occurrences, 6000);
    EXPECT_EQ(summary.samples, 2000);
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM Taxon_Occurrence"), summary.occurrences);
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM Sample"), summary.samples);
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM Taxon_Determination"), summary.determinations);
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM Taxon_Occurrence_Data"), summary.occurrenceData);
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM Sample_Data"), summary.sampleData);
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM Index_Taxon_Name"), summary.taxonNames);
    // Every occurrence has its sample; keys are 16 characters.
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM Taxon_Occurrence o LEFT JOIN Sample s ON s.Sample_Key = o.Sample_Key "
                         "WHERE s.Sample_Key IS NULL"),
              0);
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM Taxon_Occurrence WHERE length(Taxon_Occurrence_Key) <> 16"), 0);
}

TEST_F(SampleDatabaseTest, TheSameSeedGivesTheSameDatabaseAndAnotherSeedAnother) {
    const auto again = SqliteConnection::openInMemory();
    fillSampleDatabase(*again, {6000, 7}, *library);
    const auto other = SqliteConnection::openInMemory();
    fillSampleDatabase(*other, {6000, 8}, *library);
    // Compared table by table: with the same seed all sums must agree, while with another the
    // samples and determinations must differ and the names must not, as they do not depend on the
    // seed.
    const auto sums = hostTableChecksums(*db);
    EXPECT_EQ(hostTableChecksums(*again), sums);
    const auto otherSums = hostTableChecksums(*other);
    EXPECT_NE(otherSums.at("Sample"), sums.at("Sample"));
    EXPECT_NE(otherSums.at("Taxon_Determination"), sums.at("Taxon_Determination"));
    EXPECT_EQ(otherSums.at("Index_Taxon_Name"), sums.at("Index_Taxon_Name"));  // one dictionary for all
}

TEST_F(SampleDatabaseTest, HoldsEveryKindOfSpatialReference) {
    // Each kind needs only a minimum, so the mix may shift without a failure here, but no kind may
    // vanish. In LIKE an underscore stands for one character, so ____/% asks for a slash right
    // after the four digits of the sheet.
    const struct {
        const char* where;
        long atLeast;
    } kinds[] = {
        {"Spatial_Ref_System = 'QQQ' AND Spatial_Ref LIKE '____/%'", 50},           // with a slash
        {"Spatial_Ref_System = 'QQQ' AND length(Spatial_Ref) = 7 AND Spatial_Ref NOT LIKE '%/%'", 50},
        {"Spatial_Ref_System = 'QQQ' AND length(Spatial_Ref) = 4", 5},
        {"Spatial_Ref_System = 'QYX' AND length(replace(Spatial_Ref, '/', '')) = 7", 50},
        {"Spatial_Ref_System = 'QYX' AND length(replace(Spatial_Ref, '/', '')) = 6", 3},
        {"Spatial_Ref_System = 'QYX' AND length(replace(Spatial_Ref, '/', '')) = 5", 10},
        {"Spatial_Ref_System = 'QYX' AND Spatial_Ref LIKE '____/%'", 20},
        {"Spatial_Ref_System = 'LTLN'", 50},
        {"Spatial_Ref_System = 'UTM'", 50},
        {"Spatial_Ref_System = 'OSGB'", 20},
        {"Lat IS NULL AND Spatial_Ref_System IN ('QQQ', 'QYX')", 10},
        {"Lat < 47.2 OR Lat > 55.1 OR Long < 5.8 OR Long > 15.1", 50},  // abroad
        {"Spatial_Ref_System = 'QQQ' AND substr(Spatial_Ref, 1, 2) < '09'", 3},  // north of the grid range
    };
    for (const auto& kind : kinds)
        EXPECT_GE(count(*db, std::string("SELECT COUNT(*) FROM Sample WHERE ") + kind.where), kind.atLeast)
            << kind.where;
}

// The graticule bounds of a square, worked out from its reference alone:
// "RRCC", then quadrant digits (QQQ), or a quadrant digit, a minute row 1-3
// and a minute column 1-5 (QYX in digits, as the host stores it).
struct Bounds {
    // Degrees on the DHDN graticule. A point on the south or west edge belongs to the square, one
    // on the north or east edge to its neighbour.
    double south, north, west, east;
};

Bounds boundsOf(const std::string& reference, bool qyx) {
    const int row = std::stoi(reference.substr(0, 2));
    const int column = std::stoi(reference.substr(2, 2));
    // Row 9 runs from 55.0 to 55.1 and column 1 begins at 5 degrees 50 minutes: row 39 gives 55.1
    // - 3.1 = 52.0 and column 20 gives 5.8333 + 19/6 = 9.0.
    double south = 55.1 - (row - 8) * 0.1;
    double west = 35.0 / 6 + (column - 1) / 6.0;
    double height = 0.1;
    double width = 1.0 / 6;
    // In a QYX reference only the first digit after the sheet is a quadrant, so the loop stops
    // after one round; the minute digits follow below.
    for (std::size_t i = 4; i < reference.size() && (i == 4 || !qyx); ++i) {
        const int quadrant = reference[i] - '0';
        height /= 2;
        width /= 2;
        // Quadrants 1 and 2 are the northern ones, 2 and 4 the eastern.
        if (quadrant <= 2) south += height;
        if (quadrant == 2 || quadrant == 4) west += width;
    }
    if (qyx && reference.size() >= 6) {
        // Minute rows count from the north while south grows northwards: row 3 keeps the
        // quadrant's south edge, row 1 lies two minutes above it. With no column digit the square
        // stays five minutes wide.
        south += (3 - (reference[5] - '0')) / 60.0;
        height = 1.0 / 60;
    }
    if (qyx && reference.size() >= 7) {
        west += (reference[6] - '1') / 60.0;
        width = 1.0 / 60;
    }
    return {south, south + height, west, west + width};
}

struct GridSample {
    std::string reference;  // without its slash
    bool qyx;
    double lat, lon;
};

std::string describe(const GridSample& s) {
    return s.reference + (s.qyx ? " (QYX)" : " (QQQ)") + " at " + platform::formatGeneral(s.lat) + " " +
           platform::formatGeneral(s.lon);
}

// Every grid-referenced sample's WGS 84 point, taken back onto the graticule,
// lies in the sample's own square: by the program's conversion, and by PROJ's
// cs2cs with the square's bounds worked out here.
TEST_F(SampleDatabaseTest, GridReferencedPointsConvertBackIntoTheirOwnSquares) {
    std::vector<GridSample> samples;
    for (RowSet rows = db->query("SELECT replace(Spatial_Ref, '/', ''), Spatial_Ref_System, Lat, Long FROM Sample "
                                 "WHERE Spatial_Ref_System IN ('QQQ', 'QYX') AND Lat IS NOT NULL");
         !rows.eof(); rows.next())
        samples.push_back({rows.field(0).asText(), rows.field(1).asText() == "QYX", rows.field(2).asFloat(),
                           rows.field(3).asFloat()});
    // Without this a query that found nothing would pass the whole test.
    ASSERT_GT(samples.size(), 1000u);

    const spatial::TSpatialSystemList definitions(BRINDLE_ADDIN_DIR, *library, *ui);
    spatial::TSpatialSystem* qqq = definitions.FindSystem("QQQ");
    spatial::TSpatialSystem* qyx = definitions.FindSystem("QYX");
    ASSERT_TRUE(qqq && qyx);
    std::vector<geodll::test::Pair> points;
    std::vector<std::string> misplaced;
    for (const GridSample& s : samples) {
        const std::string full = (s.qyx ? qyx : qqq)->LatLongToRef(platform::formatGeneral(s.lat),
                                                                    platform::formatGeneral(s.lon));
        // The conversion may answer with a finer square than the sample names, so only the digits
        // the sample has are compared: 3920 agrees with 3920324.
        if (full.compare(0, s.reference.size(), s.reference) != 0)
            misplaced.push_back(describe(s) + " converts to " + full);
        points.push_back({s.lat, s.lon});
    }
    // The text after << is built only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(misplaced.empty()) << misplaced.size() << " of " << samples.size() << ", first " << misplaced.front();

    misplaced.clear();
    // All points go to cs2cs in one call and are matched to their samples by index; both systems
    // are asked for by their EPSG codes, which put the latitude first.
    const std::vector<geodll::test::Pair> dhdn = geodll::test::runCs2cs("EPSG:4326", "EPSG:4314", points);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Bounds square = boundsOf(samples[i].reference, samples[i].qyx);
        const double lat = dhdn[i][0];
        const double lon = dhdn[i][1];
        if (lat < square.south || lat >= square.north || lon < square.west || lon >= square.east)
            misplaced.push_back(describe(samples[i]) + " is " + platform::formatGeneral(lat) + " " +
                                platform::formatGeneral(lon) + " in DHDN");
    }
    EXPECT_TRUE(misplaced.empty()) << misplaced.size() << " of " << samples.size() << ", first " << misplaced.front();
}

TEST_F(SampleDatabaseTest, MeasurementsUseTheHostKeysWithGoodAndBadValues) {
    // Each row names a measurement and two conditions, one for good and one for bad values; both
    // must be met by more than 5 rows, so neither way through the reading of measurements goes
    // without data.
    const struct {
        const char* table;
        MeasurementKeys keys;
        const char* good;
        const char* bad;
    } measurements[] = {
        {"Taxon_Occurrence_Data", kStatusMeasurement, "Data IN ('+','0','I','X','W','Z','A','E','S','U','K')",
         "Data IN ('?', 'unbekannt')"},
        {"Sample_Data", kRastUnMeasurement, "substr(Data, 1, 1) IN ('N','O','S','W','U')",
         "substr(Data, 1, 1) IN ('X', '?')"},
        {"Sample_Data", kRastUnMeasurement, "substr(Data, 1, 1) = 'E'", "Data = 'unsicher'"},
        {"Taxon_Occurrence_Data", kFeUMeasurement, "length(Data) = 1", "Data = '?'"},
        {"Taxon_Occurrence_Data", kFeHMeasurement, "length(Data) = 1", "Data = '?'"},
        {"Taxon_Occurrence_Data", kUsrMeasurement, "length(Data) = 4", "length(Data) < 4"},
    };
    for (const auto& m : measurements) {
        const std::string base = std::string("SELECT COUNT(*) FROM ") + m.table +
                                 " WHERE Measurement_Unit_Key = ? AND Measurement_Qualifier_Key = ? AND ";
        EXPECT_GT(count(*db, base + m.good, {m.keys.unit, m.keys.qualifier}), 5) << m.table << " " << m.good;
        EXPECT_GT(count(*db, base + m.bad, {m.keys.unit, m.keys.qualifier}), 5) << m.table << " " << m.bad;
    }
    EXPECT_GT(count(*db, "SELECT COUNT(*) FROM Taxon_Occurrence_Data WHERE Measurement_Unit_Key = ?",
                    {kAbundanceMeasurement.unit}),
              100);
}

TEST_F(SampleDatabaseTest, NamesHaveTheirLanguagesSynonymsAndRecommendedNames) {
    // A name reaches its language only over its list item, the item's version and the version's
    // taxon, so each condition is put behind these joins.
    const auto names = [&](const std::string& where) {
        return count(*db,
                     "SELECT COUNT(*) FROM Index_Taxon_Name ITN "
                     "JOIN Taxon_List_Item TLI ON TLI.Taxon_List_Item_Key = ITN.Taxon_List_Item_Key "
                     "JOIN Taxon_Version TV ON TV.Taxon_Version_Key = TLI.Taxon_Version_Key "
                     "JOIN Taxon T ON T.Taxon_Key = TV.Taxon_Key WHERE " + where);
    };
    // An item whose Preferred_Name is its own key is the preferred name; any other key there
    // points to the item that is.
    EXPECT_GE(names("T.Language = 'la' AND TLI.Preferred_Name = TLI.Taxon_List_Item_Key"), 40);
    EXPECT_EQ(names("T.Language = 'de' AND TLI.Preferred_Name <> TLI.Taxon_List_Item_Key"), 40);
    EXPECT_GE(names("T.Language = 'en' AND TLI.Preferred_Name <> TLI.Taxon_List_Item_Key"), 30);
    EXPECT_GE(names("T.Language = 'la' AND TLI.Preferred_Name <> TLI.Taxon_List_Item_Key"), 5);  // synonyms
    EXPECT_GE(names("ITN.Recommended_Taxon_List_Item_Key <> TLI.Preferred_Name"), 9);
    EXPECT_EQ(names("ITN.Actual_Name = 'Taraxacum officinale' AND TV.Attribute = 'agg.' AND ITN.Authority = "
                    "'F. H. Wigg.' AND ITN.Common_Name = 'Wiesen-Löwenzahn'"),
              1);
    // Records are determined to names of every kind.
    EXPECT_GE(count(*db, "SELECT COUNT(DISTINCT T.Language) FROM Taxon_Determination TD "
                         "JOIN Taxon_List_Item TLI ON TLI.Taxon_List_Item_Key = TD.Taxon_List_Item_Key "
                         "JOIN Taxon_Version TV ON TV.Taxon_Version_Key = TLI.Taxon_Version_Key "
                         "JOIN Taxon T ON T.Taxon_Key = TV.Taxon_Key WHERE TD.Preferred = 1"),
              3);
}

TEST_F(SampleDatabaseTest, SomeOccurrencesHaveNoPreferredDeterminationAndDatesSpanDecades) {
    // More than 20 occurrences lack a preferred determination, but none has two, so a join on
    // Preferred = 1 gives at most one row for an occurrence.
    EXPECT_GT(count(*db, "SELECT COUNT(*) FROM Taxon_Occurrence o WHERE NOT EXISTS (SELECT 1 FROM "
                         "Taxon_Determination d WHERE d.Taxon_Occurrence_Key = o.Taxon_Occurrence_Key AND "
                         "d.Preferred = 1)"),
              20);
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM (SELECT Taxon_Occurrence_Key FROM Taxon_Determination "
                         "WHERE Preferred = 1 GROUP BY Taxon_Occurrence_Key HAVING COUNT(*) > 1)"),
              0);
    const long first = count(*db, "SELECT MIN(Vague_Date_Start) FROM Sample");
    const long last = count(*db, "SELECT MAX(Vague_Date_End) FROM Sample");
    EXPECT_LT(first, dayNumber(1965, 1, 1));
    EXPECT_GT(last, dayNumber(2015, 1, 1));
    // Dates are day numbers counted from 30 December 1899, so 1 January 2000 is 36526; the two
    // limits above are compared in the same count.
    EXPECT_EQ(dayNumber(1899, 12, 30), 0);
    EXPECT_EQ(dayNumber(2000, 1, 1), 36526);
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM Sample WHERE Vague_Date_End < Vague_Date_Start"), 0);
}

// Germany's border as the maps draw it: the union of the Länder in the build's
// add-in folder, read by GDAL and tested by GEOS, apart from the generator's own code.
class MapsGermany {
public:
    // Reads every Land, gathers the polygons in one collection and joins them, so that inner
    // borders vanish and the hole of a Land is filled by the Land lying in it.
    MapsGermany() {
        const auto file = std::filesystem::path(BRINDLE_ADDIN_DIR) / "maps" / "laender.geojson";
        if (GDALGetDriverByName("GeoJSON") == nullptr) GDALAllRegister();
        const char* const drivers[] = {"GeoJSON", nullptr};
        const std::unique_ptr<void, decltype(&GDALClose)> dataset(
            GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr), &GDALClose);
        OGRLayerH layer = dataset ? GDALDatasetGetLayer(dataset.get(), 0) : nullptr;
        if (layer == nullptr) throw std::runtime_error("Cannot read " + file.string());
        Geometry all(OGR_G_CreateGeometry(wkbMultiPolygon), &OGR_G_DestroyGeometry);
        for (OGR_L_ResetReading(layer);;) {
            // OGR_G_AddGeometry copies the polygon, so each feature can be destroyed at the end of
            // its round.
            const std::unique_ptr<void, void (*)(void*)> feature(OGR_L_GetNextFeature(layer), [](void* f) {
                OGR_F_Destroy(static_cast<OGRFeatureH>(f));
            });
            if (!feature) break;
            OGRGeometryH land = OGR_F_GetGeometryRef(static_cast<OGRFeatureH>(feature.get()));
            // wkbFlatten takes off a height flag, so polygons with and without heights are both
            // known as such; a Land of several pieces is added piece by piece, as a multipolygon
            // takes only polygons.
            if (wkbFlatten(OGR_G_GetGeometryType(land)) == wkbPolygon)
                OGR_G_AddGeometry(all.get(), land);
            else
                for (int i = 0; i < OGR_G_GetGeometryCount(land); ++i)
                    OGR_G_AddGeometry(all.get(), OGR_G_GetGeometryRef(land, i));
        }
        union_.reset(OGR_G_UnionCascaded(all.get()));
        if (!union_) throw std::runtime_error("GDAL cannot join the Länder of " + file.string());
        prepared_.reset(OGRCreatePreparedGeometry(union_.get()));
    }

    bool holds(double lat, double lon) const {
        const Geometry point(OGR_G_CreateGeometry(wkbPoint), &OGR_G_DestroyGeometry);
        // Longitude goes in as x and latitude as y. The test that follows leaves out points right
        // on the border.
        OGR_G_SetPoint_2D(point.get(), 0, lon, lat);
        return OGRPreparedGeometryContains(prepared_.get(), point.get());
    }

private:
    using Geometry = std::unique_ptr<std::remove_pointer_t<OGRGeometryH>, decltype(&OGR_G_DestroyGeometry)>;
    // The prepared geometry refers to the union, so the union is declared first and destroyed
    // last.
    Geometry union_{nullptr, &OGR_G_DestroyGeometry};
    std::unique_ptr<std::remove_pointer_t<OGRPreparedGeometryH>, decltype(&OGRDestroyPreparedGeometry)> prepared_{
        nullptr, &OGRDestroyPreparedGeometry};
};

// The border the sample draws its places in is that of the maps: the cities
// inside the holes of other Länder (Berlin, Bremen) and the islands are in
// Germany; the seas and the neighbours' cities are not; and over a grid of
// points across Germany's box both borders agree.
TEST(GermanBorderTest, IsTheBorderOfTheMaps) {
    const struct {
        const char* place;
        double lat, lon;
        bool german;
    } places[] = {
        {"Berlin, in a hole of Brandenburg", 52.52, 13.40, true},
        {"Bremen, in a hole of Niedersachsen", 53.08, 8.80, true},
        {"Hamburg", 53.55, 10.00, true},
        {"Munich", 48.14, 11.58, true},
        {"Westerland on Sylt", 54.91, 8.31, true},
        {"Bergen auf Rügen", 54.42, 13.43, true},
        {"Hameln, in the home region", 52.10, 9.36, true},
        {"North Sea off Ostfriesland", 54.20, 7.00, false},
        {"Baltic north of Rügen", 55.00, 13.50, false},
        {"Amsterdam", 52.37, 4.90, false},
        {"Luxembourg", 49.61, 6.13, false},
        {"Nancy", 48.69, 6.18, false},
        {"Zurich", 47.37, 8.54, false},
        {"Prague", 50.08, 14.43, false},
        {"Szczecin", 53.43, 14.55, false},
        {"Copenhagen", 55.68, 12.57, false},
    };
    const MapsGermany maps;
    for (const auto& p : places) {
        // Both borders are asked about each place, so a failure of one alone points to that border
        // and a failure of both to the table.
        EXPECT_EQ(insideGermany(p.lat, p.lon), p.german) << p.place;
        EXPECT_EQ(maps.holds(p.lat, p.lon), p.german) << p.place << " (maps)";
    }

    const GeoBox box = germanyBox();
    EXPECT_NEAR(box.south, 47.27, 0.05);  // the Alps
    EXPECT_NEAR(box.north, 55.06, 0.05);  // Sylt
    EXPECT_NEAR(box.west, 5.87, 0.05);    // near Aachen
    EXPECT_NEAR(box.east, 15.04, 0.05);   // near Görlitz
    // The middles of a grid's cells: the box's edges run through border points.
    std::vector<std::string> disagree;
    long inside = 0;
    constexpr int kSteps = 150;
    for (int i = 0; i < kSteps; ++i)
        for (int j = 0; j < kSteps; ++j) {
            // The half step puts each point in the middle of its cell: the first lies 0.5/150 of
            // the height above the south edge, the last as far below the north edge.
            const double lat = box.south + (box.north - box.south) * (i + 0.5) / kSteps;
            const double lon = box.west + (box.east - box.west) * (j + 0.5) / kSteps;
            const bool german = insideGermany(lat, lon);
            inside += german;
            if (german != maps.holds(lat, lon))
                disagree.push_back(platform::formatGeneral(lat) + " " + platform::formatGeneral(lon));
        }
    EXPECT_TRUE(disagree.empty()) << disagree.size() << " points, first " << disagree.front();
    // Germany fills a little over half of its box.
    EXPECT_GT(inside, kSteps * kSteps / 2);
    EXPECT_LT(inside, kSteps * kSteps * 3 / 4);
}

// How a sample's place reads to an export, and whether it keeps to the border.
struct Placed {
    std::string kind;     // one of the mix's kinds; empty when the place is wrong
    std::string problem;  // why it is wrong
};

// A German reference as an export places it: the centre of the finest square
// it names (a QYX minute row read as its letter), in ETRS89.
std::pair<double, double> squareCentre(spatial::GeodeticCalls& library, std::string reference, bool qyx) {
    // The samples give the minute row as a digit, the centre is found from a letter: 3920325
    // becomes 39203B5, since 'A' + '2' - '1' is 'B'. A reference without a column digit stays as
    // it is.
    if (qyx && reference.size() >= 7) reference[5] = static_cast<char>('A' + reference[5] - '1');
    const spatial::GridCentre centre =
        spatial::GridSquareCentre(reference, qyx ? spatial::GridNotation::Minute : spatial::GridNotation::Quadrant);
    const spatial::TLatLong placed = spatial::CentreToOutputLatLong(library, centre.X, centre.Y);
    return {platform::parseFloat(placed.Lat), platform::parseFloat(placed.Long)};
}

// Only a ConversionError means no; other errors go on to the caller and fail the test.
bool inGermanSeries(const std::string& reference) {
    try {
        spatial::CheckSheetInSeries(reference);
        return true;
    } catch (const platform::ConversionError&) {
        return false;
    }
}

std::string at(double lat, double lon) { return platform::formatGeneral(lat) + " " + platform::formatGeneral(lon); }

// Each check names either a kind of the mix or a problem, never both. Places in a German grid,
// LTLN and UTM are tested on the maps' border instead of the generator's own, British ones on a
// rough box.
class PlaceReader {
public:
    PlaceReader(spatial::GeodeticBinding& library, platform::Feedback& ui)
        : library_(library), definitions_(BRINDLE_ADDIN_DIR, library, ui), qqq_(definitions_.FindSystem("QQQ")) {
        if (qqq_ == nullptr) throw std::runtime_error("No QQQ definition in " BRINDLE_ADDIN_DIR);
    }

    Placed read(const std::string& system, const std::string& reference, std::optional<double> lat,
                std::optional<double> lon) {
        // German references go first, as they can be placed without a latitude; for the other
        // systems the check after this makes *lat valid. The longitude is not looked at, so a
        // caller has to give both or neither.
        if (system == "QQQ" || system == "QYX") return german(system, reference, lat, lon);
        if (!lat) return {"", "has no latitude and longitude"};
        if (system == "LTLN") return latLong(reference, *lat, *lon);
        if (system == "UTM") return utm(reference, *lat, *lon);
        if (system == "OSGB") return british(reference, *lat, *lon);
        return {"", "is in the unexpected system " + system};
    }

private:
    Placed german(const std::string& system, const std::string& reference, std::optional<double> lat,
                  std::optional<double> lon) {
        // The order decides the kind. A sheet north of the series ends here, before a centre is
        // asked for; the centre is tested before the latitude, so that a sample without one still
        // has to lie in Germany by its square.
        if (!inGermanSeries(reference)) return {"German grid north of the German sheets", ""};
        const auto [centreLat, centreLon] = squareCentre(library_, reference, system == "QYX");
        if (!germany_.holds(centreLat, centreLon))
            return {"", "has its square's centre at " + at(centreLat, centreLon) + ", outside Germany"};
        if (!lat) return {"German grid without latitude", ""};
        if (!germany_.holds(*lat, *lon)) return {"", "lies outside Germany"};
        return {system + " in Germany", ""};
    }

    // An export converts such a sample by its latitude and longitude; beyond the
    // German sheets it leaves the sample out.
    bool onGermanSheets(double lat, double lon) {
        const std::string square = qqq_->LatLongToRef(platform::formatGeneral(lat), platform::formatGeneral(lon));
        // An answer that begins with LTLN names no sheet, and the series is then not asked.
        return square.compare(0, 4, "LTLN") != 0 && inGermanSeries(square);
    }

    Placed latLong(const std::string& reference, double lat, double lon) {
        static const std::regex form("([0-9]+\\.[0-9]+)([NS]), ([0-9]+\\.[0-9]+)([EW])");
        std::smatch parts;
        if (!std::regex_match(reference, parts, form)) return {"", "has an unreadable reference"};
        // The sign comes from the letter: 52.0300N, 0.5000W gives 52.03 and -0.5.
        const double north = platform::parseFloat(parts[1].str(), {'.', ','}) * (parts[2] == "S" ? -1 : 1);
        const double east = platform::parseFloat(parts[3].str(), {'.', ','}) * (parts[4] == "W" ? -1 : 1);
        // The reference has four decimals, so rounding can move it by half of the last one,
        // 0.00005 degrees.
        if (std::fabs(north - lat) > 5e-5 || std::fabs(east - lon) > 5e-5)
            return {"", "is not the place of its reference"};
        // Asked before the border: a place abroad is fine only where it lies beyond the sheets,
        // while one on the sheets is kept by an export and so has to be in Germany.
        if (!onGermanSheets(lat, lon)) return {"LTLN abroad, beyond the German sheets", ""};
        if (!germany_.holds(lat, lon)) return {"", "lies outside Germany"};
        return {"LTLN in Germany", ""};
    }

    // The reference names the point's easting and northing in its zone, to the metre.
    Placed utm(const std::string& reference, double lat, double lon) {
        int zone = 0;
        char band = 0;
        double easting = 0, northing = 0;
        // All four values must be read: 32U 500000 5761038 gives zone 32, band U and the two
        // distances. The band is read but not compared.
        if (std::sscanf(reference.c_str(), "%d%c %lf %lf", &zone, &band, &easting, &northing) != 4)
            return {"", "has an unreadable reference"};
        double x = 0, y = 0;
        // Longitude goes before latitude, and 0 is the answer of a failed conversion.
        if (library_.coordtrans(lon, lat, GEODLL_COORDSYS_GEOGRAPHIC_DEGREES, GEODLL_REFSYS_WGS84, x, y,
                                GEODLL_COORDSYS_UTM, GEODLL_REFSYS_ETRS89, static_cast<std::uint32_t>(zone)) == 0)
            return {"", "cannot be put into UTM zone " + std::to_string(zone) + ": " + library_.geterrorcode()};
        // The reference is in whole metres, so a metre is left for rounding.
        if (std::fabs(x - easting) > 1 || std::fabs(y - northing) > 1)
            return {"", "is " + platform::formatFixed(x, 0) + " " + platform::formatFixed(y, 0) + " in UTM"};
        if (!germany_.holds(lat, lon)) return {"", "lies outside Germany"};
        return {"UTM in Germany", ""};
    }

    Placed british(const std::string& reference, double lat, double lon) {
        static const std::regex gridReference("[HNOST][A-HJ-Z] [0-9]{4} [0-9]{4}");
        if (!std::regex_match(reference, gridReference)) return {"", "is no British grid reference"};
        if (lat < 49.9 || lat > 60.9 || lon < -8.7 || lon > 1.8) return {"", "lies outside Great Britain"};
        return {"OSGB in Britain", ""};
    }

    spatial::GeodeticBinding& library_;
    spatial::TSpatialSystemList definitions_;
    spatial::TSpatialSystem* qqq_;
    MapsGermany germany_;
};

// What the demo's distribution map shows: every place given in a German grid,
// as latitude and longitude or in UTM that an export keeps lies in Germany (a
// grid reference with the centre of its square, where the map puts the dot),
// read back by the program's own conversions and tested on the maps' border.
// And the mix stays: each system in its share, the British references in
// Britain, the places abroad, the samples without a latitude and the sheets
// north of the German ones still there, most records from the home region.
TEST(SamplePlacesTest, PlacesInGermanGridsLatitudeAndLongitudeOrUtmLieInGermanyAndTheMixStays) {
    platform::RecordingFeedback ui;
    spatial::GeodeticBinding library(BRINDLE_ADDIN_DIR, ui);
    PlaceReader reader(library, ui);
    // The demo's sample, and the one most tests read.
    for (const SampleOptions& options : {SampleOptions{}, SampleOptions{6000, 7}}) {
        SCOPED_TRACE("seed " + std::to_string(options.seed));
        const auto db = SqliteConnection::openInMemory();
        fillSampleDatabase(*db, options, library);
        std::map<std::string, long> kinds;
        std::vector<std::string> wrong;
        long samples = 0;
        long home = 0;
        long named = 0;
        for (RowSet rows = db->query("SELECT replace(Spatial_Ref, '/', ''), Spatial_Ref_System, Lat, Long, "
                                     "Location_Name FROM Sample");
             !rows.eof(); rows.next(), ++samples) {
            const std::string reference = rows.field(0).asText();
            const std::string system = rows.field(1).asText();
            // Both stay empty when Lat is null, which keeps the rule of read() that they come
            // together.
            std::optional<double> lat, lon;
            if (!rows.field(2).isNull()) {
                lat = rows.field(2).asFloat();
                lon = rows.field(3).asFloat();
            }
            const Placed placed = reader.read(system, reference, lat, lon);
            // An empty kind marks a wrong place. The text is gathered and the loop goes on, so the
            // failure can give a count as well as the first case.
            if (placed.kind.empty())
                wrong.push_back(system + " " + reference + (lat ? " at " + at(*lat, *lon) : "") + " " + placed.problem);
            ++kinds[placed.kind];
            // A kind that ends in Germany is given only to samples that have a latitude, so the
            // test of the kind has to come first to make *lat valid.
            if (placed.kind.ends_with("in Germany") && *lat >= 51.4 && *lat <= 52.6 && *lon >= 8.4 && *lon <= 10.6) {
                ++home;
                named += !rows.field(4).isNull();
            }
        }
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << samples << " samples, first: " << wrong.front();

        // The shares of the generator's mix; each kind keeps between half and one and a half times its share.
        const struct {
            const char* kind;
            double share;
        } mix[] = {
            {"QQQ in Germany", 0.45},
            {"QYX in Germany", 0.20},
            {"LTLN in Germany", 0.12},
            {"UTM in Germany", 0.11},
            {"OSGB in Britain", 0.04},
            {"LTLN abroad, beyond the German sheets", 0.05},
            {"German grid without latitude", 0.02},
            {"German grid north of the German sheets", 0.01},
        };
        // The shares add up to 1. With 2000 samples the QQQ share of 0.45 means 900, so 450 to
        // 1350 pass, and the last share of 0.01 means 20, so 10 to 30. A kind that never came up
        // reads as 0 and fails the lower bound.
        for (const auto& m : mix) {
            EXPECT_GE(kinds[m.kind], m.share * samples / 2) << m.kind;
            EXPECT_LE(kinds[m.kind], m.share * samples * 1.5) << m.kind;
        }
        // Six in ten German places come from the Weserbergland, most of them with a place name.
        const long german = kinds["QQQ in Germany"] + kinds["QYX in Germany"] + kinds["LTLN in Germany"] +
                            kinds["UTM in Germany"];
        EXPECT_GT(home, german / 2);
        EXPECT_LT(home, german * 7 / 10);
        EXPECT_GT(named, home * 7 / 10);
    }
}

class SampleFileTest : public ::testing::Test {
protected:
    platform::RecordingFeedback ui;
    spatial::GeodeticBinding library{BRINDLE_ADDIN_DIR, ui};
    // The folder bears the test's name, so the tests do not meet, and is emptied first, as a file
    // left by an earlier run would make the writing refuse.
    void SetUp() override {
        folder = std::filesystem::path(BRINDLE_BINARY_DIR) / "test-output" / "db-sample" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    std::filesystem::path folder;
};

TEST_F(SampleFileTest, AnExistingFileIsNeverOverwritten) {
    const auto file = folder / "records.db";
    // The stream is a temporary and is closed at the end of the line, so the notes are on disk
    // before the writing is tried.
    std::ofstream(file) << "my notes";
    EXPECT_THROW(writeSampleDatabase(file, {100, 1}, library), std::runtime_error);
    std::ifstream in(file);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "my notes");
}

TEST_F(SampleFileTest, TheFileIsAnIntactDatabaseThatAnotherSqliteReaderOpens) {
    const auto file = folder / "records.db";
    const SampleSummary summary = writeSampleDatabase(file, {900, 3}, library);
    EXPECT_FALSE(std::filesystem::exists(folder / "records.db.part"));
    {
        // Closed at the end of the block, before the other reader opens the file. An intact
        // database answers with the one row ok.
        const auto db = SqliteConnection::open(file, OpenMode::ReadOnly);
        EXPECT_EQ(db->query("PRAGMA integrity_check").field(0).asText(), "ok");
    }
    // Python's own sqlite3 opens the file and prints the number of occurrences and whether any
    // sample has a latitude, here 900 True.
    const std::string command = std::string(BRINDLE_PYTHON) +
                                " -c \"import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); "
                                "print(c.execute('SELECT COUNT(*) FROM Taxon_Occurrence').fetchone()[0], "
                                "c.execute('SELECT COUNT(*) FROM Sample WHERE Lat IS NOT NULL').fetchone()[0] > 0)\" " +
                                file.string();
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    char line[128] = {};
    ASSERT_TRUE(fgets(line, sizeof line, pipe.get()));
    EXPECT_EQ(std::string(line), std::to_string(summary.occurrences) + " True\n");
}

}  // namespace
}  // namespace brindle::sample
