// The wizard's dialog over a sample records database, shown on Qt's offscreen
// platform with the real run steps, its dialogs answered by a DialogScript.
#pragma once

#include "db/Connection.h"
#include "db/RecordsReport.h"
#include "sample/SampleDatabase.h"
#include "gui/DialogScript.h"
#include "gui/ExportWizardView.h"
#include "gui/QtUi.h"
#include "platform/AddinFolder.h"
#include "platform/Registry.h"
#include "platform/RecordingFeedback.h"
#include "spatial/GeoDll32.h"
#include "support/RunCommand.h"
#include "support/ScratchFolder.h"
#include "wizard/ExportWizard.h"
#include "run/ExportSteps.h"
#include "wizard/RecordsHost.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest/QTest>

#include <filesystem>
#include <map>
#include <memory>

namespace brindle::gui::testing {

namespace fs = std::filesystem;


// A records database of the sample generator, made once per file of tests.
inline const fs::path& sampleDatabase(long occurrences) {
    static brindle_test::ScratchFolder folder;
    static std::map<long, fs::path> made;
    auto [entry, fresh] = made.try_emplace(occurrences, folder / ("records-" + std::to_string(occurrences) + ".db"));
    if (fresh) {
        platform::RecordingFeedback ui;
        spatial::GeodeticBinding library(BRINDLE_ADDIN_DIR, ui);
        sample::writeSampleDatabase(entry->second, {occurrences, 1}, library);
    }
    return entry->second;
}

// The CSV file the command line writes from that database in finest mode on
// MTBQ with the form's other first choices; made once per file of tests.
inline const fs::path& batchCsv(long occurrences) {
    static brindle_test::ScratchFolder folder;
    static std::map<long, fs::path> made;
    auto [entry, fresh] = made.try_emplace(occurrences, folder / ("batch-" + std::to_string(occurrences) + ".csv"));
    if (fresh) {
        const auto result = brindle_test::runCommand(
            std::string(BRINDLE_BINARY_DIR) + "/bin/brindle export --database " +
            brindle_test::shellQuote(sampleDatabase(occurrences).string()) +
            " --format csv --mode finest --grid MTBQ --out " + brindle_test::shellQuote(entry->second.string()));
        if (result.status != 0) throw std::runtime_error("brindle export failed: " + result.output);
    }
    return entry->second;
}

class WizardViewTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(folder / "out"); }
    void TearDown() override { close(); }
    void close() {
        ui.setOwner(nullptr);
        view.reset();
        wizard.reset();
    }

public:

    // Opens the wizard over a records database of that many occurrences and
    // shows its dialog; steps replaces the real run steps when given.
    ExportWizardView& open(long occurrences = 300, run::ExportSteps* steps = nullptr) {
        close();
        connection = db::openRecordsDatabase(sampleDatabase(occurrences));
        db::fillReportOutputAll(*connection);
        host = std::make_unique<wizard::RecordsHost>(*connection);
        wizard::WizardEnvironment environment(ui, *host, registry);
        environment.steps = steps;
        environment.settingsFile = folder / "settings.ini";
        environment.defaultSettingsFile = folder / "settings.ini";
        environment.addinPath = fs::path(BRINDLE_ADDIN_DIR);
        wizard = wizard::TdlgExportWizard::Create(environment);
        if (!wizard) throw std::runtime_error("the wizard refused to open");
        view = std::make_unique<ExportWizardView>(*wizard);
        ui.setOwner(view.get());
        view->show();
        QCoreApplication::processEvents();
        return *view;
    }

    // A widget of the dialog by the name of its control.
    template <typename Widget = QWidget>
    Widget& widget(const char* name) const {
        auto* found = view->findChild<Widget*>(QString::fromLatin1(name));
        if (found == nullptr) throw std::logic_error(std::string("the dialog has no widget ") + name);
        return *found;
    }
    // Item i of a radio group.
    QAbstractButton& item(const char* group, int i) const {
        return widget<QAbstractButton>((std::string(group) + std::to_string(i)).c_str());
    }
    QTabWidget& pages() const { return widget<QTabWidget>("pcWizard"); }

    void clickOn(QWidget& target) { QTest::mouseClick(&target, Qt::LeftButton); }
    void clickButton(const char* name) { clickOn(widget(name)); }
    void clickTab(int index) {
        QTabBar& bar = *pages().tabBar();
        QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.tabRect(index).center());
    }
    // Options that pass every page check: the mode, MTBQ, the format, out/ as the folder.
    void chooseValidOptions(int mode, int format = 0) {
        clickTab(wizard::TdlgExportWizard::kOutputPage);
        clickOn(item("rgOutputMode", mode));
        clickOn(item("rgOutputFileFormat", format));
        QLineEdit& folderBox = widget<QLineEdit>("eOutputDir");
        folderBox.selectAll();
        QTest::keyClicks(&folderBox, QString::fromStdString((folder / "out").string()));
        clickTab(wizard::TdlgExportWizard::kGridPage);
        clickOn(item("rgGridSystem", 1));
    }

    brindle_test::ScratchFolder folder;
    DialogScript dialogs;
    QtUi ui{dialogs.runner()};
    platform::Registry registry = platform::hostRegistry(platform::Registry(), BRINDLE_ADDIN_DIR);
    std::unique_ptr<db::Connection> connection;
    std::unique_ptr<wizard::RecordsHost> host;
    std::unique_ptr<wizard::TdlgExportWizard> wizard;
    std::unique_ptr<ExportWizardView> view;
};

}  // namespace brindle::gui::testing
