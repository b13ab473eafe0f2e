// The dBase output: DATA.DBF and TAXA.DBF in both modes, read back with dbfread
// and checked byte for byte where the code pages matter.
#include "writers/DbfOutput.h"

#include "WriterFixture.h"
#include "shapefile/ShapefileErrors.h"

namespace brindle::writers::test {
namespace {

// Runs the dBase export into a scratch folder and reads DATA.DBF and TAXA.DBF back, comparing a
// first row that describes the fields and then one row per record. ExportDbf picks the layout from
// the mode in the run options, writes the data table and then the taxon table, and reports cut
// values as run warnings. Later tests drive DbfConnection directly, the small SQL-like interface
// that creates tables and inserts rows. The three constants here hold the expected name, type and
// width of each column; their widths also fix the record lengths checked below.
const std::string kFinestFields =
    "[[\"TLI_KEY\", \"C\", 16], [\"MTBQ\", \"C\", 7], [\"OUTPUTSYS\", \"C\", 4], [\"STATUS\", \"C\", 1], "
    "[\"RAST_UN\", \"C\", 1], [\"FE_U\", \"C\", 1], [\"FE_H\", \"C\", 1], [\"USR\", \"C\", 4], "
    "[\"LAT\", \"C\", 16], [\"LONG\", \"C\", 16], [\"SPATREF\", \"C\", 40], [\"SPATREFSYS\", \"C\", 4]]";
// The columns from FE_U to USR and the position columns of the finest layout are absent; the
// centre takes their place, as text of 16 characters.
const std::string kAggregatedFields =
    "[[\"TLI_KEY\", \"C\", 16], [\"MTBQ\", \"C\", 7], [\"OUTPUTSYS\", \"C\", 4], [\"STATUS\", \"C\", 1], "
    "[\"RAST_UN\", \"C\", 1], [\"CENTER_X\", \"C\", 16], [\"CENTER_Y\", \"C\", 16]]";
// The widths add up to 516, one less than the record length of 517, because a dBase record starts
// with a deletion flag.
const std::string kTaxaFields =
    "[[\"TLI_KEY\", \"C\", 16], [\"TAXNAME\", \"C\", 200], [\"TAXNAMED\", \"C\", 200], [\"AUTOR\", \"C\", 100]]";

// Reads a number stored low byte first. The casts matter where char is signed: a header length of
// 417 is stored as A1 01, and A1 would otherwise turn negative and spoil the result. The at calls
// throw on a file that is too short instead of reading past its end.
std::uint16_t le16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes.at(at)) |
                                      (static_cast<unsigned char>(bytes.at(at + 1)) << 8));
}

class DbfOutputTest : public WriterTest {
protected:
    void addTaxa() {
        addTaxon({"NBNSYS0000000001", "M\xc3\xb6hringia trinervia", "Dreinervige Nabelmiere", "(L.) O'Brien",
                  db::Value()});
        // The suffix is joined to the name, giving Bellis perennis s. str., and the German name
        // equal to the bare name is kept.
        addTaxon({"NBNSYS0000000002", "Bellis perennis", "Bellis perennis", db::Value(), "s. str."});
        addTaxon({"NBNSYS0000000003", "Poa annua", db::Value(), "L.", db::Value()});
    }
    fs::path data() const { return folder / "DATA.DBF"; }
    fs::path taxa() const { return folder / "TAXA.DBF"; }
};

TEST_F(DbfOutputTest, FinestModeWritesBothTablesWithTheirFieldsAndValues) {
    // A decimal comma in the regional settings must not reach the files: the coordinates are still
    // expected with a point.
    brindle_test::RegionalScope comma{',', ';'};
    addTaxa();
    addInterim({.key = "NBNSYS0000000001", .lat = 52.03125, .lon = -9.072916666666667, .status = "+",
                .rastUn = "N", .feU = "1", .feH = "2", .usr = "AB", .spatref = "Gr\xc3\xbcnwald"});
    addInterim({.key = "NBNSYS0000000002", .mtbq = "39203"});
    addInterim({.key = "NBNSYS0000000003", .mtbq = "39203B5", .outputsys = "QYX"});
    addInterim({.key = "NBNSYS0000000099"});  // not in the name index: no taxa row

    ExportDbf(run());

    const auto rows = readDbf(data());
    // The field row and four records. The key without a name index entry is kept in the data table
    // and is missing from the taxon table alone.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], kFinestFields);
    EXPECT_EQ(rows[1], jsonRow({"NBNSYS0000000001", "3920324", "QQQ", "+", "N", "1", "2", "AB", "52.03125",
                                "-9.0729166666666", "Gr\xc3\xbcnwald", "LTLN"}));
    EXPECT_EQ(rows[3], jsonRow({"NBNSYS0000000003", "39203B5", "QYX", "*", "", "", "", "", "52.03", "9.07",
                                "52.03N 9.07E", "LTLN"}));
    EXPECT_EQ(rows[4].substr(0, 20), "[\"NBNSYS0000000099\",");

    // The names are read as CP850, while the data table above is read with the default of the
    // helper. Mixing up the two code pages would garble the umlauts.
    const auto taxaRows = readDbf(taxa(), "cp850");
    ASSERT_EQ(taxaRows.size(), 4u);
    EXPECT_EQ(taxaRows[0], kTaxaFields);
    EXPECT_EQ(taxaRows[1], jsonRow({"NBNSYS0000000001", "M\xc3\xb6hringia trinervia", "Dreinervige Nabelmiere",
                                    "(L.) O'Brien"}));
    EXPECT_EQ(taxaRows[2], jsonRow({"NBNSYS0000000002", "Bellis perennis s. str.", "Bellis perennis", ""}));
    EXPECT_EQ(taxaRows[3], jsonRow({"NBNSYS0000000003", "Poa annua", "", "L."}));

    // Header and record lengths; umlauts of names in CP850, of data in Windows-1252.
    const auto dataBytes = readBytes(data());
    // Bytes 8 and 9 of a dBase header hold its length: 32 bytes of fixed part, 32 for each of the
    // 12 fields and 1 terminator, 417 in all.
    EXPECT_EQ(le16(dataBytes, 8), 32 * 12 + 33);
    // The 12 widths add up to 111, and the deletion flag makes 112.
    EXPECT_EQ(le16(dataBytes, 10), 112);
    EXPECT_NE(dataBytes.find("Gr\xfcnwald"), std::string::npos);
    const auto taxaBytes = readBytes(taxa());
    EXPECT_EQ(le16(taxaBytes, 10), 517);
    EXPECT_NE(taxaBytes.find("M\x94hringia"), std::string::npos);

    EXPECT_EQ(feedback.captions(), (std::vector<std::string>{"Exporting data table", "Exporting taxon table"}));
    EXPECT_TRUE(feedback.texts().empty());
}

TEST_F(DbfOutputTest, AggregatedModeTakesTheCentresAndSkipsSquaresWithoutOne) {
    addTaxa();
    addInterim({.key = "NBNSYS0000000001"});
    addInterim({.key = "NBNSYS0000000003"});
    addOutput({.key = "NBNSYS0000000001", .grid = "3920", .status = "+", .rastUn = "O"});
    addOutput({.key = "NBNSYS0000000003", .grid = "4711"});  // no centre
    addOutput({.key = "NBNSYS0000000003", .grid = "39203B5", .outputsys = "QYX"});
    // ExportDbf has no argument for the mode, so it has to be set in the options before the run.
    options.mode = OutputMode::Aggregated;

    ExportDbf(runWithCentres({{"3920", {"9.08333333333333", "52.05"}}, {"39203B5", {"9.075", "52.025"}}}));

    const auto rows = readDbf(data());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], kAggregatedFields);
    EXPECT_EQ(rows[1], jsonRow({"NBNSYS0000000001", "3920", "QQQ", "+", "O", "9.08333333333333", "52.05"}));
    EXPECT_EQ(rows[2], jsonRow({"NBNSYS0000000003", "39203B5", "QYX", "*", "", "9.075", "52.025"}));
    // The field row and two taxa. The third taxon is listed although one of its squares was
    // skipped, and the second, which has no records, is not.
    EXPECT_EQ(readDbf(taxa(), "cp850").size(), 3u);
    EXPECT_FALSE(connection.tableExists("#gridcenter"));
}

TEST_F(DbfOutputTest, AnEmptyInterimTableGivesBothTablesWithFieldsAndNoRows) {
    ExportDbf(run());
    // The tables are created even without rows, so a reader still finds the columns.
    EXPECT_EQ(readDbf(data()), std::vector<std::string>{kFinestFields});
    EXPECT_EQ(readDbf(taxa()), std::vector<std::string>{kTaxaFields});
}

TEST_F(DbfOutputTest, ACancelDuringTheDataTableStillWritesAtMost99Taxa) {
    for (int i = 0; i < 150; ++i) {
        char key[17];
        // Six letters and ten digits make the 16 characters of a key, for example
        // NBNSYS0000000007; the 17th place is for the closing null.
        std::snprintf(key, sizeof key, "NBNSYS%010d", i);
        addTaxon({key, "Taxon " + std::to_string(i), db::Value(), db::Value(), db::Value()});
        addInterim({.key = key});
        // The first 100 keys occur twice, giving 250 data rows for 150 taxa, so both tables are
        // long enough to reach the 100-row point.
        if (i < 100) addInterim({.key = key});
    }
    cancelAtPump(1);

    ExportDbf(run());

    EXPECT_EQ(readDbf(data()).size(), 1u + 99u);
    // The cancel does not skip the taxon table. It is started and stops at its own 100-row point,
    // so it too holds 99 rows beside the field row.
    EXPECT_EQ(readDbf(taxa()).size(), 1u + 99u);
}

// One value too wide for its column (a measurement, a reference, a name) is
// cut to it, as the shapefile's table cuts it, and each column says once how many.
TEST_F(DbfOutputTest, AValueLongerThanItsColumnIsCutAndEachColumnSaysHowManyOnce) {
    addTaxon({"NBNSYS0000000001", std::string(210, 'a'), db::Value(), db::Value(), db::Value()});
    addInterim({.key = "NBNSYS0000000001", .mtbq = "39203241", .usr = "SWE45"});  // 8 > 7, 5 > 4
    addInterim({.key = "NBNSYS0000000001", .usr = "SWE45", .spatref = std::string(45, 'r')});  // 45 > 40

    ExportDbf(run());

    const auto rows = readDbf(data());
    ASSERT_EQ(rows.size(), 3u);
    // Cutting keeps the front of the value: 39203241 becomes 3920324 and SWE45 becomes SWE4.
    EXPECT_NE(rows[1].find("\"3920324\""), std::string::npos) << rows[1];
    EXPECT_NE(rows[1].find("\"SWE4\""), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find("\"" + std::string(40, 'r') + "\""), std::string::npos) << rows[2];
    EXPECT_NE(readDbf(taxa(), "cp850")[1].find("\"" + std::string(200, 'a') + "\""), std::string::npos);
    EXPECT_TRUE(feedback.texts().empty());
    // USR was cut in both rows but has one warning with the count 2. The list is in the order of
    // the message texts, not of the tables, so 200 comes before 4, and 4 before 40 and 7.
    EXPECT_EQ(feedback.runWarnings(),
              (std::vector<std::string>{"Values longer than the 200 characters of the column TAXNAME in TAXA.DBF, cut to them: 1",
                                        "Values longer than the 4 characters of the column USR in DATA.DBF, cut to them: 2",
                                        "Values longer than the 40 characters of the column SPATREF in DATA.DBF, cut to them: 1",
                                        "Values longer than the 7 characters of the column MTBQ in DATA.DBF, cut to them: 1"}));
}

TEST_F(DbfOutputTest, TheStatementOfARefusedInsertShowsEachValueNoLongerThanAHundredCharacters) {
    // An apostrophe inside a value is doubled as in SQL. The dots follow the closing quote, so
    // they read as a mark of the cut and not as part of the value.
    EXPECT_EQ(statementWithValues("INSERT INTO taxa VALUES (?, ?)", {"O'Brien", std::string(250, 'a')}),
              "INSERT INTO taxa VALUES ('O''Brien', '" + std::string(100, 'a') + "'...)");
}

TEST_F(DbfOutputTest, AMissingFolderEndsTheRunWithoutAMessage) {
    options.outputFolder = (folder / "missing/").string();
    // Unlike the CSV export, which names the file in a message, the dBase export reports a missing
    // folder through the exception alone.
    EXPECT_THROW(ExportDbf(run()), DbfError);
    EXPECT_TRUE(feedback.texts().empty());
}

TEST_F(DbfOutputTest, AFailingAggregatedSourceDropsTheGridCentres) {
    // No #output table: the source query fails after the centres were built.
    options.mode = OutputMode::Aggregated;
    // The error is that of the source database, not a DbfError, and it must not keep the centre
    // table from being dropped.
    EXPECT_THROW(ExportDbf(runWithCentres({})), db::DatabaseError);
    EXPECT_EQ(centreBuilds, 1);
    EXPECT_FALSE(connection.tableExists("#gridcenter"));
}

// Uses the connection without a run; from WriterTest it needs little more than the scratch folder
// and the reader.
class DbfConnectionTest : public WriterTest {};

TEST_F(DbfConnectionTest, TakesOnlyTheStatementFormsOfTheOutput) {
    DbfConnection dbf(folder.path());
    // Keywords and table names are accepted in either case, spacing is free, and brackets around a
    // column name are removed. CHAR and VARCHAR both become a character field.
    dbf.execute("create table t ( A char(3) , [LONG] VARCHAR(2) )");
    dbf.execute("INSERT INTO T VALUES (?,?)", {"abc", "de"});
    // Each statement breaks one rule: insert values must all be placeholders, without a column
    // list, and a column must be text of 1 to 255 characters. ELEVENCHARS has 11 letters, one more
    // than a dBase field name can hold. Creating t again is refused because it already exists.
    for (const char* refused : {"DROP TABLE t", "INSERT INTO t VALUES ('x', ?)", "INSERT INTO t (A) VALUES (?)",
                                "CREATE TABLE u (A INTEGER)", "CREATE TABLE u (A CHAR(0))",
                                "CREATE TABLE u (A CHAR(256))", "CREATE TABLE u (A CHAR(3)) extra",
                                "CREATE TABLE u (ELEVENCHARS CHAR(3))", "CREATE TABLE t (A CHAR(3))",
                                "INSERT INTO nowhere VALUES (?)"})
        EXPECT_THROW(dbf.execute(refused, {"x"}), DbfError) << refused;
    // The number of values must match the columns, here one value for two.
    EXPECT_THROW(dbf.execute("INSERT INTO t VALUES (?, ?)", {"abc"}), DbfError);
    // A value too long for its column is cut, and counted.
    dbf.execute("INSERT INTO t VALUES (?, ?)", {"abcd", "de"});
    // The table is closed before it is read back. Its two records show that the refused inserts
    // left no row behind.
    dbf.close();
    EXPECT_EQ(readDbf(folder / "T.DBF"),
              (std::vector<std::string>{"[[\"A\", \"C\", 3], [\"LONG\", \"C\", 2]]", "[\"abc\", \"de\"]",
                                        "[\"abc\", \"de\"]"}));
    // The counts can still be read after close, and only the column that lost characters is
    // listed.
    ASSERT_EQ(dbf.cutValues().size(), 1u);
    EXPECT_EQ(dbf.cutValues()[0].column, "A");
    EXPECT_EQ(dbf.cutValues()[0].values, 1u);
    EXPECT_THROW(DbfConnection(folder / "missing"), DbfError);
}

TEST_F(DbfConnectionTest, NeverReplacesAnEarlierTable) {
    // The stream is a temporary that closes at the end of this statement, so the old content is on
    // disk before the connection is opened.
    std::ofstream(folder / "DATA.DBF") << "old";
    DbfConnection dbf(folder.path());
    // The refusal comes from the shapefile layer as a FileError and not as a DbfError, and the old
    // bytes must remain as they were.
    EXPECT_THROW(dbf.execute(dbfCreateStatement("data", OutputMode::Finest, kDataDbf)), shapefile::FileError);
    EXPECT_EQ(readBytes(folder / "DATA.DBF"), "old");
}

}  // namespace
}  // namespace brindle::writers::test
