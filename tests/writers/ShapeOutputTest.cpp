// The shape output: points and attribute records in both modes, read back with
// shpdump and dbfread.
#include "writers/ShapeOutput.h"

#include "WriterFixture.h"
#include "shapefile/GISReadWrite.h"

#include <regex>

namespace brindle::writers::test {
namespace {

// The first line readDbf gives: name, type and width of each field. The thirteen widths add up to
// 570, which with the deletion flag makes the record length of 571 checked below.
const std::string kFinestFields =
    "[[\"ID\", \"N\", 15], [\"TLI_KEY\", \"C\", 16], [\"TAXNAME\", \"C\", 200], [\"TAXNAME_D\", \"C\", 200], "
    "[\"AUTOR\", \"C\", 100], [\"MTBQ\", \"C\", 8], [\"QUTPUTSYS\", \"C\", 4], [\"STATUS\", \"C\", 1], "
    "[\"RAST_UN\", \"C\", 4], [\"FE_U\", \"C\", 1], [\"FE_H\", \"C\", 1], [\"USR\", \"C\", 4], "
    "[\"SAMPLE_KEY\", \"C\", 16]]";
// The first nine fields of the finest mode, without those that belong to a single sample; 548
// bytes and the deletion flag make 549.
const std::string kAggregatedFields =
    "[[\"ID\", \"N\", 15], [\"TLI_KEY\", \"C\", 16], [\"TAXNAME\", \"C\", 200], [\"TAXNAME_D\", \"C\", 200], "
    "[\"AUTOR\", \"C\", 100], [\"MTBQ\", \"C\", 8], [\"QUTPUTSYS\", \"C\", 4], [\"STATUS\", \"C\", 1], "
    "[\"RAST_UN\", \"C\", 4]]";

// Reads two bytes, low one first: C1 01 gives 193 + 256 = 449. The casts keep a byte from 80 up
// from becoming negative where char is signed, and at() throws if the file is too short.
std::uint16_t le16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes.at(at)) |
                                      (static_cast<unsigned char>(bytes.at(at + 1)) << 8));
}

// The points of a shapefile as shpdump reads them: "x,y" with 15 digits.
std::vector<std::string> shpPoints(const fs::path& file) {
    const auto result = runCommand(std::string(BRINDLE_SHPDUMP) + " -precision 15 " + shellQuote(file.string()));
    EXPECT_EQ(result.status, 0) << result.output;
    std::vector<std::string> points;
    // Matches an indented line that starts with two numbers, with or without a bracket before
    // them; what follows the second number is ignored.
    const std::regex vertex(R"(^\s+\(?\s*([-0-9.e+]+),\s*([-0-9.e+]+),?.*$)");
    // Set by a "Shape:" line and cleared by the first vertex after it, so the file's header gives
    // no point and each shape gives at most one.
    bool inShape = false;
    for (const auto& line : lines(result.output)) {
        if (line.rfind("Shape:", 0) == 0) {
            inShape = true;
            continue;
        }
        std::smatch m;
        // The bounds of a shape also hold coordinates, so lines that name them are passed over.
        if (inShape && line.find("Bounds") == std::string::npos && std::regex_match(line, m, vertex)) {
            points.push_back(m[1].str() + "," + m[2].str());
            inShape = false;
        }
    }
    return points;
}

class ShapeOutputTest : public WriterTest {
protected:
    // The writer reports through the fixture's feedback, which the base class has constructed by
    // now; that is how tests see its messages in ui.messages.
    ShapeOutputTest() : writer(ui) {}

    void addTaxa() {
        addTaxon({"NBNSYS0000000001", "Bellis perennis", "Bellis perennis", "L.", db::Value()});
        addTaxon({"NBNSYS0000000002", "Poa annua", "poa annua", "L.", db::Value()});
        // No German name at all, a Latin name ten characters over its field, and an apostrophe in
        // the authority.
        addTaxon({"NBNSYS0000000003", std::string(210, 'n'), db::Value(), "(L.) O'Brien", db::Value()});
    }
    fs::path file() const { return folder / "Brindle.shp"; }

    shapefile::TSVOGISReadWrite writer;
};

TEST_F(ShapeOutputTest, FinestModePutsEachRowAtItsSampleWithThirteenFields) {
    addTaxa();
    addInterim({.key = "NBNSYS0000000001", .lat = 52.03, .lon = 9.07, .status = "+", .rastUn = "N", .feU = "1",
                .feH = "2", .usr = "AB", .sampleKey = "SAMPLE0000000007"});
    addInterim({.key = "NBNSYS0000000002", .mtbq = "39203B5", .lat = 50.1, .lon = 8.5, .outputsys = "QYX"});
    addInterim({.key = "NBNSYS0000000003", .lat = 54.3, .lon = 13.4});
    addInterim({.key = "NBNSYS0000000099"});  // not in the name index: no point

    ExportShapeFinest(run(), file(), writer);

    // Longitude comes first as x, though #interim lists the latitude first. The order is that of
    // the rows added.
    EXPECT_EQ(shpPoints(file()), (std::vector<std::string>{"9.07,52.03", "8.5,50.1", "13.4,54.3"}));
    const auto rows = readDbf(folder / "Brindle.dbf");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], kFinestFields);
    // Equal German name emptied; one differing in letter case kept; a long name cut to 200.
    EXPECT_EQ(rows[1], "[1, " + jsonRow({"NBNSYS0000000001", "Bellis perennis", "", "L.", "3920324", "QQQ", "+",
                                         "N", "1", "2", "AB", "SAMPLE0000000007"}).substr(1));
    // jsonRow makes a list of strings, but the ID is a number: dropping the list's opening bracket
    // lets "[2, " take its place.
    EXPECT_EQ(rows[2], "[2, " + jsonRow({"NBNSYS0000000002", "Poa annua", "poa annua", "L.", "39203B5", "QYX",
                                         "*", "", "", "", "", "SAMPLE0000000001"}).substr(1));
    EXPECT_EQ(rows[3], "[3, " + jsonRow({"NBNSYS0000000003", std::string(200, 'n'), "", "(L.) O'Brien",
                                         "3920324", "QQQ", "*", "", "", "", "", "SAMPLE0000000001"}).substr(1));
    const auto dbf = readBytes(folder / "Brindle.dbf");
    // Bytes 8 and 9 of a .dbf hold the header length: 32, then 32 for each of 13 fields, and one
    // end mark, 449 in all. The next two hold the record length.
    EXPECT_EQ(le16(dbf, 8), 449);
    EXPECT_EQ(le16(dbf, 10), 571);
    // Busy is switched on once and off once.
    EXPECT_EQ(ui.busyChanges, 2);
    EXPECT_FALSE(ui.busy);
}

TEST_F(ShapeOutputTest, AggregatedModePutsEachRowAtItsSquaresCentreWithNineFields) {
    addTaxa();
    // These rows only bring the two taxa into #taxa; their coordinates must not show up in the
    // points.
    addInterim({.key = "NBNSYS0000000001"});
    addInterim({.key = "NBNSYS0000000002"});
    addOutput({.key = "NBNSYS0000000001", .grid = "3920", .status = "+", .rastUn = "S"});
    addOutput({.key = "NBNSYS0000000002", .grid = "4711"});  // no centre: no point
    addOutput({.key = "NBNSYS0000000002", .grid = "39203B5", .outputsys = "QYX"});

    ExportShapeAggregated(runWithCentres({{"3920", {"9.08333333333333", "52.05"}}, {"39203B5", {"9.075", "52.025"}}}), file(), writer);

    EXPECT_EQ(shpPoints(file()), (std::vector<std::string>{"9.08333333333333,52.05", "9.075,52.025"}));
    const auto rows = readDbf(folder / "Brindle.dbf");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], kAggregatedFields);
    EXPECT_EQ(rows[1], "[1, " + jsonRow({"NBNSYS0000000001", "Bellis perennis", "", "L.", "3920", "QQQ", "+",
                                         "S"}).substr(1));
    // The skipped square 4711 takes no number: the next row written has ID 2, in step with its
    // point.
    EXPECT_EQ(rows[2], "[2, " + jsonRow({"NBNSYS0000000002", "Poa annua", "poa annua", "L.", "39203B5", "QYX",
                                         "*", ""}).substr(1));
    EXPECT_EQ(le16(readBytes(folder / "Brindle.dbf"), 10), 549);
    // The export removes the table of centres itself, so a later run can create it again.
    EXPECT_FALSE(connection.tableExists("#gridcenter"));
}

// The sizes the export checks before it writes are those the writer writes.
TEST_F(ShapeOutputTest, TheSizesCheckedBeforeWritingAreTheSizesOfTheFilesWritten) {
    addTaxa();
    for (const char* key : {"NBNSYS0000000001", "NBNSYS0000000002", "NBNSYS0000000003"})
        addInterim({.key = key, .lat = 52.03, .lon = 9.07});
    ExportShapeFinest(run(), file(), writer);
    // Three records of 571 bytes with 13 fields: 3 x 28 + 100 = 184 bytes of .shp, and 3 x 571 +
    // 450 = 2163 of .dbf. A change to the field list changes the last two arguments.
    const PointShapefileSizes sizes = pointShapefileSizes(3, 571, 13);
    EXPECT_EQ(sizes.shp, fs::file_size(file()));
    EXPECT_EQ(sizes.dbf, fs::file_size(folder / "Brindle.dbf"));
}

// A shapefile past 2 GB, which its readers refuse, is refused before a byte
// is written: 3,800,000 finest records make a .dbf of 2.17 GB.
TEST(CheckShapefileSizes, RefusesAFilePastWhatReadersTakeNamingItAndGeoPackage) {
    // A .dbf needs 32 + 32 x 13 + 2 = 450 bytes besides its records, a .shp 100 bytes and 28 for
    // each point. The pairs of cases stand on both sides of the limit. With a record length of 1
    // the .dbf stays small, so the .shp is the file that passes the limit first.
    const struct {
        std::uint64_t rows;
        std::uint64_t recordLength;
        const char* refused;  // the file named, or none
    } cases[] = {
        {3'800'000, 571, "atlas.dbf"},
        {(kShapefileFileLimit - 32 - 32 * 13 - 2) / 571, 571, nullptr},  // the last record that fits
        {(kShapefileFileLimit - 32 - 32 * 13 - 2) / 571 + 1, 571, "atlas.dbf"},
        {(kShapefileFileLimit - 100) / 28, 1, nullptr},
        {(kShapefileFileLimit - 100) / 28 + 1, 1, "atlas.shp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        try {
            checkShapefileSizes(pointShapefileSizes(c.rows, c.recordLength, 13), c.rows, "/out/atlas.shp");
            // Reached only if the sizes were accepted, so the case must name no refused file.
            EXPECT_EQ(c.refused, nullptr);
        } catch (const brindle::platform::Error& error) {
            // Has to stop the test here, because the expected text below is built from the name
            // and cannot be built from a null pointer.
            ASSERT_NE(c.refused, nullptr) << error.what();
            const std::string text = error.what();
            EXPECT_NE(text.find("A shapefile of " + std::to_string(c.rows) + " records would have a " + c.refused),
                      std::string::npos) << text;
            EXPECT_NE(text.find("Export to a GeoPackage instead (--format gpkg)"), std::string::npos) << text;
        }
    }
}

TEST_F(ShapeOutputTest, NoRowsGiveAShapefileWithoutPointsAndATableWithItsFields) {
    ExportShapeFinest(run(), file(), writer);
    // 100 bytes are the header alone, in the .shp as in the .shx; the .dbf still describes all its
    // fields.
    EXPECT_EQ(fs::file_size(file()), 100u);
    EXPECT_EQ(fs::file_size(folder / "Brindle.shx"), 100u);
    EXPECT_EQ(readDbf(folder / "Brindle.dbf"), std::vector<std::string>{kFinestFields});
}

TEST_F(ShapeOutputTest, ACancelWritesThePointsGatheredUntilThen) {
    addTaxa();
    // Longitudes rise by 0.001 from 9.000, so the last point written tells at which row the export
    // stopped.
    for (int i = 0; i < 250; ++i) addInterim({.key = "NBNSYS0000000001", .lon = 9.0 + i / 1000.0});
    // Must come before run(), which then takes the interrupt check off the connection, so that
    // only pumps of the row loop are counted.
    cancelAtPump(2);

    ExportShapeFinest(run(), file(), writer);

    const auto points = shpPoints(file());
    // The second pump comes at the 200th row, before its point is added. The 199th has i = 198 and
    // thus longitude 9.198; the table has one line more, for its fields.
    ASSERT_EQ(points.size(), 199u);
    EXPECT_EQ(points.back(), "9.198,52.03");
    const auto rows = readDbf(folder / "Brindle.dbf");
    ASSERT_EQ(rows.size(), 200u);
    EXPECT_EQ(rows[199].substr(0, 6), "[199, ");
}

TEST_F(ShapeOutputTest, ARowWithoutLongitudeEndsTheExportWithoutAFile) {
    addTaxa();
    addInterim({.key = "NBNSYS0000000001"});
    // The bad row comes second, after one that could be written: that no file exists afterwards
    // shows that nothing is written before the rows have been gathered.
    addInterim({.key = "NBNSYS0000000002", .lon = db::Value()});
    EXPECT_THROW(ExportShapeFinest(run(), file(), writer), platform::ConversionError);
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_FALSE(fs::exists(folder / "Brindle.dbf"));
}

// The writer shows its own "File Error" box; the run must then fail, not report
// a complete export.
TEST_F(ShapeOutputTest, AWriteThatFailsInsideTheWriterFailsTheRun) {
    addTaxa();
    addInterim({.key = "NBNSYS0000000001"});
    addOutput({.key = "NBNSYS0000000001", .grid = "3920"});
    // The folder does not exist, so the writer cannot create its files.
    const auto target = folder / "missing" / "Brindle.shp";

    try {
        ExportShapeFinest(run(), target, writer);
        ADD_FAILURE() << "the run did not fail";
    } catch (const ShapeWriteError& failed) {
        // Shown already, so the run's error report leaves it out.
        EXPECT_TRUE(failed.told());
        // One box for one failure, and the exception carries the same text as the box.
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(std::string(failed.what()), ui.messages[0].text);
    }
    // The aggregated export goes through the same writer after its first failure and must fail as
    // well, which adds the second message counted below.
    EXPECT_THROW(ExportShapeAggregated(runWithCentres({{"3920", {"9.1", "52.1"}}}), target, writer),
                 ShapeWriteError);

    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].caption, "File Error");
    // Both are cleaned up on the way out of a failed export too: the busy state and the table of
    // centres.
    EXPECT_FALSE(ui.busy);
    EXPECT_FALSE(connection.tableExists("#gridcenter"));
}

// What a GIS program makes of the files: ogrinfo names the reference system
// from the .prj and decodes the attribute table through the .cpg.
TEST_F(ShapeOutputTest, GisProgramsReadTheReferenceSystemAndTheUmlauts) {
    addTaxon({"NBNSYS0000000001", "Bellis perennis", "G\u00e4nsebl\u00fcmchen", "L.", db::Value()});
    addInterim({.key = "NBNSYS0000000001"});
    addOutput({.key = "NBNSYS0000000001", .grid = "3920"});
    // ExportShape takes nothing but the run, so the path and the mode must be in the options
    // before run() or runWithCentres() reads them.
    options.outputFile = file().string();
    struct Case {
        preparation::OutputMode mode;
        const char* datum;
    };
    // The samples' own coordinates are labelled WGS 84, the centres of the squares ETRS89. The
    // second pass writes over the files of the first.
    for (const Case c : {Case{preparation::OutputMode::Finest, "GEOGCRS[\"WGS 84\""},
                         Case{preparation::OutputMode::Aggregated, "GEOGCRS[\"ETRS89\""}}) {
        options.mode = c.mode;
        if (c.mode == preparation::OutputMode::Aggregated)
            ExportShape(runWithCentres({{"3920", {"9.08333333333333", "52.05"}}}));
        else
            ExportShape(run());

        EXPECT_EQ(readBytes(folder / "Brindle.cpg"), "1252");
        // WKT2 spells the keyword GEOGCRS, which the expected texts rely on. Error output is
        // joined to the rest so that the search for warnings covers it.
        const auto info = runCommand(std::string(BRINDLE_OGRINFO) + " -ro -al -wkt_format WKT2 " +
                                     shellQuote(file().string()) + " 2>&1");
        ASSERT_EQ(info.status, 0) << info.output;
        EXPECT_NE(info.output.find(c.datum), std::string::npos) << info.output;
        // The name is stored in the Windows code page and appears here in UTF-8, which works only
        // if the .cpg names the right page.
        EXPECT_NE(info.output.find("TAXNAME_D (String) = G\u00e4nsebl\u00fcmchen"), std::string::npos)
            << info.output;
        EXPECT_EQ(info.output.find("Warning"), std::string::npos) << info.output;
    }
}

// The prefix is dropped, in either letter case, when a number follows it; a name without such a
// number stays as it is, as CPX does.
TEST(ShapeCodePage, IsNamedByItsNumberWhenItIsAWindowsOne) {
    EXPECT_EQ(codePageFileText("WINDOWS-1252"), "1252");
    EXPECT_EQ(codePageFileText("cp1250"), "1250");
    EXPECT_EQ(codePageFileText("CP850"), "850");
    EXPECT_EQ(codePageFileText("ISO-8859-15"), "ISO-8859-15");
    EXPECT_EQ(codePageFileText("CPX"), "CPX");
}

// A width of 0 leaves the integer field at 15, the ID width expected in the files above, while the
// 200 given for the text field must still stand once its type is set.
TEST(AddShapeField, SetsTheTypeBeforeTheWidth) {
    shapefile::TSVOShapeList list;
    AddShapeField(list, "ID", 0, shapefile::FieldTypes::ftInteger);
    AddShapeField(list, "TAXNAME", 200, shapefile::FieldTypes::ftString);
    EXPECT_EQ(list.Fields().Fields(0).Width(), 15);
    EXPECT_EQ(list.Fields().Fields(0).FieldType(), shapefile::FieldTypes::ftInteger);
    EXPECT_EQ(list.Fields().Fields(1).Name(), "TAXNAME");
    EXPECT_EQ(list.Fields().Fields(1).Width(), 200);
}

// The attribute table cuts a value longer than its field, as DATA.DBF does, and says so once per field.
TEST_F(ShapeOutputTest, AValueLongerThanItsFieldIsCutAndSaidOnce) {
    addTaxa();
    // Five characters for a field of four. Both rows are cut, but they share one warning that
    // carries their count.
    addInterim({.key = "NBNSYS0000000001", .usr = "SWE45"});
    addInterim({.key = "NBNSYS0000000002", .usr = "SWE45"});
    ExportShapeFinest(run(), file(), writer);
    const auto rows = brindle_test::readDbf(folder / "Brindle.dbf");
    ASSERT_EQ(rows.size(), 3u);
    // The quotes are part of the search, so an uncut SWE45 would not match.
    EXPECT_NE(rows[1].find("\"SWE4\""), std::string::npos) << rows[1];
    // Compares the whole list, so no other warning may appear. The taxon with the overlong name
    // has no #interim row here and adds none.
    EXPECT_EQ(feedback.runWarnings(),
              std::vector<std::string>{"Values longer than the 4 characters of the column USR in Brindle.dbf, cut to them: 2"});
}

}  // namespace
}  // namespace brindle::writers::test
