// The import into a records database: each row's sample, occurrence,
// determination and status, one taxon per name, the rows left out and why,
// and that a failed or cancelled import leaves no database behind.
#include "dwc/Importer.h"

#include "db/Connection.h"
#include "db/HostSchema.h"
#include "db/RecordsWriter.h"
#include "db/SqliteConnection.h"
#include "dwc/Archive.h"
#include "dwc/ArchiveFiles.h"
#include "dwc/TermMapping.h"
#include "geodll/Cs2cs.h"
#include "platform/RecordingFeedback.h"
#include "spatial/GeoDll32.h"
#include "spatial/GridSquareCentre.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace brindle;
using namespace brindle::dwc;
using brindle_test::ScratchFolder;

// The text is tab-separated although writeCsv names the file .csv, so quote marks in a value are
// plain text. Row::line() writes by position, so a new column has to be added here and there at
// the same place.
const std::string kHeader =
    "occurrenceID\tscientificName\tscientificNameAuthorship\tvernacularName\tlanguage\tdecimalLatitude\t"
    "decimalLongitude\tgeodeticDatum\tverbatimCoordinates\tverbatimCoordinateSystem\teventDate\tyear\t"
    "establishmentMeans\toccurrenceStatus\tlocality\n";

// A row of the test's simple CSV, its fields in the order of kHeader.
struct Row {
    // The empty initialisers let a test name only the fields its case is about. Designated
    // initialisers must follow the order of declaration, so moving a field here breaks the rows
    // that name it.
    std::string id{}, name{}, authorship{}, vernacular{}, language{}, lat{}, lon{}, datum{}, verbatim{},
        verbatimSystem{}, date{}, year{}, means{}, status{}, locality{};
    // Values are written as they are, without quoting or escaping. A tab or line break in one
    // would shift the columns after it or split the row.
    std::string line() const {
        return id + '\t' + name + '\t' + authorship + '\t' + vernacular + '\t' + language + '\t' + lat + '\t' + lon +
               '\t' + datum + '\t' + verbatim + '\t' + verbatimSystem + '\t' + date + '\t' + year + '\t' + means +
               '\t' + status + '\t' + locality + '\n';
    }
};

class ImporterTest : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration, so feedback_ has to stay declared
    // before library_, which takes it here.
    ImporterTest() : library_(BRINDLE_ADDIN_DIR, feedback_) {}

    fs::path writeCsv(const std::vector<Row>& rows) {
        std::string text = kHeader;
        for (const Row& row : rows) text += row.line();
        const fs::path file = folder_ / "download.csv";
        brindle_test::writeBytes(file, text);
        return file;
    }

    // The rows into an in-memory database; each left-out row's id and cause.
    ImportSummary importRows(const std::vector<Row>& rows) {
        const auto archive = OccurrenceArchive::open(writeCsv(rows));
        db::createRecordsTables(*connection_);
        db::Transaction transaction(*connection_);
        // The importer neither opens nor ends the transaction in this path: the caller holds it
        // around the whole call and commits only after it returns. An exception would skip the
        // commit.
        const ImportSummary summary =
            importRecords(*archive, *connection_, library_, feedback_, [this](const Record& r, LeftOutCause c) {
                // Rows without an occurrenceID share the empty key, and a later one replaces an
                // earlier one. A test that looks at causes therefore gives its rows distinct ids,
                // or leaves out only one row without an id.
                leftOut_[std::string(r.key())] = c;
            });
        transaction.commit();
        return summary;
    }

    // The one sample of the occurrence whose row had this place in its locality.
    db::RowSet sampleAt(const std::string& locality) {
        return connection_->query(
            "SELECT Spatial_Ref, Spatial_Ref_System, Lat, Long, Vague_Date_Start, Vague_Date_End, Vague_Date_Type "
            "FROM Sample WHERE Location_Name = ?",
            {locality});
    }

    platform::RecordingFeedback feedback_;
    spatial::GeodeticBinding library_;
    std::unique_ptr<db::SqliteConnection> connection_ = db::SqliteConnection::openInMemory();
    ScratchFolder folder_;
    std::map<std::string, LeftOutCause> leftOut_;
};

TEST_F(ImporterTest, EachRowThatCannotBeImportedIsLeftOutWithItsCause) {
    // Each row after the first breaks one rule. A single coordinate counts as unreadable, not as
    // no place; "nan" is no number even though common parsers accept it; quadrant 9 names no
    // square, while 0101/1 is well formed but lies on no sheet of the series. In "backwards" both
    // years can be read, but the end lies before the start.
    const std::vector<Row> rows{
        {.id = "ok", .name = "Bellis perennis L.", .lat = "52.1", .lon = "9.1", .date = "2001"},
        {.id = "absent", .name = "Bellis perennis L.", .lat = "52.1", .lon = "9.1", .status = "ABSENT"},
        {.id = "noname", .authorship = "L.", .lat = "52.1", .lon = "9.1"},
        {.id = "noplace", .name = "Bellis perennis"},
        {.id = "text", .name = "Bellis perennis", .lat = "52.1N", .lon = "9.1"},
        {.id = "onlylat", .name = "Bellis perennis", .lat = "52.1"},
        {.id = "north", .name = "Bellis perennis", .lat = "90.5", .lon = "9.1"},
        {.id = "east", .name = "Bellis perennis", .lat = "52.1", .lon = "-180.01"},
        {.id = "nan", .name = "Bellis perennis", .lat = "nan", .lon = "9.1"},
        {.id = "nad27", .name = "Bellis perennis", .lat = "52.1", .lon = "9.1", .datum = "NAD27"},
        {.id = "badgrid", .name = "Bellis perennis", .verbatim = "3920/9", .verbatimSystem = "MTB"},
        {.id = "abroad", .name = "Bellis perennis", .verbatim = "0101/1", .verbatimSystem = "MTB"},
        {.id = "baddate", .name = "Bellis perennis", .lat = "52.1", .lon = "9.1", .date = "2001-13-01"},
        {.id = "backwards", .name = "Bellis perennis", .lat = "52.1", .lon = "9.1", .date = "2003/2001"},
    };
    const ImportSummary summary = importRows(rows);
    const std::map<std::string, LeftOutCause> expected{
        {"absent", LeftOutCause::Absent},
        {"noname", LeftOutCause::NoName},
        {"noplace", LeftOutCause::NoPlace},
        {"text", LeftOutCause::UnreadableCoordinates},
        {"onlylat", LeftOutCause::UnreadableCoordinates},
        {"north", LeftOutCause::OutsideRange},
        {"east", LeftOutCause::OutsideRange},
        {"nan", LeftOutCause::UnreadableCoordinates},
        {"nad27", LeftOutCause::UnknownDatum},
        {"badgrid", LeftOutCause::UnreadableGridReference},
        {"abroad", LeftOutCause::OutsideGridSeries},
        {"baddate", LeftOutCause::UnreadableDate},
        {"backwards", LeftOutCause::UnreadableDate},
    };
    // Comparing the whole map also proves that "ok" was not reported and that no row was reported
    // under another id.
    EXPECT_EQ(leftOut_, expected);
    EXPECT_EQ(summary.rows, 14);
    EXPECT_EQ(summary.imported, 1);
    EXPECT_EQ(connection_->query("SELECT COUNT(*) FROM Taxon_Occurrence").field(0).asInteger(), 1);
    // The counts of the causes add up to the 13 rows left out: three ones, then 3, 2, three more
    // ones and 2. A cause that no row had, such as unreadable projected coordinates, gets no line.
    EXPECT_EQ(summary.text(),
              "14 rows read, 1 occurrences of 1 taxa imported, 13 left out\n"
              "  1  recorded as absent (occurrenceStatus)\n"
              "  1  no scientificName\n"
              "  1  no place: neither decimal coordinates nor an MTB reference\n"
              "  3  decimalLatitude or decimalLongitude is no number\n"
              "  2  coordinates outside -90 to 90 and -180 to 180 degrees\n"
              "  1  a geodeticDatum the geodetic library does not know\n"
              "  1  an MTB reference that names no grid square\n"
              "  1  an MTB sheet outside the German series\n"
              "  2  a date that cannot be read");
}

TEST_F(ImporterTest, PointsOfOtherDatumsGoIntoWgs84AsProjTransformsThem) {
    // A decimal comma is read like a point. EPSG:31467 is a projected system, but the values
    // beside it are degrees, so just its datum counts and "gk3" must land where "dhdn" does.
    importRows({
        {.name = "A a", .lat = "52.1", .lon = "9.1", .locality = "wgs84"},
        {.name = "A a", .lat = "52,1", .lon = "9,1", .locality = "comma"},
        {.name = "A a", .lat = "52.1", .lon = "9.1", .datum = "DHDN", .locality = "dhdn"},
        {.name = "A a", .lat = "52.1", .lon = "9.1", .datum = "EPSG:31467", .locality = "gk3"},
        {.name = "A a", .lat = "52.1", .lon = "9.1", .datum = "ETRS89", .locality = "etrs89"},
    });
    // PROJ's own cs2cs gives the expected point, so the geodetic library is not checked against
    // itself. EPSG:4314 is DHDN in degrees and EPSG:4326 is WGS 84, both with latitude first.
    const auto oracle = geodll::test::runCs2cs("EPSG:4314", "EPSG:4326", {{52.1, 9.1}});
    ASSERT_EQ(oracle.size(), 1u);
    for (const char* place : {"wgs84", "comma", "etrs89"}) {
        db::RowSet sample = sampleAt(place);
        ASSERT_FALSE(sample.eof()) << place;
        // The tolerance of 1e-6 degrees, about a decimetre, leaves room for a transformation
        // between ETRS89 and WGS 84 but not for a datum shift like that of DHDN.
        EXPECT_NEAR(sample.field(2).asFloat(), 52.1, 1e-6) << place;
        EXPECT_NEAR(sample.field(3).asFloat(), 9.1, 1e-6) << place;
        EXPECT_EQ(sample.field(0).asText(), "52.1000N, 9.1000E") << place;
        EXPECT_EQ(sample.field(1).asText(), "LTLN");
    }
    for (const char* place : {"dhdn", "gk3"}) {
        db::RowSet sample = sampleAt(place);
        ASSERT_FALSE(sample.eof()) << place;
        // 1e-7 degrees is about a centimetre on the ground, so a transformation with other
        // parameters than PROJ's would show.
        EXPECT_NEAR(sample.field(2).asFloat(), oracle[0][0], 1e-7) << place;
        EXPECT_NEAR(sample.field(3).asFloat(), oracle[0][1], 1e-7) << place;
        // The datum shift in Germany is about a hundred metres: far more than the tolerance.
        EXPECT_GT(std::hypot(sample.field(2).asFloat() - 52.1, sample.field(3).asFloat() - 9.1), 1e-4);
    }
}

TEST_F(ImporterTest, AnMtbReferenceBecomesTheHostsReferenceWithAPointInsideItsSquare) {
    // The first three rows have only a grid reference, so their point must come from the square.
    // The next three also have a point, which is kept while the reference is taken from the
    // verbatim text if it can be read. "near the church" cannot, and that row falls back to its
    // coordinates instead of being left out.
    importRows({
        {.name = "A a", .verbatim = "3920/4", .verbatimSystem = "MTB", .locality = "quadrant"},
        {.name = "A a", .verbatim = "3920.41", .verbatimSystem = "TK 25", .locality = "sixteenth"},
        {.name = "A a", .verbatim = "3920/4B5", .verbatimSystem = "Messtischblatt", .locality = "minute"},
        {.name = "A a", .lat = "52.01", .lon = "9.05", .verbatim = "3920 4", .verbatimSystem = "mtbq",
         .locality = "given point"},
        {.name = "A a", .lat = "52.01", .lon = "9.05", .verbatim = "near the church", .verbatimSystem = "MTB",
         .locality = "words"},
        {.name = "A a", .lat = "52.01", .lon = "9.05", .verbatim = "32U 512345 5763241", .verbatimSystem = "UTM",
         .locality = "utm"},
    });
    const struct {
        const char* place;
        const char* reference;
        const char* system;
    } expected[] = {{"quadrant", "39204", "QQQ"}, {"sixteenth", "392041", "QQQ"}, {"minute", "3920425", "QYX"}};
    // 3920/4B5 is stored as 3920425: sheet 3920, quadrant 4, row B as 2, column 5.
    // withMinuteRowLetter() turns it back into 39204B5 before the cell is built with the minute
    // notation.
    for (const auto& e : expected) {
        db::RowSet sample = sampleAt(e.place);
        ASSERT_FALSE(sample.eof()) << e.place;
        EXPECT_EQ(sample.field(0).asText(), e.reference);
        EXPECT_EQ(sample.field(1).asText(), e.system);
        // The point is the square's centre, moved from the graticule's DHDN into WGS 84.
        const auto cell = spatial::GridSquareCell(withMinuteRowLetter({e.reference, e.system}),
                                                  std::string(e.system) == "QYX" ? spatial::GridNotation::Minute
                                                                                 : spatial::GridNotation::Quadrant);
        // Half the height and width added to the south-west corner give the centre in DHDN
        // degrees, latitude first as EPSG:4314 orders them.
        const auto centre = geodll::test::runCs2cs(
            "EPSG:4314", "EPSG:4326", {geodll::test::Pair{cell.south + cell.height / 2, cell.west + cell.width / 2}});
        EXPECT_NEAR(sample.field(2).asFloat(), centre[0][0], 1e-7) << e.place;
        EXPECT_NEAR(sample.field(3).asFloat(), centre[0][1], 1e-7) << e.place;
    }
    db::RowSet given = sampleAt("given point");
    EXPECT_EQ(given.field(0).asText(), "39204");
    EXPECT_EQ(given.field(1).asText(), "QQQ");
    // Compared as equal doubles, not merely near: a WGS 84 point given in the row is stored as it
    // is and not replaced by the centre of the square.
    EXPECT_DOUBLE_EQ(given.field(2).asFloat(), 52.01);
    db::RowSet words = sampleAt("words");
    EXPECT_EQ(words.field(0).asText(), "52.0100N, 9.0500E");
    EXPECT_EQ(words.field(1).asText(), "LTLN");
    db::RowSet utm = sampleAt("utm");
    // The band letter of 32U is dropped from the stored reference; the zone number stays in front
    // of easting and northing.
    EXPECT_EQ(utm.field(0).asText(), "32 512345 5763241");
    EXPECT_EQ(utm.field(1).asText(), "UTM");
    EXPECT_DOUBLE_EQ(utm.field(2).asFloat(), 52.01);
}

// A server refuses texts longer than the host's columns; an umlaut is one character.
TEST_F(ImporterTest, TextsLongerThanTheHostsColumnsAreCutToTheirWidthsBetweenCharacters) {
    std::string locality;
    // Thirty repeats make 150 characters in 210 bytes, so a cut counted in bytes and one counted
    // in characters end at different places.
    for (int i = 0; i < 30; ++i) locality += "Bödeß";  // five characters in seven bytes
    const std::string name = "Hieracium pilosella subsp. trichophorum var. longissimum-angustifolium";
    importRows({{.name = name, .authorship = std::string(70, 'A'), .vernacular = locality, .lat = "52", .lon = "9",
                 .locality = locality}});
    // A width of 100 characters is 20 repeats of five, which are 20 * 7 = 140 bytes. A cut at 100
    // bytes would keep only about 71 characters.
    EXPECT_EQ(connection_->query("SELECT Location_Name FROM Sample").field(0).asText(), locality.substr(0, 20 * 7));
    // The name has 70 characters, all of them ASCII, so here 60 bytes are 60 characters.
    EXPECT_EQ(connection_->query("SELECT Item_Name FROM Taxon").field(0).asText(), name.substr(0, 60));
    // SQLite's LENGTH counts the characters of a text, not its bytes, so the 140 bytes of the
    // common name below count as 100.
    EXPECT_EQ(connection_->query("SELECT LENGTH(Authority) FROM Taxon").field(0).asInteger(), 65);
    EXPECT_EQ(connection_->query("SELECT LENGTH(Common_Name) FROM Index_Taxon_Name").field(0).asInteger(), 100);
}

// The grids' coordinates of a point, from PROJ; the import must find the point again.
TEST_F(ImporterTest, GaussKruegerAndUtmCoordinatesGoIntoWgs84AsProjTransformsThem) {
    // The test goes round in a circle: PROJ projects the point into each grid, the import reads
    // the printed coordinates, and the stored point has to be this one again.
    const geodll::test::Pair point{52.1, 9.1};
    const auto gk = geodll::test::runCs2cs("EPSG:4326", "EPSG:31467", {point});
    const auto utm = geodll::test::runCs2cs("EPSG:4326", "EPSG:25832", {point});
    ASSERT_EQ(gk.size(), 1u);
    ASSERT_EQ(utm.size(), 1u);
    // EPSG:31467 gives its northing first.
    const double gkEasting = std::min(gk[0][0], gk[0][1]);
    const double gkNorthing = std::max(gk[0][0], gk[0][1]);
    char gkText[64];
    char utmText[64];
    // Three decimals are millimetres, so the rounding stays well below the tolerance of 1e-7
    // degrees used further down.
    std::snprintf(gkText, sizeof gkText, "%.3f %.3f", gkEasting, gkNorthing);
    std::snprintf(utmText, sizeof utmText, "32U %.3f %.3f", utm[0][0], utm[0][1]);
    importRows({
        {.name = "A a", .verbatim = gkText, .verbatimSystem = "Gauß-Krüger", .locality = "gk"},
        {.name = "A a", .verbatim = utmText, .verbatimSystem = "UTM", .locality = "utm"},
        {.name = "A a", .verbatim = "R 3512345", .verbatimSystem = "Gauss-Krüger", .locality = "broken"},
    });
    for (const char* place : {"gk", "utm"}) {
        db::RowSet sample = sampleAt(place);
        ASSERT_FALSE(sample.eof()) << place;
        EXPECT_NEAR(sample.field(2).asFloat(), point[0], 1e-7) << place;
        EXPECT_NEAR(sample.field(3).asFloat(), point[1], 1e-7) << place;
    }
    EXPECT_EQ(sampleAt("gk").field(1).asText(), "GK3");
    EXPECT_EQ(sampleAt("utm").field(1).asText(), "UTM");
    // The "broken" row has one number where two are needed and no decimal coordinates to fall back
    // on. It has no id either, so its cause stands under the empty key.
    EXPECT_EQ(leftOut_.at(""), LeftOutCause::UnreadableProjectedCoordinates);
}

TEST_F(ImporterTest, DatesBecomeTheSamplesVagueDatesAndAnEmptyOneIsUnknown) {
    // A range of days gets the doubled type DD, and a year alone is widened to its first and last
    // day with type Y. A row without a date is still imported, with null bounds and type U.
    importRows({
        {.name = "A a", .lat = "52", .lon = "9", .date = "2001-05-03/2001-05-10", .locality = "days"},
        {.name = "A a", .lat = "52", .lon = "9", .year = "1987", .locality = "year"},
        {.name = "A a", .lat = "52", .lon = "9", .locality = "none"},
    });
    db::RowSet days = sampleAt("days");
    EXPECT_EQ(days.field(4).asInteger(), db::dayNumber(2001, 5, 3));
    EXPECT_EQ(days.field(5).asInteger(), db::dayNumber(2001, 5, 10));
    EXPECT_EQ(days.field(6).asText(), "DD");
    db::RowSet year = sampleAt("year");
    EXPECT_EQ(year.field(4).asInteger(), db::dayNumber(1987, 1, 1));
    EXPECT_EQ(year.field(5).asInteger(), db::dayNumber(1987, 12, 31));
    EXPECT_EQ(year.field(6).asText(), "Y");
    db::RowSet none = sampleAt("none");
    EXPECT_TRUE(none.field(4).isNull());
    EXPECT_TRUE(none.field(5).isNull());
    EXPECT_EQ(none.field(6).asText(), "U");
}

TEST_F(ImporterTest, EachDistinctNameIsOneTaxonWithItsFirstAuthorityAndGermanName) {
    // The three Bellis rows differ in authority but reduce to one name, so they share one taxon
    // with three determinations. "L." comes first and stays, although "Linnaeus" follows. "Daisy"
    // is marked as English and passed over; of the two names without a language the first is kept.
    // The aggregate is a taxon of its own beside the species, told apart by its attribute.
    importRows({
        {.name = "Bellis perennis L.", .vernacular = "Daisy", .language = "en", .lat = "52", .lon = "9"},
        {.name = "Bellis perennis", .authorship = "L.", .vernacular = "Gänseblümchen", .lat = "52", .lon = "9"},
        {.name = "Bellis perennis Linnaeus", .vernacular = "Maßliebchen", .lat = "52", .lon = "9"},
        {.name = "Taraxacum officinale agg.", .lat = "52", .lon = "9", .means = "introduced"},
        {.name = "Taraxacum officinale F. H. Wigg.", .lat = "52", .lon = "9", .means = "native"},
    });
    // Each row is one taxon. The two comparisons give 1 when the list item is its own preferred
    // name and the index recommends that same item; the last column counts the preferred
    // determinations that point to it.
    db::RowSet taxa = connection_->query(
        "SELECT ITN.Actual_Name, ITN.Authority, ITN.Common_Name, TV.Attribute, T.Language, "
        "TLI.Preferred_Name = TLI.Taxon_List_Item_Key, ITN.Recommended_Taxon_List_Item_Key = TLI.Taxon_List_Item_Key, "
        "(SELECT COUNT(*) FROM Taxon_Determination TD WHERE TD.Taxon_List_Item_Key = TLI.Taxon_List_Item_Key "
        "AND TD.Preferred = 1) "
        "FROM Index_Taxon_Name ITN JOIN Taxon_List_Item TLI ON TLI.Taxon_List_Item_Key = ITN.Taxon_List_Item_Key "
        "JOIN Taxon_Version TV ON TV.Taxon_Version_Key = TLI.Taxon_Version_Key "
        "JOIN Taxon T ON T.Taxon_Key = TV.Taxon_Key ORDER BY ITN.Actual_Name, TV.Attribute");
    std::vector<std::string> seen;
    for (; !taxa.eof(); taxa.next()) {
        std::string row;
        // Columns are joined with bars, so an empty one shows as two bars in a row:
        // "L.|Gänseblümchen||la" has an empty attribute.
        for (int i = 0; i < 8; ++i) row += (i ? "|" : "") + taxa.field(i).asText();
        seen.push_back(row);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Bellis perennis|L.|Gänseblümchen||la|1|1|3",
                                              "Taraxacum officinale|F. H. Wigg.|||la|1|1|1",
                                              "Taraxacum officinale|||agg.|la|1|1|1"}));
    // Only the two Taraxacum rows state an establishment: introduced becomes S and native I,
    // sorted here as I, S. The Bellis rows state none and get no row in this table.
    db::RowSet status = connection_->query(
        "SELECT Data, Measurement_Unit_Key, Measurement_Qualifier_Key FROM Taxon_Occurrence_Data ORDER BY Data");
    std::vector<std::string> letters;
    for (; !status.eof(); status.next()) {
        letters.push_back(status.field(0).asText());
        EXPECT_EQ(status.field(1).asText(), db::kStatusMeasurement.unit);
        EXPECT_EQ(status.field(2).asText(), db::kStatusMeasurement.qualifier);
    }
    EXPECT_EQ(letters, (std::vector<std::string>{"I", "S"}));
}

TEST_F(ImporterTest, TheSummaryNamesTheEstablishmentValuesWithoutALetterOnce) {
    std::vector<Row> rows;
    // "native" has a letter and the empty value is not counted, which leaves 8 of the 10 rows.
    // They hold seven distinct values; the summary lists the first five in the order they were
    // met, spelled as in the file, and an ellipsis stands for c and d.
    for (const char* means : {"uncertain", "uncertain", "Unknown", "native", "", "weird", "a", "b", "c", "d"})
        rows.push_back({.name = "A a", .lat = "52", .lon = "9", .means = means});
    const ImportSummary summary = importRows(rows);
    EXPECT_EQ(summary.withoutStatusLetter, 8);
    EXPECT_EQ(summary.text(),
              "10 rows read, 10 occurrences of 1 taxa imported, 0 left out\n"
              "8 rows imported without a status, as the status table has no letter for their establishment: "
              "uncertain, Unknown, weird, a, b, …");
    EXPECT_EQ(connection_->query("SELECT COUNT(*) FROM Taxon_Occurrence_Data").field(0).asInteger(), 1);
}

// The whole import to a file, as the command line runs it.
class ImportFileTest : public ImporterTest {
protected:
    fs::path out() const { return folder_ / "records.db"; }
    fs::path excluded() const { return folder_ / "left-out.csv"; }
    // Both outputs are looked for under their final name and under that name with .part added, so
    // half-written data may not stay behind under either.
    void expectNothingWritten() const {
        EXPECT_FALSE(fs::exists(out()));
        EXPECT_FALSE(fs::exists(fs::path(out().string() + ".part")));
        EXPECT_FALSE(fs::exists(excluded()));
        EXPECT_FALSE(fs::exists(fs::path(excluded().string() + ".part")));
    }
};

TEST_F(ImportFileTest, AnImportThatFailsHalfWayLeavesNoDatabase) {
    // Comma-separated, so that a quote opens a field.
    std::string text = "occurrenceID,scientificName,decimalLatitude,decimalLongitude\n";
    for (int i = 0; i < 5000; ++i) text += std::to_string(i) + ",A a,52,9\n";
    text += "broken,\"A a,52,9\n";
    const fs::path file = folder_ / "download.csv";
    brindle_test::writeBytes(file, text);
    try {
        importArchive(file, {out().string(), excluded()}, library_, feedback_);
        FAIL() << "no error";
    } catch (const platform::Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  file.string() + ", line 5002: a quoted field is not closed before the file ends");
    }
    expectNothingWritten();
}

TEST_F(ImportFileTest, ACancelledImportLeavesNoDatabase) {
    std::vector<Row> rows(3000, Row{.name = "A a", .lat = "52", .lon = "9"});
    const fs::path file = writeCsv(rows);
    // The request is made before the import starts, which needs no second thread and no timing.
    // The import has to notice it through feedback_ and leave by way of ImportCancelled.
    feedback_.requestCancel();
    EXPECT_THROW(importArchive(file, {out().string(), excluded()}, library_, feedback_), ImportCancelled);
    expectNothingWritten();
}

TEST_F(ImportFileTest, AnExistingDatabaseIsRefusedAndKept) {
    brindle_test::writeBytes(out(), "earlier");
    const fs::path file = writeCsv({Row{.name = "A a", .lat = "52", .lon = "9"}});
    try {
        // The empty second option asks for no list of the rows left out.
        importArchive(file, {out().string(), {}}, library_, feedback_);
        FAIL() << "no error";
    } catch (const platform::Error& error) {
        EXPECT_EQ(std::string(error.what()), out().string() + " already exists; choose another name or remove it first");
    }
    // The refusal has to come before the file is touched: its content must be the same bytes as
    // before.
    EXPECT_EQ(brindle_test::readBytes(out()), "earlier");
}

TEST_F(ImportFileTest, TheListOfRowsLeftOutIsACsvThatPythonReads) {
    // The comma in "urn:x,1" forces the list to quote that id. The last row has no id and must
    // still appear, with an empty field in its place.
    const fs::path file = writeCsv({
        Row{.id = "kept", .name = "A a", .lat = "52", .lon = "9"},
        Row{.id = "urn:x,1", .name = "A a"},
        Row{.id = "", .name = "A a", .lat = "52", .lon = "9", .status = "absent"},
    });
    const ImportSummary summary = importArchive(file, {out().string(), excluded()}, library_, feedback_);
    EXPECT_EQ(summary.imported, 1);
    // Python's csv module reads the list as an independent check of its quoting. Opening with
    // newline="" leaves the line ends to that module, as it expects.
    const auto read = brindle_test::runCommand(
        std::string(BRINDLE_PYTHON) + " -c 'import csv, sys; [print(r) for r in csv.reader(open(sys.argv[1], newline=\"\", "
                                      "encoding=\"utf-8\"))]' " + brindle_test::shellQuote(excluded().string()));
    EXPECT_EQ(read.output,
              "['Line', 'occurrenceID', 'Reason']\n"
              "['3', 'urn:x,1', 'no place: neither decimal coordinates nor an MTB reference']\n"
              "['4', '', 'recorded as absent (occurrenceStatus)']\n");
    // Opened under its final name, the database shows that a successful import puts the file in
    // place with the one imported row in it.
    const auto database = db::SqliteConnection::open(out(), db::OpenMode::ReadOnly);
    EXPECT_EQ(database->query("SELECT COUNT(*) FROM Sample").field(0).asInteger(), 1);
}

}  // namespace
