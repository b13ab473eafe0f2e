// The CSV output in both modes, checked byte for byte and through Python's csv module.
#include "writers/CsvOutput.h"

#include "WriterFixture.h"

namespace brindle::writers::test {
namespace {

using ::testing::ElementsAre;

// Fills a name index and the run's tables through the helpers of WriterTest, calls one of the two
// exporters, and compares the bytes on disk, the parsed rows or the messages left in feedback.
// ExportCsvFinest writes the interim rows and quotes every value; ExportCsvAggregated writes the
// output rows with the grid centres that a builder supplies, and quotes sparingly. Both take a run
// context, and the tests add their rows before they ask for it. The last tests stop an export by a
// cancel, an uncreatable file or a failing builder, and check what is left behind.
class CsvOutputTest : public WriterTest {
protected:
    // Two taxa, one with an attribute, a quote and a separator in its texts; one
    // whose German name is its name; a key missing from the name index.
    void addTaxa() {
        // The values are key, name, German name, author and a suffix. The suffix joins the name
        // after a blank, so this taxon is written as Carex "nigra" agg.
        addTaxon({"NBNSYS0000000001", "Carex \"nigra\"", "Braune Segge, gemein", "(L.) Reichard", "agg."});
        // A null author becomes an empty value and a null suffix adds nothing to the name. The
        // equal German name is kept in the finest file but left blank in the aggregated one.
        addTaxon({"NBNSYS0000000002", "Bellis perennis", "Bellis perennis", db::Value(), db::Value()});
    }
    fs::path file() const { return folder / "Brindle.csv"; }
};

TEST_F(CsvOutputTest, AFinestFileQuotesEveryValueAndDoublesInnerQuotes) {
    addTaxa();
    // With 15 significant digits the longitude reads -9.07291666666667, which is 17 characters.
    // The file holds the first 16, -9.0729166666666, so the end is cut and not rounded. The
    // positive 9.04166666666667 of the next row has exactly 16 and stays whole.
    addInterim({.key = "NBNSYS0000000001", .lat = 52.03, .lon = -9.072916666666667, .status = "+",
                .feU = "1", .usr = "ab"});
    addInterim({.key = "NBNSYS0000000002", .mtbq = "39203", .lat = 52.025, .lon = 9.041666666666666});
    addInterim({.key = "NBNSYS0000000099"});  // not in the name index: not written

    ExportCsvFinest(run(), file());

    // The finest layout has a blank after the separator, quotes around the header and around empty
    // values, and CR LF at line ends. SPATREF is a default of the helper, not computed from the
    // coordinates, hence the same text in both rows.
    EXPECT_EQ(readBytes(file()),
              "\"TLI_KEY\", \"TAXNAME\", \"TAXNAME_D\", \"AUTOR\", \"MTBQ\", \"QUTPUTSYS\", \"STATUS\", "
              "\"RAST_UN\", \"FE_U\", \"FE_H\", \"USR\", \"LAT\", \"LONG\", \"SPATREF\", \"SPATREFSYS\"\r\n"
              "\"NBNSYS0000000001\", \"Carex \"\"nigra\"\" agg.\", \"Braune Segge, gemein\", "
              "\"(L.) Reichard\", \"3920324\", \"QQQ\", \"+\", \"\", \"1\", \"\", \"ab\", \"52.03\", "
              "\"-9.0729166666666\", \"52.03N 9.07E\", \"LTLN\"\r\n"
              "\"NBNSYS0000000002\", \"Bellis perennis\", \"Bellis perennis\", \"\", \"39203\", \"QQQ\", "
              "\"*\", \"\", \"\", \"\", \"\", \"52.025\", \"9.04166666666667\", \"52.03N 9.07E\", \"LTLN\"\r\n");
    const auto rows = readCsv(file(), ',');
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], jsonRow({"NBNSYS0000000001", "Carex \"nigra\" agg.", "Braune Segge, gemein",
                                "(L.) Reichard", "3920324", "QQQ", "+", "", "1", "", "ab", "52.03",
                                "-9.0729166666666", "52.03N 9.07E", "LTLN"}));
    EXPECT_EQ(feedback.texts(), std::vector<std::string>{});
}

TEST_F(CsvOutputTest, WithADecimalCommaTheSeparatorIsASemicolonAndCoordinatesKeepAPoint) {
    // Decimal sign first, list separator second. The object lives to the end of the test, so the
    // export below runs under these settings.
    brindle_test::RegionalScope comma{',', ';'};
    addTaxa();
    addInterim({.key = "NBNSYS0000000002", .lat = 52.03125, .lon = 9.5});

    ExportCsvFinest(run(), file());

    const auto bytes = readBytes(file());
    const auto line = bytes.substr(bytes.find("\r\n") + 2);
    // Forty characters reach just into the third value: 20 for the quoted key with semicolon and
    // blank, 19 for the name likewise, and 1 for the next opening quote.
    EXPECT_EQ(line.substr(0, 40), "\"NBNSYS0000000002\"; \"Bellis perennis\"; \"");
    const auto rows = readCsv(file(), ';');
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], jsonRow({"NBNSYS0000000002", "Bellis perennis", "Bellis perennis", "", "3920324",
                                "QQQ", "*", "", "", "", "", "52.03125", "9.5", "52.03N 9.07E", "LTLN"}));
}

TEST(CsvtText, GivesEachColumnItsType) {
    // One type for each of the ten aggregated columns, in header order; the two Real ones are
    // CENTER_X and CENTER_Y.
    EXPECT_EQ(csvtText(OutputMode::Aggregated),
              "\"String\",\"String\",\"String\",\"String\",\"String\",\"String\",\"String\",\"String\",\"Real\",\"Real\"\r\n");
    // In the finest layout LAT and LONG are followed by two text columns, so the Real pair is not
    // at the end. The CR LF in the searched text ties the match to the end of the line.
    EXPECT_NE(csvtText(OutputMode::Finest).find("\"Real\",\"Real\",\"String\",\"String\"\r\n"), std::string::npos);
}

TEST_F(CsvOutputTest, AnAggregatedFileQuotesOnlyValuesThatNeedIt) {
    addTaxa();
    addTaxon({"NBNSYS0000000003", "Poa annua", "Poa annua", "L.", db::Value()});
    // The line feed forces quotes and must survive inside the value, although lines end in CR LF.
    // The umlaut, two bytes in UTF-8, is expected in the file as the single byte FC.
    addTaxon({"NBNSYS0000000004", "Viola\ntricolor", "Stiefm\xc3\xbctterchen", "L.", db::Value()});
    addInterim({.key = "NBNSYS0000000001"});
    addInterim({.key = "NBNSYS0000000002"});
    addInterim({.key = "NBNSYS0000000003"});
    addInterim({.key = "NBNSYS0000000004"});
    addOutput({.key = "NBNSYS0000000001", .grid = "3920", .status = "+", .rastUn = "N"});
    addOutput({.key = "NBNSYS0000000002", .grid = "39203"});
    addOutput({.key = "NBNSYS0000000003", .grid = "4711"});  // no centre: not exported
    addOutput({.key = "NBNSYS0000000004", .grid = "3920"});
    addOutput({.key = "NBNSYS0000000099", .grid = "3920"});  // not in the name index

    ExportCsvAggregated(runWithCentres({{"3920", {"9.08333333333333", "52.05"}}, {"39203", {"9.04166666666667", "52.025"}}}), file());

    // Three of the five output rows remain. Blanks and brackets alone do not cause quoting, as
    // (L.) Reichard shows; a quote, a comma or a line break does.
    EXPECT_EQ(readBytes(file()),
              "TLI_KEY,TAXNAME,TAXNAME_D,AUTOR,MTBQ,QUTPUTSYS,STATUS,RAST_UN,CENTER_X,CENTER_Y\r\n"
              "NBNSYS0000000001,\"Carex \"\"nigra\"\" agg.\",\"Braune Segge, gemein\",(L.) Reichard,3920,QQQ,+,N,"
              "9.08333333333333,52.05\r\n"
              "NBNSYS0000000002,Bellis perennis,,,39203,QQQ,*,,9.04166666666667,52.025\r\n"
              "NBNSYS0000000004,\"Viola\ntricolor\",Stiefm\xfctterchen,L.,3920,QQQ,*,,9.08333333333333,52.05\r\n");
    const auto rows = readCsv(file(), ',');
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], jsonRow({"TLI_KEY", "TAXNAME", "TAXNAME_D", "AUTOR", "MTBQ", "QUTPUTSYS", "STATUS",
                                "RAST_UN", "CENTER_X", "CENTER_Y"}));
    EXPECT_EQ(rows[1], jsonRow({"NBNSYS0000000001", "Carex \"nigra\" agg.", "Braune Segge, gemein",
                                "(L.) Reichard", "3920", "QQQ", "+", "N", "9.08333333333333", "52.05"}));
    EXPECT_EQ(rows[3], jsonRow({"NBNSYS0000000004", "Viola\ntricolor", "Stiefm\xc3\xbctterchen", "L.", "3920",
                                "QQQ", "*", "", "9.08333333333333", "52.05"}));
    // The centres are built once per export, and their temporary table is gone when the export
    // returns.
    EXPECT_EQ(centreBuilds, 1);
    EXPECT_FALSE(connection.tableExists("#gridcenter"));
}

TEST_F(CsvOutputTest, AGermanNameDifferingOnlyInLetterCaseStaysInTheAggregatedFile) {
    // The German name is blanked only when it equals the name exactly, so a comparison that
    // ignores case would lose this one.
    addTaxon({"NBNSYS0000000005", "Bellis perennis", "bellis perennis", db::Value(), db::Value()});
    addInterim({.key = "NBNSYS0000000005"});
    addOutput({.key = "NBNSYS0000000005", .grid = "3920"});
    ExportCsvAggregated(runWithCentres({{"3920", {"9.1", "52.1"}}}), file());
    EXPECT_THAT(readCsv(file(), ','),
                ElementsAre(::testing::_, jsonRow({"NBNSYS0000000005", "Bellis perennis", "bellis perennis", "",
                                                   "3920", "QQQ", "*", "", "9.1", "52.1"})));
}

TEST_F(CsvOutputTest, AnEmptyResultGivesTheHeaderAlone) {
    ExportCsvFinest(run(), file());
    // The first line break is also the end of the file, so nothing follows the header.
    EXPECT_EQ(readBytes(file()).find("\r\n") + 2, readBytes(file()).size());
    // With no output rows added, the table itself still has to be created for the aggregated query
    // to run.
    createOutput();
    ExportCsvAggregated(runWithCentres({}), folder / "agg.csv");
    EXPECT_EQ(readBytes(folder / "agg.csv"),
              "TLI_KEY,TAXNAME,TAXNAME_D,AUTOR,MTBQ,QUTPUTSYS,STATUS,RAST_UN,CENTER_X,CENTER_Y\r\n");
}

// Cancel is seen when moving to rows 100, 200 ...; the file keeps what was written.
TEST_F(CsvOutputTest, ACancelLeavesTheLinesWrittenUntilTheNext100RowPoint) {
    addTaxa();
    for (int i = 0; i < 250; ++i) addInterim({.key = "NBNSYS0000000002"});
    struct Case {
        int cancelAtPump;
        std::size_t lines;
    };
    // 250 rows give two pumps, at rows 100 and 200. A cancel at a pump comes before that row is
    // written, hence 99 or 199 lines; 0 matches no pump, so that case runs to the end.
    for (const Case c : {Case{1, 99}, Case{2, 199}, Case{0, 250}}) {
        // A new feedback for each case starts the pump count and the progress list afresh and
        // carries no earlier cancel over.
        platform::RecordingFeedback fresh;
        fresh.onPump = [&](int count) {
            if (count == c.cancelAtPump) fresh.requestCancel();
        };
        preparation::RunContext freshRun({connection, preparation::ReportKind::TaxonOccurrenceKey, BRINDLE_ADDIN_DIR,
                                          registry},
                                         options, fresh);
        connection.setInterruptCheck({});  // the pumps counted are the row loop's, not a statement's heartbeat
        preparation::GatherRunTaxa(freshRun);
        // The cases share one path, so the line counts hold only because an export replaces the
        // file of the case before.
        ExportCsvFinest(freshRun, file());
        EXPECT_EQ(readCsv(file(), ',').size(), c.lines + 1) << "cancel at pump " << c.cancelAtPump;
        EXPECT_EQ(fresh.pumpCount, c.cancelAtPump == 0 ? 2 : c.cancelAtPump);
        EXPECT_EQ(fresh.progress().front(), 0);
        // Integer division drops the fraction: 99 of 250 lines give 39, 199 give 79, and 250 give
        // 100.
        EXPECT_EQ(fresh.progress().back(), static_cast<int>(c.lines * 100 / 250));
    }
}

TEST_F(CsvOutputTest, AFileThatCannotBeCreatedIsNamedAndTheErrorGoesOn) {
    addTaxa();
    addInterim({.key = "NBNSYS0000000002"});
    addOutput({.key = "NBNSYS0000000002", .grid = "3920"});
    const auto target = folder / "missing" / "Brindle.csv";

    EXPECT_THROW(ExportCsvFinest(run(), target), std::exception);
    EXPECT_THROW(ExportCsvAggregated(runWithCentres({{"3920", {"9.1", "52.1"}}}), target), std::exception);

    const std::string message = "Failure creating file stream: " + target.string();
    // One message for each of the two exports, with the exception still reaching the caller.
    EXPECT_EQ(feedback.texts(), (std::vector<std::string>{message, message}));
    EXPECT_FALSE(connection.tableExists("#gridcenter"));
}

TEST_F(CsvOutputTest, AFailingGridCentreBuildDropsTheTableWithoutAFileMessage) {
    createOutput();
    preparation::RunContext& failing = run();
    // The builder creates the table before it throws, so there is something to drop. That no file
    // exists afterwards shows that the centres are built before the file is opened.
    failing.setGridCentreBuilder([this](preparation::RunContext& run) {
        connection.execute(run.sql().gridCentres.create);
        throw platform::ConversionError("'39X0' is not a valid integer value");
    });
    EXPECT_THROW(ExportCsvAggregated(failing, file()), platform::ConversionError);
    EXPECT_TRUE(feedback.texts().empty());
    EXPECT_FALSE(connection.tableExists("#gridcenter"));
    EXPECT_FALSE(fs::exists(file()));
}

}  // namespace
}  // namespace brindle::writers::test
