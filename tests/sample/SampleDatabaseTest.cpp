// The records schema and the sample records database.
#include "db/SqliteConnection.h"
#include "db/HostSchema.h"
#include "db/RecordsWriter.h"
#include "sample/SampleDatabase.h"
#include "sample/SampleGeography.h"
#include "db/TableChecksum.h"
#include "geodll/Cs2cs.h"
#include "platform/Regional.h"
#include "platform/RecordingFeedback.h"
#include "spatial/GeoDll32.h"
#include "spatial/SpatialSystemList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <vector>

namespace brindle::sample {
namespace {

using namespace db;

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
        std::set<std::string> present;
        for (RowSet rows = db->query("SELECT name FROM pragma_table_info(?)", {table}); !rows.eof(); rows.next())
            present.insert(rows.field(0).asText());
        for (const auto& column : columns) EXPECT_TRUE(present.count(column)) << table << "." << column;
    }
    // Lat and Long are floating point; keys are texts.
    EXPECT_EQ(db->query("SELECT type FROM pragma_table_info('Sample') WHERE name = 'Lat'").field(0).asText(), "FLOAT");
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'IX_%'"), 9);
}

TEST(SampleGeographyTest, ReferencesAgreeWithTheMtbGraticule) {
    // 52.03 N, 9.07 E lies in sheet 3920, quadrant 3, quarters 2 and 4; minute row 2, column 5.
    EXPECT_EQ(qqqReference(52.03, 9.07, 3), "3920324");
    EXPECT_EQ(qqqReference(52.03, 9.07, 0), "3920");
    EXPECT_EQ(qyxReference(52.03, 9.07), "3920325");
    // Sheet 0900 would be column 0: outside; row 9, column 1 is the grid's north-west sheet.
    EXPECT_EQ(qqqReference(55.07, 5.9, 1), "09011");
    EXPECT_EQ(qqqReference(52.0, 5.5, 1), std::nullopt);
    EXPECT_EQ(latLongReference(52.03, -0.5), "52.0300N, 0.5000W");
    EXPECT_EQ(utmReference(52.0, 9.0), "32U 500000 5761038");
    EXPECT_EQ(osgbReference(51.5007, -0.1246), "TQ 3015 7969");
}

class SampleDatabaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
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
    const auto sums = hostTableChecksums(*db);
    EXPECT_EQ(hostTableChecksums(*again), sums);
    const auto otherSums = hostTableChecksums(*other);
    EXPECT_NE(otherSums.at("Sample"), sums.at("Sample"));
    EXPECT_NE(otherSums.at("Taxon_Determination"), sums.at("Taxon_Determination"));
    EXPECT_EQ(otherSums.at("Index_Taxon_Name"), sums.at("Index_Taxon_Name"));  // one dictionary for all
}

TEST_F(SampleDatabaseTest, HoldsEveryKindOfSpatialReference) {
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
    double south, north, west, east;
};

Bounds boundsOf(const std::string& reference, bool qyx) {
    const int row = std::stoi(reference.substr(0, 2));
    const int column = std::stoi(reference.substr(2, 2));
    double south = 55.1 - (row - 8) * 0.1;
    double west = 35.0 / 6 + (column - 1) / 6.0;
    double height = 0.1;
    double width = 1.0 / 6;
    for (std::size_t i = 4; i < reference.size() && (i == 4 || !qyx); ++i) {
        const int quadrant = reference[i] - '0';
        height /= 2;
        width /= 2;
        if (quadrant <= 2) south += height;
        if (quadrant == 2 || quadrant == 4) west += width;
    }
    if (qyx && reference.size() >= 6) {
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
        if (full.compare(0, s.reference.size(), s.reference) != 0)
            misplaced.push_back(describe(s) + " converts to " + full);
        points.push_back({s.lat, s.lon});
    }
    EXPECT_TRUE(misplaced.empty()) << misplaced.size() << " of " << samples.size() << ", first " << misplaced.front();

    misplaced.clear();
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
    const auto names = [&](const std::string& where) {
        return count(*db,
                     "SELECT COUNT(*) FROM Index_Taxon_Name ITN "
                     "JOIN Taxon_List_Item TLI ON TLI.Taxon_List_Item_Key = ITN.Taxon_List_Item_Key "
                     "JOIN Taxon_Version TV ON TV.Taxon_Version_Key = TLI.Taxon_Version_Key "
                     "JOIN Taxon T ON T.Taxon_Key = TV.Taxon_Key WHERE " + where);
    };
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
    EXPECT_EQ(dayNumber(1899, 12, 30), 0);
    EXPECT_EQ(dayNumber(2000, 1, 1), 36526);
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM Sample WHERE Vague_Date_End < Vague_Date_Start"), 0);
}

class SampleFileTest : public ::testing::Test {
protected:
    platform::RecordingFeedback ui;
    spatial::GeodeticBinding library{BRINDLE_ADDIN_DIR, ui};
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
        const auto db = SqliteConnection::open(file, OpenMode::ReadOnly);
        EXPECT_EQ(db->query("PRAGMA integrity_check").field(0).asText(), "ok");
    }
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
