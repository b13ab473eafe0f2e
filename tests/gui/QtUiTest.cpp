// UiServices on Qt: what each message box and file dialog is set up with, the
// answers they give for what a person does, the busy cursor and the pump.
#include "gui/DialogScript.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QTimer>

#include <filesystem>
#include <memory>

namespace brindle::gui::testing {
namespace {

namespace fs = std::filesystem;
using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;

// Drives QtUi with a function in place of a person, which is handed the dialogs that QtUi opens.
// The tests that loop over rows take it from a DialogScript, queue an answer where one matters,
// make the call, then compare what came back and what the script noted in shown. They build a new
// script and QtUi for every row, so no answer or record carries over. The cursor and owner tests
// pass their own lambda, which notes state while the dialog is up and then rejects it. The pump
// test opens no dialog.
QString qs(const fs::path& path) { return QString::fromStdString(path.string()); }

TEST(QtUiTest, AMessageBoxShowsItsCaptionTextIconAndButtonsWithTheFirstAsDefault) {
    struct Case {
        MessageIcon icon;
        MessageButtons buttons;
        QMessageBox::Icon shownIcon;
        QMessageBox::StandardButtons shownButtons;
        // The default button has a field of its own because shownButtons is a set of flags without
        // an order: Yes | No | Cancel does not tell that Yes comes first.
        QMessageBox::StandardButton first;
    };
    const Case cases[] = {
        {MessageIcon::None, MessageButtons::Ok, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok},
        {MessageIcon::Error, MessageButtons::Ok, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok},
        {MessageIcon::Warning, MessageButtons::OkCancel, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel,
         QMessageBox::Ok},
        {MessageIcon::Question, MessageButtons::YesNo, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Yes},
        {MessageIcon::Information, MessageButtons::YesNoCancel, QMessageBox::Information,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes},
    };
    for (const Case& c : cases) {
        DialogScript dialogs;
        QtUi ui(dialogs.runner());
        ui.messageBox("Shape File already exists. Are you sure you want to overwrite it?", "Brindle", c.icon, c.buttons);
        // ASSERT rather than EXPECT, as going on with an empty list would make shown[0] read past
        // its end.
        ASSERT_EQ(dialogs.shown.size(), 1u);
        const ShownDialog& shown = dialogs.shown[0];
        EXPECT_EQ(shown.kind, ShownDialog::Kind::Message);
        EXPECT_EQ(shown.title, "Brindle");
        EXPECT_EQ(shown.text, "Shape File already exists. Are you sure you want to overwrite it?");
        EXPECT_EQ(shown.icon, c.shownIcon);
        EXPECT_EQ(shown.buttons, c.shownButtons);
        EXPECT_EQ(shown.defaultButton, c.first);
    }
}

TEST(QtUiTest, AMessageBoxAnswersTheButtonPressedAndClosingAQuestionCancels) {
    struct Case {
        const char* what;
        MessageButtons buttons;
        Answer answer;
        MessageAnswer expected;
    };
    // A second way to dismiss a box beside closeWindow. Both have to end in Cancel for OK/Cancel,
    // while a box with OK alone has no Cancel to give and answers Ok.
    const Answer escape = [](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); };
    const Case cases[] = {
        {"OK of OK/Cancel", MessageButtons::OkCancel, click(QMessageBox::Ok), MessageAnswer::Ok},
        {"Cancel of OK/Cancel", MessageButtons::OkCancel, click(QMessageBox::Cancel), MessageAnswer::Cancel},
        {"OK/Cancel closed", MessageButtons::OkCancel, closeWindow, MessageAnswer::Cancel},
        {"OK/Cancel escaped", MessageButtons::OkCancel, escape, MessageAnswer::Cancel},
        {"Yes of Yes/No", MessageButtons::YesNo, click(QMessageBox::Yes), MessageAnswer::Yes},
        {"No of Yes/No", MessageButtons::YesNo, click(QMessageBox::No), MessageAnswer::No},
        {"No of Yes/No/Cancel", MessageButtons::YesNoCancel, click(QMessageBox::No), MessageAnswer::No},
        {"Yes/No/Cancel closed", MessageButtons::YesNoCancel, closeWindow, MessageAnswer::Cancel},
        {"OK closed", MessageButtons::Ok, closeWindow, MessageAnswer::Ok},
    };
    for (const Case& c : cases) {
        DialogScript dialogs;
        QtUi ui(dialogs.runner());
        dialogs.queue(c.answer);
        EXPECT_EQ(ui.messageBox("text", "Brindle", MessageIcon::Question, c.buttons), c.expected) << c.what;
    }
}

// The request the save tests start from. Accepted untouched it stands for Brindle.shp in the given
// folder, and a bare name such as atlas gains .shp from defaultExtension. A test that needs a
// second filter or the overwrite setting changes its own copy.
platform::SaveFileRequest shapeRequest(const fs::path& folder) {
    platform::SaveFileRequest request;
    request.title = "Daten speichern";
    request.initialFolder = folder.string();
    request.filters = {{"Esri shp file", "*.shp"}};
    request.defaultExtension = "shp";
    request.fileName = "Brindle.shp";
    return request;
}

TEST(QtUiTest, TheSaveDialogIsSetUpAsTheRequestSays) {
    const brindle_test::ScratchFolder folder;
    for (const bool askOverwrite : {false, true}) {
        DialogScript dialogs;
        QtUi ui(dialogs.runner());
        QString listed;
        // The list's text is read while the dialog is up, through the object name Qt gives the
        // type list of its own file dialog; a native dialog has no such child. Rejecting then
        // makes saveFileDialog return an empty optional.
        dialogs.queue([&listed](QDialog& dialog) {
            listed = dialog.findChild<QComboBox*>("fileTypeCombo")->currentText();
            dialog.reject();
        });
        platform::SaveFileRequest request = shapeRequest(folder.path());
        request.filters.push_back({"Komma getrennter Text (csv)", "*.csv"});
        // Counts from zero, so 1 picks the csv filter just added. The default extension stays shp
        // all the same, as the check of defaultSuffix below shows.
        request.filterIndex = 1;
        request.askOverwrite = askOverwrite;
        EXPECT_EQ(ui.saveFileDialog(request), std::nullopt);

        ASSERT_EQ(dialogs.shown.size(), 1u);
        const ShownDialog& shown = dialogs.shown[0];
        EXPECT_EQ(shown.kind, ShownDialog::Kind::SaveFile);
        EXPECT_EQ(shown.title, "Daten speichern");
        // The pattern is appended in brackets even where the description already ends in some,
        // which gives (csv) (*.csv).
        EXPECT_EQ(shown.nameFilters, (QStringList{"Esri shp file (*.shp)", "Komma getrennter Text (csv) (*.csv)"}));
        // The list shows the description as given, nothing added.
        EXPECT_EQ(shown.selectedNameFilter, "Komma getrennter Text (csv)");
        EXPECT_EQ(listed, "Komma getrennter Text (csv)");
        EXPECT_EQ(shown.defaultSuffix, "shp");
        EXPECT_EQ(shown.directory, qs(folder.path()));
        EXPECT_EQ(shown.text, "Brindle.shp");
        EXPECT_EQ(shown.confirmsOverwrite, askOverwrite);
    }
}

TEST(QtUiTest, TheSaveDialogAnswersTheChosenNameWithItsDefaultExtension) {
    const brindle_test::ScratchFolder folder;
    folder.write("earlier.shp", "shape");
    struct Case {
        const char* what;
        Answer answer;
        std::optional<fs::path> expected;
    };
    const Case cases[] = {
        {"the proposed name", pressAccept, folder / "Brindle.shp"},
        {"a name without extension", typeName("atlas"), folder / "atlas.shp"},
        {"a full path", typeName(qs(folder / "atlas.shp")), folder / "atlas.shp"},
        // The overwrite question is the program's, not the dialog's.
        {"an existing file", typeName("earlier.shp"), folder / "earlier.shp"},
        {"closed", closeWindow, std::nullopt},
    };
    for (const Case& c : cases) {
        DialogScript dialogs;
        QtUi ui(dialogs.runner());
        dialogs.queue(c.answer);
        const auto chosen = ui.saveFileDialog(shapeRequest(folder.path()));
        EXPECT_EQ(chosen ? std::optional<fs::path>(*chosen) : std::nullopt, c.expected) << c.what;
        // A second entry would mean that another dialog, such as an overwrite question for
        // earlier.shp, came up after the first.
        EXPECT_EQ(dialogs.shown.size(), 1u) << c.what;
    }
}

TEST(QtUiTest, TheFolderDialogTakesATypedNewFolderWithoutCreatingIt) {
    const brindle_test::ScratchFolder folder;
    // Only this folder is made. The rows for new atlas name one that does not exist, once by full
    // path and once relative to the start folder.
    fs::create_directories(folder / "atlas");
    struct Case {
        const char* what;
        Answer answer;
        std::optional<fs::path> expected;
    };
    const Case cases[] = {
        {"a new folder", typeName(qs(folder / "new atlas")), folder / "new atlas"},
        {"a new folder by name", typeName("new atlas"), folder / "new atlas"},
        {"an existing folder", typeName(qs(folder / "atlas")), folder / "atlas"},
        {"the start folder", pressAccept, folder.path()},
        {"closed", closeWindow, std::nullopt},
    };
    for (const Case& c : cases) {
        DialogScript dialogs;
        QtUi ui(dialogs.runner());
        dialogs.queue(c.answer);
        const auto chosen = ui.selectFolderDialog(folder.path().string());
        EXPECT_EQ(chosen ? std::optional<fs::path>(*chosen) : std::nullopt, c.expected) << c.what;
        ASSERT_EQ(dialogs.shown.size(), 1u) << c.what;
        EXPECT_EQ(dialogs.shown[0].kind, ShownDialog::Kind::Folder);
        EXPECT_EQ(dialogs.shown[0].directory, qs(folder.path()));
    }
    EXPECT_FALSE(fs::exists(folder / "new atlas"));
}

// Qt returns a null pointer when no override cursor is set, which becomes nullopt here. The shape
// is copied out, so it can still be compared after the cursor has been restored.
std::optional<Qt::CursorShape> overrideCursor() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr ? std::optional(cursor->shape()) : std::nullopt;
}

TEST(QtUiTest, TheBusyCursorLastsForItsScopesAndAQuestionShowsTheNormalCursor) {
    std::optional<Qt::CursorShape> duringQuestion;
    QtUi ui([&duringQuestion](QDialog& dialog) {
        duringQuestion = overrideCursor();
        dialog.reject();
    });
    // Two scopes are opened, so the first false below must leave the wait cursor in place and only
    // the second may take it away.
    ui.setBusyCursor(true);
    ui.setBusyCursor(true);  // nested
    EXPECT_EQ(overrideCursor(), Qt::WaitCursor);
    ui.setBusyCursor(false);
    EXPECT_EQ(overrideCursor(), Qt::WaitCursor);
    ui.showMessage("A question while busy");
    EXPECT_EQ(duringQuestion, Qt::ArrowCursor);
    EXPECT_EQ(overrideCursor(), Qt::WaitCursor);
    ui.setBusyCursor(false);
    // An empty result also shows that the arrow set for the question was taken off again and not
    // left underneath.
    EXPECT_EQ(overrideCursor(), std::nullopt);
    ui.setBusyCursor(false);  // one too many restores nothing of anybody else's
    EXPECT_EQ(overrideCursor(), std::nullopt);
}

TEST(QtUiTest, TheMessagePumpHandlesTheEventsWaiting) {
    QtUi ui;
    int handled = 0;
    QTimer::singleShot(0, [&handled] { ++handled; });
    // Two kinds of waiting work, an expired timer and a queued call. Neither lambda runs when it
    // is registered, so the count is 0 until processMessages, which must bring it to 2 in a single
    // call.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&handled] { ++handled; }, Qt::QueuedConnection);
    ui.processMessages();
    EXPECT_EQ(handled, 2);
}

TEST(QtUiTest, DialogsBelongToTheOwnerWindowWhileItLives) {
    std::vector<QWidget*> parents;
    QtUi ui([&parents](QDialog& dialog) {
        parents.push_back(dialog.parentWidget());
        dialog.reject();
    });
    auto owner = std::make_unique<QWidget>();
    ui.setOwner(owner.get());
    ui.showMessage("owned");
    ui.selectFolderDialog("/");
    const QWidget* const first = owner.get();
    // The owner is destroyed without setOwner(nullptr), so QtUi has to notice by itself. The next
    // dialog must then have no parent rather than a dangling one.
    owner.reset();
    ui.showMessage("after the owner went");
    EXPECT_EQ(parents, (std::vector<QWidget*>{const_cast<QWidget*>(first), const_cast<QWidget*>(first), nullptr}));
}

}  // namespace
}  // namespace brindle::gui::testing
