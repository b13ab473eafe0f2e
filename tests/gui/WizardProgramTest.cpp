// brindle-wizard: the dialog over a records database as a host opens it, what
// keeps it from opening, and the pictures of its pages in either language.
#include "gui/WizardProgram.h"

#include "gui/DialogScript.h"
#include "gui/ExportWizardView.h"
#include "gui/WizardViewFixture.h"
#include "support/RunCommand.h"
#include "support/ScratchFolder.h"
#include "wizard/SettingsFile.h"

#include <gtest/gtest.h>

#include <QImage>

namespace brindle::gui::testing {
namespace {

// Checks runWizardCommand by its exit status: 3 for a cancelled dialog, 1 when the wizard cannot
// open and 0 after writing pictures. The fixture's run passes a callback that sets shown and then
// calls the test's own function, if there is one, while message boxes are recorded by dialogs. The
// default settings file does not belong to the scratch folder and is shared by the fixture's
// tests, so TearDown removes it. The last test leaves the fixture aside and starts the built
// program as a process of its own.
class WizardProgramTest : public ::testing::Test {
protected:
    void TearDown() override {
        std::error_code error;
        fs::remove(wizard::DefaultSettingsFile(), error);
    }

    // Runs the program's wizard; shown tells whether a dialog was shown.
    int run(const WizardCommand& command, const ShowDialog& show = {}) {
        return runWizardCommand(command, ui, [&](ExportWizardView& view) {
            shown = true;
            // Without a function the view is left as it is and gets no result, which
            // runWizardCommand has to count as cancelled.
            if (show) show(view);
        });
    }

    brindle_test::ScratchFolder folder;
    DialogScript dialogs;
    // Declared after dialogs because its initializer calls dialogs.runner(), and members are
    // initialised in the order of declaration.
    QtUi ui{dialogs.runner()};
    bool shown = false;
};

TEST_F(WizardProgramTest, TheDialogOpensOverTheReportAndItsResultIsTheExitStatus) {
    const auto cancel = [](ExportWizardView& view) {
        view.show();
        QTest::keyClick(&view, Qt::Key_Escape);
    };
    EXPECT_EQ(run({sampleDatabase(300), "", {}}, cancel), 3);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dialogs.shown.empty());
    // A cancelled dialog leaves the user's settings as they were.
    EXPECT_FALSE(fs::exists(wizard::DefaultSettingsFile()));

    // Closed without a result it is cancelled too, but saves the settings.
    shown = false;
    EXPECT_EQ(run({sampleDatabase(300), "SELECT Taxon_Occurrence_Key FROM Taxon_Occurrence LIMIT 5", {}}), 3);
    EXPECT_TRUE(shown);
}

TEST_F(WizardProgramTest, WhatKeepsTheWizardFromOpeningIsToldAndNoDialogOpens) {
    fs::create_directories(wizard::DefaultSettingsFile().parent_path());
    struct Case {
        const char* what;
        WizardCommand command;
        std::string settings;
        QString message;  // its start
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        {"a missing database", {folder / "none.db", "", {}}, "", "The records database", QMessageBox::Critical},
        {"a report without occurrence keys", {sampleDatabase(300), "SELECT Sample_Key FROM Sample", {}}, "",
         "The Brindle is only available for reports that include a taxon occurrence key in the data",
         QMessageBox::NoIcon},
        {"a query that changes data", {sampleDatabase(300), "DELETE FROM Sample", {}}, "", "", QMessageBox::Critical},
        {"a settings value that does not convert", {sampleDatabase(300), "", {}}, "rgOutputMode=first\r\n",
         "The setting rgOutputMode in the settings file", QMessageBox::Critical},
    };
    for (const Case& c : cases) {
        brindle_test::writeBytes(wizard::DefaultSettingsFile(), c.settings);
        // One script serves the whole loop, so what the previous row showed is cleared before the
        // count of one message is checked.
        dialogs.shown.clear();
        shown = false;
        EXPECT_EQ(run(c.command), 1) << c.what;
        EXPECT_FALSE(shown) << c.what;
        ASSERT_EQ(dialogs.messages().size(), 1u) << c.what;
        EXPECT_TRUE(dialogs.messages()[0].startsWith(c.message)) << c.what << ": " << dialogs.messages()[0].toStdString();
        EXPECT_EQ(dialogs.shown[0].icon, c.icon) << c.what;
        EXPECT_EQ(dialogs.shown[0].title, "Brindle") << c.what;
    }
}

TEST_F(WizardProgramTest, PicturesShowEachPageAtTheDialogSizeAndSaveNoSettings) {
    const fs::path pictures = folder / "pictures";
    // With a picture folder given the callback must not be called, so shown stays false. The test
    // does not create the folder itself.
    EXPECT_EQ(run({sampleDatabase(300), "", pictures}), 0);
    EXPECT_FALSE(shown);
    std::vector<QImage> images;
    for (const char* name : {"page1.png", "page2.png", "page3.png", "page4.png"}) {
        images.emplace_back(QString::fromStdString((pictures / name).string()));
        // A picture that is missing or cannot be read loads as a null image of size 0 by 0, so
        // this check catches that too.
        EXPECT_EQ(images.back().size(), ExportWizardView::kOuterSize) << name;
    }
    // Four different pages, the one whose tab is hidden at first among them.
    for (std::size_t i = 0; i < images.size(); ++i)
        for (std::size_t j = i + 1; j < images.size(); ++j) EXPECT_NE(images[i], images[j]) << i << " " << j;
    EXPECT_FALSE(fs::exists(wizard::DefaultSettingsFile()));
}

TEST(WizardProgram, BrindleWizardDrawsItsPagesInTheLanguageOfTheLocaleWithoutADisplay) {
    const brindle_test::ScratchFolder folder;
    const auto pictures = [&](const std::string& language) {
        const fs::path into = folder / language;
        // The test's main sets QT_QPA_PLATFORM to offscreen and a child would inherit it, so env
        // removes it along with the display variables. The program then has to manage without a
        // display by itself.
        const auto made = brindle_test::runCommand(
            "env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C.UTF-8 LANGUAGE=" + language + " " +
            BRINDLE_BINARY_DIR + "/bin/brindle-wizard --database " +
            brindle_test::shellQuote(sampleDatabase(300).string()) + " --screenshots " +
            brindle_test::shellQuote(into.string()));
        // EXPECT, as ASSERT returns without a value and cannot be used in a lambda that returns an
        // image.
        EXPECT_EQ(made.status, 0) << made.output;
        return QImage(QString::fromStdString((into / "page1.png").string()));
    };
    const QImage english = pictures("en");
    const QImage german = pictures("de");
    // The sizes are checked as well because a null image also differs from a real one and would
    // satisfy the last check.
    EXPECT_EQ(english.size(), ExportWizardView::kOuterSize);
    EXPECT_EQ(german.size(), ExportWizardView::kOuterSize);
    EXPECT_NE(english, german);
}

}  // namespace
}  // namespace brindle::gui::testing
