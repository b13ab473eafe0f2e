// brindle-host end to end on Qt's offscreen platform: the registered add-in
// loaded from the registry file, the report shown with the Brindle button in
// its panel, a click that opens the wizard and exports, the add-in's menu,
// and the picture the program draws.
#include "host/HostProgram.h"

#include "addin/ModalDialogs.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "platform/RecordingFeedback.h"
#include "sample/SampleDatabase.h"
#include "spatial/GeoDll32.h"
#include "support/RunCommand.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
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
        EXPECT_EQ(form.grdReport().horizontalHeaderItem(0)->text(), "Taxon_Occurrence_Key");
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

}  // namespace
