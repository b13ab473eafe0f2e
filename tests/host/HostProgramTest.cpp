// brindle-host end to end on Qt's offscreen platform: the registered add-in
// loaded from the registry file, the report shown with the Brindle button in
// its panel, a click that opens the wizard and exports, the add-in's menu,
// and the picture the program draws; the report window's rows and their sorting.
#include "host/HostProgram.h"

#include "addin/ModalDialogs.h"
#include "db/HostSchema.h"
#include "db/OpenConnection.h"
#include "db/RecordsReport.h"
#include "db/RecordsWriter.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "platform/RecordingFeedback.h"
#include "sample/SampleDatabase.h"
#include "spatial/GeoDll32.h"
#include "support/RunCommand.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest/QTest>

#include <map>

namespace {

using namespace brindle::host;
using brindle::gui::testing::click;
using brindle::gui::testing::typeName;
using brindle_test::ModalDialogs;
using brindle_test::ScratchFolder;
namespace fs = std::filesystem;

const std::string kBin = std::string(BRINDLE_BINARY_DIR) + "/bin/";

// A records database of the sample generator, made once per size.
const fs::path& sampleDatabase(long occurrences) {
    static ScratchFolder folder;
    static std::map<long, fs::path> made;
    auto [entry, fresh] = made.try_emplace(occurrences, folder / ("records-" + std::to_string(occurrences) + ".db"));
    if (fresh) {
        brindle::platform::RecordingFeedback ui;
        brindle::spatial::GeodeticBinding library(BRINDLE_ADDIN_DIR, ui);
        brindle::sample::writeSampleDatabase(entry->second, {occurrences, 1}, library);
    }
    return entry->second;
}

brindle_test::CommandResult brindle(const std::string& arguments) { return brindle_test::runCommand(kBin + "brindle " + arguments); }

template <typename Widget = QWidget>
Widget& child(QWidget& parent, const char* name) {
    auto* found = parent.findChild<Widget*>(QString::fromLatin1(name));
    if (found == nullptr) throw std::logic_error(std::string("no widget ") + name);
    return *found;
}

void clickTab(QWidget& wizard, int index) {
    QTabBar& bar = *child<QTabWidget>(wizard, "pcWizard").tabBar();
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.tabRect(index).center());
}

// Answers the wizard as a person would: finest mode, a CSV file, the folder, MTBQ, Finish.
ModalDialogs::Answer exportCsvInto(const fs::path& folder) {
    return [folder](QDialog& wizard) {
        EXPECT_EQ(wizard.objectName(), "dlgExportWizard");
        clickTab(wizard, 0);
        QTest::mouseClick(&child(wizard, "rgOutputMode0"), Qt::LeftButton);
        QTest::mouseClick(&child(wizard, "rgOutputFileFormat1"), Qt::LeftButton);
        auto& outputDir = child<QLineEdit>(wizard, "eOutputDir");
        outputDir.selectAll();
        QTest::keyClicks(&outputDir, QString::fromStdString(folder.string()));
        clickTab(wizard, 1);
        QTest::mouseClick(&child(wizard, "rgGridSystem1"), Qt::LeftButton);
        clickTab(wizard, 3);
        QTest::mouseClick(&child(wizard, "btnFinish"), Qt::LeftButton);
    };
}

class HostProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto registered = brindle("register");
        ASSERT_EQ(registered.status, 0) << registered.output;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove(brindle::platform::Registry::defaultPath(), ignored);
        fs::remove_all(brindle::platform::localAppDataFolder() / "Brindle", ignored);
        EXPECT_TRUE(dialogs.allAnswered());
    }

    // The host over a database, its window shown to act on.
    int host(const HostCommand& command, const std::function<void(HostSession&)>& act) {
        return runHost(command, execMessage, [&](HostSession& session) {
            session.form().show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&session.form()));
            act(session);
            session.form().close();
        });
    }

    ScratchFolder folder;
    ModalDialogs dialogs;
};

TEST_F(HostProgramTest, TheBrindleButtonSitsInThePanelAndItsClickExportsTheReportThroughTheWizard) {
    fs::create_directories(folder / "out");
    dialogs.queue(exportCsvInto(folder / "out"));
    dialogs.queue(typeName("atlas"));
    dialogs.queue(click(QMessageBox::Ok));
    dialogs.queue(click(QMessageBox::Ok));
    bool lentAfterwards = true;
    const int status = host({sampleDatabase(300), "", {}}, [&](HostSession& session) {
        TfrmFilterResult& form = session.form();
        EXPECT_EQ(form.grdReport().rowCount(), 300);
        EXPECT_EQ(form.grdReport().horizontalHeaderItem(0)->text(), "Occurrence key");
        EXPECT_EQ(form.lblRows().text(), "300 rows");
        auto& button = child<QPushButton>(form.pnlButtons(), "btnBrindle");
        EXPECT_EQ(QRect(button.mapTo(&form.pnlButtons(), QPoint(0, 0)), button.size()), QRect(129, 6, 113, 23));
        EXPECT_EQ(button.text(), "Brindle");
        EXPECT_TRUE(button.isVisible());
        EXPECT_EQ(session.hostForm().embeddedCount(), 1u);

        QTest::mouseClick(&button, Qt::LeftButton);
        lentAfterwards = session.connectionObject().lent();
    });
    EXPECT_EQ(status, 0);
    ASSERT_EQ(dialogs.shown.size(), 4u);
    EXPECT_EQ(dialogs.shown[0].name, "dlgExportWizard");
    EXPECT_EQ(dialogs.shown[1].name, "saveFileDialog");
    EXPECT_EQ(dialogs.shown[2].text, "Export complete");
    // The sample's references outside the grid, as the run warns of them.
    EXPECT_TRUE(dialogs.shown[3].text.startsWith("Some of the data in the output is outside the range"));
    // The wizard gave the host's connection back when it closed.
    EXPECT_FALSE(lentAfterwards);

    // The same file as the command line writes for the same choices.
    const fs::path csv = folder / "out" / "atlas.csv";
    ASSERT_TRUE(fs::exists(csv));
    EXPECT_TRUE(fs::exists(folder / "out" / "atlas.csv.settings.ini"));
    const auto batch = brindle("export --database " + brindle_test::shellQuote(sampleDatabase(300).string()) +
                               " --format csv --mode finest --grid MTBQ --out " +
                               brindle_test::shellQuote((folder / "batch.csv").string()));
    ASSERT_EQ(batch.status, 0) << batch.output;
    EXPECT_EQ(brindle_test::readBytes(csv), brindle_test::readBytes(folder / "batch.csv"));

    // The host keeps its values where the add-in reads them.
    const auto registry = brindle::platform::Registry::openDefault();
    EXPECT_EQ(registry.readString(brindle::platform::kHostMachineKey, "Addin Path"),
              fs::path(BRINDLE_ADDIN_DIR).lexically_normal().string() + "/");
    EXPECT_EQ(registry.readDword(brindle::platform::kHostUserSettingsKey, "Use Recommended Taxon Names"), 0u);
}

TEST_F(HostProgramTest, AReportWithoutOccurrenceKeysIsRefusedByTheWizardWithItsOwnMessageOnly) {
    const int status = host({sampleDatabase(300), "SELECT Sample_Key FROM Sample", {}}, [&](HostSession& session) {
        EXPECT_EQ(session.form().grdReport().horizontalHeaderItem(0)->text(), "Sample_Key");
        QTest::mouseClick(&child(session.form().pnlButtons(), "btnBrindle"), Qt::LeftButton);
    });
    EXPECT_EQ(status, 0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text,
              "The Brindle is only available for reports that include a taxon occurrence key in the data");
}

TEST_F(HostProgramTest, TheAddinsMenuTellsItsDescriptionAndInstallsFromTheAddinFolderWithoutAWord) {
    dialogs.queue(click(QMessageBox::Ok));
    host({sampleDatabase(300), "", {}}, [&](HostSession& session) {
        ASSERT_EQ(session.addins().addins().size(), 1u);
        const LoadedAddin& addin = *session.addins().addins()[0];
        EXPECT_EQ(addin.name, "Brindle");
        EXPECT_EQ(addin.formClassName, "TfrmFilterResult");
        child<QAction>(session.form(), "aboutBrindle").trigger();
        child<QAction>(session.form(), "installBrindle").trigger();
        EXPECT_FALSE(child<QAction>(session.form(), "aboutBrindle").icon().isNull());  // brindle.bmp
    });
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title, "Brindle");
    EXPECT_TRUE(dialogs.shown[0].text.startsWith("Brindle: description\r\nVersion 1.")) << dialogs.shown[0].text.toStdString();
}

TEST_F(HostProgramTest, WithoutARegisteredAddinThePanelHoldsOnlyTheHostsButton) {
    ASSERT_EQ(brindle("unregister").status, 0);
    host({sampleDatabase(300), "", {}}, [&](HostSession& session) {
        EXPECT_TRUE(session.addins().addins().empty());
        const auto buttons = session.form().pnlButtons().findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(buttons[0]->objectName(), "btnClose");
    });
}

TEST_F(HostProgramTest, ADatabaseThatDoesNotOpenIsToldAndFails) {
    std::vector<QString> told;
    const int status = runHost({folder / "none.db", "", {}}, [&](QMessageBox& box) { told.push_back(box.text()); },
                               [](HostSession&) { ADD_FAILURE() << "a session without a database"; });
    EXPECT_EQ(status, 1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].startsWith("The records database")) << told[0].toStdString();
}

TEST_F(HostProgramTest, TheProgramDrawsTheReportWindowWithTheButtonAt129And6OfThePanel) {
    const auto picture = [&](const std::string& name) {
        const fs::path file = folder / name;
        const auto drawn = brindle_test::runCommand(
            "env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY " + kBin + "brindle-host --database " +
            brindle_test::shellQuote(sampleDatabase(300).string()) + " --screenshot " +
            brindle_test::shellQuote(file.string()));
        EXPECT_EQ(drawn.status, 0) << drawn.output;
        return QImage(QString::fromStdString(file.string()));
    };
    const QImage with = picture("with.png");
    ASSERT_EQ(brindle("unregister").status, 0);
    const QImage without = picture("without.png");
    ASSERT_FALSE(with.isNull());
    ASSERT_EQ(with.size(), without.size());
    // The pictures differ exactly where the button is: the panel's bottom strip, 129 and 6 into it.
    QRect differing;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y)) differing |= QRect(x, y, 1, 1);
    const int panelTop = with.height() - TfrmFilterResult::kPanelHeight;
    EXPECT_EQ(differing, QRect(129, panelTop + 6, 113, 23));
}

// --- the report window's rows ------------------------------------------------

namespace db = brindle::db;

std::string smallKey(const char* prefix, int n) { return db::makeKey(prefix, static_cast<std::uint64_t>(n)); }
std::string smallOccurrence(int n) { return smallKey("TESTTO00", n); }

std::string addSmallTaxon(db::RecordsWriter& records, int n, const char* name, const char* attribute,
                          const char* german) {
    const std::string item = smallKey("TESTTL00", n);
    records.addTaxonName(
        {smallKey("TESTTX00", n), smallKey("TESTTV00", n), item, name, "", "la", attribute, item, item, name, german});
    return item;
}

// A records database small enough to know each row of its report: a taxon
// with an attribute, one without a German name, an occurrence whose only
// determination is not the preferred one, one whose preferred determination
// has a lower-keyed other one beside it and one with two preferred ones; a
// date of a day, one of a whole year (shown by its first day, as the export
// writes it) and none.
void writeSmallRecords(const fs::path& file) {
    auto connection = db::openConnection(file.string(), db::OpenMode::Create);
    db::createRecordsTables(*connection);
    db::RecordsWriter records(*connection);
    const std::string yarrow = addSmallTaxon(records, 1, "Achillea millefolium", "agg.", "Gewöhnliche Schafgarbe");
    const std::string nettle = addSmallTaxon(records, 2, "Urtica dioica", "", "Große Brennnessel");
    const std::string sedge = addSmallTaxon(records, 3, "Carex nigra", "", "");
    const std::string grass = addSmallTaxon(records, 4, "Poa annua", "", "Einjähriges Rispengras");

    const auto sample = [](int n) { return smallKey("TESTSA00", n); };
    const int day = db::dayNumber(1998, 6, 15);
    records.addSample({.key = sample(1), .spatialRef = "3924/1", .spatialRefSystem = "QQQ", .lat = 52.1, .lon = 9.35,
                       .dateStart = day, .dateEnd = day, .locationName = "Hameln, Klütberg"});
    records.addSample({.key = sample(2), .spatialRef = "52.1000N, 9.3000E", .spatialRefSystem = "LTLN", .lat = 52.1,
                       .lon = 9.3, .dateStart = db::dayNumber(2003, 1, 1), .dateEnd = db::dayNumber(2003, 12, 31),
                       .dateType = "Y", .locationName = ""});
    records.addSample({.key = sample(3), .spatialRef = "4120113", .spatialRefSystem = "QYX", .lat = 51.9, .lon = 9.1,
                       .locationName = ""});
    connection->execute("UPDATE Sample SET Vague_Date_Start = NULL, Vague_Date_End = NULL, Vague_Date_Type = 'U' "
                        "WHERE Sample_Key = ?", {sample(3)});

    const auto determine = [&](int n, int occurrence, const std::string& item, bool preferred) {
        records.addDetermination(smallKey("TESTTD00", n), smallOccurrence(occurrence), item, preferred);
    };
    records.addOccurrence(smallOccurrence(1), sample(1));
    determine(1, 1, grass, false);
    determine(2, 1, yarrow, true);
    records.addOccurrence(smallOccurrence(2), sample(2));
    determine(3, 2, nettle, true);
    records.addOccurrence(smallOccurrence(3), sample(3));
    determine(4, 3, sedge, true);
    records.addOccurrence(smallOccurrence(4), sample(1));
    determine(5, 4, grass, false);
    records.addOccurrence(smallOccurrence(5), sample(2));
    determine(7, 5, nettle, true);
    determine(6, 5, sedge, true);
    db::createRecordsIndexes(*connection);
}

// The window's columns, as a user reads them.
const QStringList kReportColumns{"Occurrence key",    "Taxon",  "German name", "Date",
                                 "Spatial reference", "System", "Location"};

// A cell the fill never reached reads as such rather than as an empty text.
QString cellText(const QTableWidget& grid, int row, int column) {
    const QTableWidgetItem* item = grid.item(row, column);
    return item ? item->text() : QStringLiteral("<no cell>");
}

QStringList gridRow(const QTableWidget& grid, int row) {
    QStringList cells;
    for (int column = 0; column < grid.columnCount(); ++column) cells << cellText(grid, row, column);
    return cells;
}

QStringList gridColumns(const QTableWidget& grid) {
    QStringList headers;
    for (int column = 0; column < grid.columnCount(); ++column) headers << grid.horizontalHeaderItem(column)->text();
    return headers;
}

// Each row of the grid by its occurrence key, the first column.
std::map<QString, QStringList> rowsByKey(const QTableWidget& grid) {
    std::map<QString, QStringList> rows;
    for (int row = 0; row < grid.rowCount(); ++row) rows.emplace(cellText(grid, row, 0), gridRow(grid, row));
    return rows;
}

void clickHeader(QTableWidget& grid, int column) {
    grid.scrollTo(grid.model()->index(0, column));
    QHeaderView& header = *grid.horizontalHeader();
    const QPoint middle(header.sectionViewportPosition(column) + header.sectionSize(column) / 2, header.height() / 2);
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, middle);
}

// Whether the column's texts stand in the order, as the grid compares texts.
bool sortedBy(const QTableWidget& grid, int column, Qt::SortOrder order) {
    for (int row = 1; row < grid.rowCount(); ++row) {
        const int step = cellText(grid, row - 1, column).compare(cellText(grid, row, column));
        if (order == Qt::AscendingOrder ? step > 0 : step < 0) return false;
    }
    return true;
}

class HostReportWindowTest : public ::testing::Test {
protected:
    // The form over the report the query leaves, shown as the host shows it.
    void show(const fs::path& database, const std::string& reportSql) {
        connection = db::openRecordsDatabase(database.string());
        if (reportSql.empty())
            db::fillReportOutputAll(*connection);
        else
            db::fillReportOutputFromQuery(*connection, reportSql);
        form.showReport(*connection);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    QTableWidget& grid() { return form.grdReport(); }

    ScratchFolder folder;
    std::unique_ptr<db::Connection> connection;
    TfrmFilterResult form;
};

TEST_F(HostReportWindowTest, EachOccurrenceShowsItsPreferredTaxonItsGermanNameDateAndPlaceInTheReportsOrder) {
    const fs::path database = folder / "small.db";
    writeSmallRecords(database);
    const QString o1 = QString::fromStdString(smallOccurrence(1));
    const QString o2 = QString::fromStdString(smallOccurrence(2));
    const QString o3 = QString::fromStdString(smallOccurrence(3));
    const QString o4 = QString::fromStdString(smallOccurrence(4));
    const QStringList yarrow{o1, "Achillea millefolium agg.", "Gewöhnliche Schafgarbe", "1998-06-15", "3924/1", "QQQ",
                             "Hameln, Klütberg"};
    const QStringList sedge{o3, "Carex nigra", "", "", "4120113", "QYX", ""};
    const QStringList undetermined{o4, "", "", "1998-06-15", "3924/1", "QQQ", "Hameln, Klütberg"};
    // One row, of the first of its preferred determinations by key.
    const QStringList twice{QString::fromStdString(smallOccurrence(5)), "Carex nigra", "", "2003-01-01",
                            "52.1000N, 9.3000E", "LTLN", ""};
    // An unknown key last, though it sorts first: the rows keep the report's order.
    const QString unknown = QString::fromStdString(smallOccurrence(0));
    const struct {
        const char* report;
        std::string sql;
        std::vector<QStringList> rows;
    } reports[] = {
        {"by Taxon_Occurrence_Key",
         "SELECT Taxon_Occurrence_Key FROM Taxon_Occurrence UNION ALL SELECT '" + unknown.toStdString() + "'",
         {yarrow,
          {o2, "Urtica dioica", "Große Brennnessel", "2003-01-01", "52.1000N, 9.3000E", "LTLN", ""},
          sedge,
          undetermined,
          twice,
          {unknown, "", "", "", "", "", ""}}},
        // The second occurrence stands in the report as one of another type, which has no taxon.
        {"by Occurrence_Key and Type",
         "SELECT Taxon_Occurrence_Key AS Occurrence_Key, CASE WHEN Taxon_Occurrence_Key = '" + o2.toStdString() +
             "' THEN 'B' ELSE 't' END AS Type FROM Taxon_Occurrence",
         {yarrow, {o2, "", "", "", "", "", ""}, sedge, undetermined, twice}},
    };
    for (const auto& report : reports) {
        SCOPED_TRACE(report.report);
        show(database, report.sql);
        EXPECT_EQ(gridColumns(grid()), kReportColumns);
        ASSERT_EQ(grid().rowCount(), static_cast<int>(report.rows.size()));
        for (int row = 0; row < grid().rowCount(); ++row) EXPECT_EQ(gridRow(grid(), row), report.rows[row]);
        EXPECT_EQ(form.lblRows().text(), QString("%1 rows").arg(report.rows.size()));
    }
}

TEST_F(HostReportWindowTest, AClickOnAHeaderSortsTheRowsByItsColumnWholeAndARefillKeepsThatOrder) {
    show(sampleDatabase(300), "");
    ASSERT_EQ(gridColumns(grid()), kReportColumns);
    const std::map<QString, QStringList> unsorted = rowsByKey(grid());
    ASSERT_EQ(unsorted.size(), 300u);
    // The first row whose cells are not those of its occurrence; empty when every row is whole.
    const auto brokenRow = [&]() -> std::string {
        for (int row = 0; row < grid().rowCount(); ++row) {
            const auto known = unsorted.find(cellText(grid(), row, 0));
            if (known == unsorted.end() || gridRow(grid(), row) != known->second)
                return "row " + std::to_string(row) + ": " + gridRow(grid(), row).join(" | ").toStdString();
        }
        return {};
    };
    // Until a click the rows keep the report's order: the generator's keys, ascending.
    EXPECT_EQ(grid().horizontalHeader()->sortIndicatorSection(), -1);
    EXPECT_TRUE(sortedBy(grid(), 0, Qt::AscendingOrder));

    // Each column in turn, the key last, as the rows stand by then in another order.
    const int columns = grid().columnCount();
    for (int step = 1; step <= columns; ++step) {
        const int column = step % columns;
        SCOPED_TRACE(kReportColumns[column].toStdString());
        ASSERT_FALSE(sortedBy(grid(), column, Qt::AscendingOrder)) << "in order before the click, which proves nothing";
        clickHeader(grid(), column);
        EXPECT_TRUE(sortedBy(grid(), column, Qt::AscendingOrder));
        EXPECT_EQ(brokenRow(), "");
        clickHeader(grid(), column);
        EXPECT_TRUE(sortedBy(grid(), column, Qt::DescendingOrder));
        EXPECT_EQ(brokenRow(), "");
        // Filled again while sorted: each row whole, in the order the user chose.
        form.showReport(*connection);
        EXPECT_EQ(grid().rowCount(), 300);
        EXPECT_TRUE(sortedBy(grid(), column, Qt::DescendingOrder));
        EXPECT_EQ(brokenRow(), "");
        EXPECT_EQ(form.lblRows().text(), "300 rows");
    }
}

}  // namespace
