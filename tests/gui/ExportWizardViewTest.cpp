// The wizard's dialog on Qt as a person uses it: its layout, the pages in both
// modes, the hidden tab, page checks, the folder and save dialogs, an export
// run with its progress, Cancel, Escape and the title bar's close during a
// run, errors at Finish, and the German texts.
#include "gui/WizardViewFixture.h"

#include "platform/I18n.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

namespace brindle::gui::testing {
namespace {

using wizard::ModalResult;
using wizard::TdlgExportWizard;

// fromStdString reads the bytes as UTF-8, so the result matches what a widget shows as long as the
// path's narrow form is UTF-8 too.
QString qs(const fs::path& path) { return QString::fromStdString(path.string()); }

TEST_F(WizardViewTest, IsLaidOutAsTheFormPlacesIt) {
    ExportWizardView& dialog = open();
    EXPECT_EQ(dialog.size(), QSize(515, 384));
    EXPECT_EQ(dialog.windowTitle(), "Brindle");
    EXPECT_EQ(dialog.windowIcon().availableSizes(), QList<QSize>{QSize(16, 16)});
    const QRect screen = dialog.screen()->availableGeometry();
    // Halving an odd width or height rounds, so a centred dialog may be one pixel off. The
    // Manhattan length adds both axes, which leaves one pixel in total and not one for each.
    EXPECT_LE((dialog.frameGeometry().center() - screen.center()).manhattanLength(), 1);

    EXPECT_EQ(pages().geometry(), QRect(0, 0, 515, 307));
    EXPECT_EQ(widget("lblExportProgress").pos(), QPoint(8, 115));
    // The point (100, 140) probed below lies inside this rectangle and inside the 515 by 307 page
    // control as well, so the widget that childAt finds there tells which of the two covers the
    // other.
    EXPECT_EQ(widget("ProgressBar").geometry(), QRect(8, 130, 481, 31));
    // Covered by the page control until a run hides it.
    EXPECT_TRUE(pages().isAncestorOf(dialog.childAt(100, 140)));
    struct Place {
        const char* button;
        int left;
        const char* caption;
    };
    // Next and Finish have the same left edge, 416, so they occupy one place and the dialog has to
    // hide one whenever it shows the other.
    for (const Place& place : {Place{"btnCancel", 232, "Cancel"}, Place{"btnPrev", 331, "Previous"},
                               Place{"btnNext", 416, "Next"}, Place{"btnFinish", 416, "Finish"}}) {
        EXPECT_EQ(widget(place.button).geometry(), QRect(place.left, 318, 75, 25)) << place.button;
        EXPECT_EQ(widget<QAbstractButton>(place.button).text(), place.caption);
    }
    EXPECT_TRUE(widget<QLabel>("Label4").wordWrap());
    EXPECT_EQ(widget<QAbstractButton>("btnSelectDir").text(), "...");
    EXPECT_EQ(pages().count(), 4);
    EXPECT_EQ(pages().tabText(2), "Non-compatible grids");
}

TEST_F(WizardViewTest, ThePageControlAndTheProgressBarStretchWithTheWidth) {
    ExportWizardView& dialog = open();
    // Going from 515 to 600 adds 85 pixels. The page control takes them all, the bar and its label
    // grow from 481 to 566, and the buttons keep their distance from the left edge.
    dialog.setFixedSize(600, 384);
    EXPECT_EQ(pages().geometry(), QRect(0, 0, 600, 307));
    EXPECT_EQ(widget("ProgressBar").geometry(), QRect(8, 130, 566, 31));
    EXPECT_EQ(widget("lblExportProgress").width(), 566);
    EXPECT_EQ(widget("btnFinish").geometry(), QRect(416, 318, 75, 25));
}

TEST_F(WizardViewTest, TabOrderRunsFromThePageControlToCancelPreviousNextAndFinish) {
    open();
    std::vector<QWidget*> chain;
    // The focus chain is a ring through the widgets of the window, so the walk starts just after
    // the page control and ends on coming back to it. The positions compared below are therefore
    // counted from the page control.
    for (QWidget* next = pages().nextInFocusChain(); next != &pages(); next = next->nextInFocusChain())
        chain.push_back(next);
    const auto place = [&chain](QWidget* target) { return std::find(chain.begin(), chain.end(), target) - chain.begin(); };
    const auto cancel = place(&widget("btnCancel"));
    for (std::size_t i = 0; i < chain.size(); ++i) {
        // The chain also holds widgets that Tab skips, such as labels. Their position means
        // nothing to a person, so only pages' widgets that accept Tab have to come before Cancel.
        const bool takesTab = (chain[i]->focusPolicy() & Qt::TabFocus) != 0;
        if (takesTab && pages().isAncestorOf(chain[i])) {
            EXPECT_LT(static_cast<long>(i), cancel) << chain[i]->objectName().toStdString();
        }
    }
    EXPECT_LT(cancel, place(&widget("btnPrev")));
    EXPECT_LT(place(&widget("btnPrev")), place(&widget("btnNext")));
    EXPECT_LT(place(&widget("btnNext")), place(&widget("btnFinish")));
}

struct ModeWalk {
    int mode;
    std::vector<QString> pages;  // visited by Next, in order
};

// GoogleTest finds this overload through the argument's namespace and prints the mode's name for a
// parameter instead of its raw bytes.
void PrintTo(const ModeWalk& walk, std::ostream* out) { *out << (walk.mode == 0 ? "finest" : "aggregated"); }

class PageWalkTest : public WizardViewTest, public ::testing::WithParamInterface<ModeWalk> {};

TEST_P(PageWalkTest, NextAndPreviousWalkThePagesOfTheMode) {
    open();
    clickOn(item("rgOutputMode", GetParam().mode));
    const auto current = [this] { return pages().currentWidget()->objectName(); };
    // The last page is recognised by the buttons alone: Finish is shown and Next is disabled.
    // isHidden reports the widget's own hidden flag and does not depend on whether its parents are
    // on screen.
    const auto onLastPage = [this] { return !widget("btnFinish").isHidden() && !widget("btnNext").isEnabled(); };

    std::vector<QString> forward{current()};
    EXPECT_FALSE(widget("btnPrev").isEnabled());
    while (widget("btnNext").isEnabled()) {
        EXPECT_TRUE(widget("btnFinish").isHidden()) << current().toStdString();
        // The grid page gets a choice before Next is clicked, so that leaving it raises no
        // message. The test expects at its end that no dialog was shown during the whole walk.
        if (current() == "tsGrid") clickOn(item("rgGridSystem", 1));
        clickButton("btnNext");
        forward.push_back(current());
    }
    EXPECT_EQ(forward, GetParam().pages);
    EXPECT_TRUE(onLastPage());
    // Both sides count the hidden tab. In finest mode the walk visits three pages, yet the last
    // one has index 3 and not 2, and the model has to agree with the widget on that.
    EXPECT_EQ(wizard->pcWizard.activePageIndex(), pages().currentIndex());

    std::vector<QString> back{current()};
    while (widget("btnPrev").isEnabled()) {
        clickButton("btnPrev");
        back.push_back(current());
    }
    // The way back is recorded from the last page to the first, so it is read in reverse to
    // compare with the same list. In finest mode tsRegion, tsGrid, tsOutput becomes tsOutput,
    // tsGrid, tsRegion.
    EXPECT_EQ(std::vector<QString>(back.rbegin(), back.rend()), GetParam().pages);
    EXPECT_TRUE(widget("btnFinish").isHidden());
    EXPECT_TRUE(dialogs.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(BothModes, PageWalkTest,
                         ::testing::Values(ModeWalk{0, {"tsOutput", "tsGrid", "tsRegion"}},
                                           ModeWalk{1, {"tsOutput", "tsGrid", "tsNonCompatibleGrids", "tsRegion"}}),
                         [](const ::testing::TestParamInfo<ModeWalk>& info) {
                             return std::string(info.param.mode == 0 ? "Finest" : "Aggregated");
                         });

TEST_F(WizardViewTest, TheNonCompatibleGridsTabShowsOnlyWhileAggregating) {
    open();
    EXPECT_FALSE(pages().isTabVisible(2));
    clickOn(item("rgOutputMode", 1));
    EXPECT_TRUE(pages().isTabVisible(2));
    EXPECT_FALSE(widget("lblOutputAggregatedInstruct").isHidden());
    EXPECT_TRUE(widget("lblOutputFinestInstruct").isHidden());
    clickTab(2);
    EXPECT_EQ(pages().currentWidget()->objectName(), "tsNonCompatibleGrids");

    // The output mode is chosen on the first page, so the test returns there before switching back
    // to the finest mode. That also means the tab being hidden is not the current one.
    clickTab(0);
    clickOn(item("rgOutputMode", 0));
    EXPECT_FALSE(pages().isTabVisible(2));
    EXPECT_TRUE(widget("lblOutputAggregatedInstruct").isHidden());
    EXPECT_FALSE(widget("lblOutputFinestInstruct").isHidden());
    // The tab after the hidden one is the next tab a person sees.
    clickTab(3);
    // Hiding a tab does not renumber those after it: tsRegion keeps index 3 although it is now the
    // third tab on screen.
    EXPECT_EQ(pages().currentWidget()->objectName(), "tsRegion");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(WizardViewTest, LeavingAPageThatFailsItsCheckShowsTheMessageAndStays) {
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Next", [this] { clickButton("btnNext"); }},
        {"a tab", [this] { clickTab(1); }},
        {"Ctrl+Tab", [this] { QTest::keyClick(&pages(), Qt::Key_Tab, Qt::ControlModifier); }},
    };
    // Each way starts from a newly opened dialog in which no output mode is chosen, which is what
    // makes the first page fail its check. No answer is queued, so the script records the message
    // and closes it.
    for (const auto& [way, leave] : ways) {
        open();
        leave();
        ASSERT_EQ(dialogs.messages(), std::vector<QString>{"Please select an output mode"}) << way;
        EXPECT_EQ(dialogs.shown.back().title, "Brindle");
        EXPECT_EQ(dialogs.shown.back().icon, QMessageBox::NoIcon);
        EXPECT_EQ(dialogs.shown.back().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(pages().currentWidget()->objectName(), "tsOutput") << way;
        // The model must stay on the page too. If only the tab widget were put back, the two would
        // disagree about the current page and the next step would start from the wrong one.
        EXPECT_EQ(wizard->pcWizard.activePageIndex(), 0) << way;
        // The record belongs to the script and not to the dialog, so it outlives each round.
        // Without clearing it the second way would find two messages where exactly one is
        // expected.
        dialogs.shown.clear();
    }
}

TEST_F(WizardViewTest, TheGridSystemChoosesBetweenTheGermanGridChoicesAndTheCheckBoxes) {
    open();
    clickOn(item("rgOutputMode", 1));
    clickTab(1);
    auto& choices = widget<QGroupBox>("rgGermanGridConversions");
    auto& checks = widget<QGroupBox>("gbGermanGridConversions");

    clickOn(item("rgGridSystem", 4));  // MTBQYX
    EXPECT_FALSE(choices.isHidden());
    EXPECT_TRUE(checks.isHidden());
    EXPECT_EQ(item("rgGermanGridConversions", 0).text(), "Convert MTBQQ and MTBQQQ data resulting in some imprecise data");
    EXPECT_EQ(item("rgGermanGridConversions", 1).text(), "Discard MTBQQ and MTBQQQ data");
    EXPECT_TRUE(item("rgGermanGridConversions", 0).isChecked());

    clickOn(item("rgGridSystem", 2));  // MTBQQ
    EXPECT_EQ(item("rgGermanGridConversions", 0).text(), "Convert MTBQYX data resulting in some imprecise data");
    // The items for grid system 4 must be replaced and not added to. findChildren counts hidden
    // children as well, so leftovers from the previous choice would make this 4.
    EXPECT_EQ(choices.findChildren<QAbstractButton*>().size(), 2);

    clickOn(item("rgGridSystem", 0));  // MTB
    EXPECT_TRUE(choices.isHidden());
    EXPECT_FALSE(checks.isHidden());
    // For this grid system the group is emptied as well as hidden, so no item of the earlier
    // choice remains in it.
    EXPECT_TRUE(choices.findChildren<QAbstractButton*>().isEmpty());
}

TEST_F(WizardViewTest, WhatAPersonTypesAndTicksReachesTheModelAndModelChangesShow) {
    open();
    chooseValidOptions(1);
    EXPECT_EQ(wizard->eOutputDir.text(), (folder / "out").string());
    EXPECT_EQ(wizard->rgGridSystem.itemIndex(), 1);

    clickTab(2);
    clickOn(widget("chkDiscardQYX"));
    EXPECT_TRUE(wizard->chkDiscardQYX.checked());
    clickOn(item("rgResolveConflicts", 1));
    EXPECT_EQ(wizard->rgResolveConflicts.itemIndex(), 1);

    clickTab(3);
    auto& memo = widget<QPlainTextEdit>("mmMTBsToInclude");
    QTest::keyClicks(&memo, "1234;");
    QTest::keyClick(&memo, Qt::Key_Return);
    EXPECT_EQ(memo.toPlainText(), "1234;\n");  // as typed, although the model has no empty last line
    // The typed line break has to survive the round trip through the model. If the model's lines
    // were written back while typing, the empty last line would vanish and the result would be the
    // single line "1234;5678".
    QTest::keyClicks(&memo, "5678");
    EXPECT_EQ(wizard->mmMTBsToInclude.lines(), (std::vector<std::string>{"1234;", "5678"}));

    // From here on the other direction is tested: the model is changed directly and the widgets
    // have to follow without any click or key.
    wizard->mmMTBsToInclude.setText("0900");
    wizard->eOutputDir.setText("/srv/atlas");
    wizard->chkDiscardQYX.setChecked(false);
    // An index of -1 stands for no choice. The view has to clear both radio buttons for it, a
    // state that a person cannot reach by clicking, since a click always leaves one item checked.
    wizard->rgResolveConflicts.setItemIndex(-1);
    EXPECT_EQ(memo.toPlainText(), "0900");
    EXPECT_EQ(widget<QLineEdit>("eOutputDir").text(), "/srv/atlas");
    EXPECT_FALSE(widget<QCheckBox>("chkDiscardQYX").isChecked());
    EXPECT_FALSE(item("rgResolveConflicts", 0).isChecked());
    EXPECT_FALSE(item("rgResolveConflicts", 1).isChecked());
}

TEST_F(WizardViewTest, TheFolderButtonTakesATypedNewFolderWithoutCreatingIt) {
    open();
    const QString start = widget<QLineEdit>("eOutputDir").text();
    // The parent is the output folder and the last part does not exist yet. The name with a space
    // has to arrive in the edit field and in the model unchanged, and choosing it must not create
    // the folder.
    const fs::path fresh = folder / "out" / "atlas 2025";
    dialogs.queue(typeName(qs(fresh)));
    clickButton("btnSelectDir");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownDialog::Kind::Folder);
    EXPECT_EQ(dialogs.shown[0].directory, QDir(start).absolutePath());
    EXPECT_EQ(widget<QLineEdit>("eOutputDir").text(), qs(fresh));
    EXPECT_EQ(wizard->eOutputDir.text(), fresh.string());
    EXPECT_FALSE(fs::exists(fresh));

    // Closing the dialog by its title bar counts as no choice, so the folder taken a moment ago
    // has to stay in the field.
    dialogs.queue(closeWindow);
    clickButton("btnSelectDir");
    EXPECT_EQ(widget<QLineEdit>("eOutputDir").text(), qs(fresh));
}

TEST_F(WizardViewTest, FinishExportsToTheChosenCsvFileShowingProgressAndTheOutcome) {
    open();
    chooseValidOptions(0, 1);
    clickTab(3);
    struct DuringOutcome {
        bool pagesHidden, progressShown, finishEnabled, previousEnabled, cancelEnabled;
        int position;
        QString caption;
    };
    std::optional<DuringOutcome> seen;
    // The script calls this for each dialog before answering it, the save dialog included, hence
    // the test on the text. At "Export complete" the click on Finish has not returned yet, so the
    // run's widgets can still be observed in their final state.
    dialogs.onShown = [&](const ShownDialog& shown) {
        if (shown.text != "Export complete") return;
        // The pages hidden for the run no longer cover the point (100, 140), so childAt now finds
        // the progress bar there.
        seen = DuringOutcome{pages().isHidden(),
                             view->childAt(100, 140) == &widget("ProgressBar"),
                             widget("btnFinish").isEnabled(),
                             widget("btnPrev").isEnabled(),
                             widget("btnCancel").isEnabled(),
                             widget<QProgressBar>("ProgressBar").value(),
                             widget<QLabel>("lblExportProgress").text()};
    };
    // Answers are taken in the order they are queued: the first goes to the save dialog, the
    // second to the closing message. Both must be in place before Finish is clicked, because that
    // click returns only after the run.
    dialogs.queue(typeName("atlas"));  // no extension
    dialogs.queue(click(QMessageBox::Ok));
    clickButton("btnFinish");

    ASSERT_GE(dialogs.shown.size(), 2u);
    const ShownDialog& save = dialogs.shown[0];
    EXPECT_EQ(save.kind, ShownDialog::Kind::SaveFile);
    EXPECT_EQ(save.title, "Daten speichern");
    EXPECT_EQ(save.nameFilters, QStringList{"Komma getrennter Text (csv) (*.csv)"});
    EXPECT_EQ(save.defaultSuffix, "csv");
    EXPECT_EQ(save.directory, qs(folder / "out"));
    EXPECT_EQ(save.text, "Brindle.csv");
    EXPECT_FALSE(save.confirmsOverwrite);
    EXPECT_EQ(dialogs.shown[1].text, "Export complete");
    EXPECT_EQ(dialogs.shown[1].icon, QMessageBox::NoIcon);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(seen->pagesHidden);
    EXPECT_TRUE(seen->progressShown);
    EXPECT_FALSE(seen->finishEnabled);
    EXPECT_FALSE(seen->previousEnabled);
    EXPECT_TRUE(seen->cancelEnabled);
    EXPECT_EQ(seen->position, 100);
    EXPECT_EQ(seen->caption, "Exporting csv data table");

    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->result(), QDialog::Accepted);
    // The typed name was "atlas"; the dialog's default suffix "csv" makes it atlas.csv, placed in
    // the folder the save dialog opened in.
    const fs::path csv = folder / "out" / "atlas.csv";
    ASSERT_TRUE(fs::exists(csv));
    EXPECT_TRUE(fs::exists(folder / "out" / "atlas.csv.settings.ini"));
    // The same file as the command line writes for the same choices.
    EXPECT_EQ(brindle_test::readBytes(csv), brindle_test::readBytes(batchCsv(300)));
}

// Counts line breaks, so a last line without one is not included. That is enough to tell a file
// cut short from a complete one.
std::size_t linesOf(const fs::path& file) {
    const std::string text = brindle_test::readBytes(file);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// One way of interrupting a run, with the result it must have. The action receives the test and
// the view as arguments because the parameters are created outside any test and cannot capture
// either.
struct DuringRun {
    const char* name;
    std::function<void(WizardViewTest&, ExportWizardView&)> act;
    const char* outcome;
    bool cancelRequested;  // and so the writer stops early
};

void PrintTo(const DuringRun& during, std::ostream* out) { *out << during.name; }

class RunInterruptTest : public WizardViewTest, public ::testing::WithParamInterface<DuringRun> {};

TEST_P(RunInterruptTest, ALongRunKeepsTheDialogOpenUntilItEnds) {
    const DuringRun& during = GetParam();
    // The larger number makes the run long enough for a poll to fall into it. The reference file
    // from batchCsv has to be made with the same number, or the comparisons at the end would mean
    // nothing.
    open(3000);
    chooseValidOptions(0, 1);
    clickTab(3);
    dialogs.queue(typeName("atlas.csv"));
    dialogs.queue(click(QMessageBox::Ok));

    // Acts once, at a pump of the writer's row loop: its progress is partway.
    std::optional<int> actedAt;
    bool openAfterwards = false;
    QTimer poll;
    // Clicking Finish blocks until the run is over, so the action can only come from within the
    // events the run lets through. A timer with interval 0 fires whenever events are processed.
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const int position = widget<QProgressBar>("ProgressBar").value();
        // Passes only once, while the view reports a run, during the table export, and strictly
        // between 0 and 100 percent. At either end the writer might not have started or might
        // already be done, and a cancel would prove nothing.
        if (actedAt || !view->running() || widget<QLabel>("lblExportProgress").text() != "Exporting csv data table" ||
            position == 0 || position == 100)
            return;
        // Recorded before acting, so a timeout that arrives while the action processes events
        // returns at once and does not act a second time.
        actedAt = position;
        during.act(*this, *view);
        // Taken right after the action, while the run is still going: neither Cancel, Escape nor a
        // close may take the dialog away under the writer.
        openAfterwards = view->isVisible();
    });
    poll.start();
    clickButton("btnFinish");
    poll.stop();

    ASSERT_TRUE(actedAt) << "the run never let events through with its progress partway";
    EXPECT_TRUE(openAfterwards);
    const std::vector<QString> messages = dialogs.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), during.outcome);
    EXPECT_FALSE(view->isVisible());
    // The dialog ends as rejected in all three cases, even after the title bar's close, where the
    // export itself runs to completion. Only CancelRequested and the outcome message tell the
    // cases apart.
    EXPECT_EQ(view->result(), QDialog::Rejected);
    EXPECT_EQ(wizard->modalResult(), ModalResult::Cancel);
    EXPECT_EQ(wizard->CancelRequested(), during.cancelRequested);
    const fs::path csv = folder / "out" / "atlas.csv";
    if (during.cancelRequested) {
        // A cancelled run leaves the rows written so far in the file, so it exists but has fewer
        // lines than the complete one.
        EXPECT_LT(linesOf(csv), linesOf(batchCsv(3000)));
    } else {
        EXPECT_EQ(brindle_test::readBytes(csv), brindle_test::readBytes(batchCsv(3000)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    CancelEscapeClose, RunInterruptTest,
    ::testing::Values(
        DuringRun{"Cancel", [](WizardViewTest& test, ExportWizardView&) { test.clickButton("btnCancel"); },
                  "Export was cancelled", true},
        DuringRun{"Escape", [](WizardViewTest&, ExportWizardView& view) { QTest::keyClick(&view, Qt::Key_Escape); },
                  "Export was cancelled", true},
        // The title bar's close asks for no cancel: the run ends as it would.
        DuringRun{"Close", [](WizardViewTest&, ExportWizardView& view) { view.close(); }, "Export complete", false}),
    [](const ::testing::TestParamInfo<DuringRun>& info) { return std::string(info.param.name); });

TEST_F(WizardViewTest, EscapeAndTheTitleBarCloseTheDialogAsCancelled) {
    struct Way {
        const char* name;
        std::function<void(ExportWizardView&)> close;
        // The modal result is Cancel for each way, but only Escape and the Cancel button also set
        // the model's cancel request; the title bar's close leaves it unset.
        bool cancelRequested;
    };
    const Way ways[] = {
        {"Escape", [](ExportWizardView& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }, true},
        {"Cancel", [this](ExportWizardView&) { clickButton("btnCancel"); }, true},
        {"title bar", [](ExportWizardView& dialog) { dialog.close(); }, false},
    };
    for (const Way& way : ways) {
        open();
        way.close(*view);
        EXPECT_FALSE(view->isVisible()) << way.name;
        EXPECT_EQ(view->result(), QDialog::Rejected) << way.name;
        EXPECT_EQ(wizard->modalResult(), ModalResult::Cancel) << way.name;
        EXPECT_EQ(wizard->CancelRequested(), way.cancelRequested) << way.name;
    }
}

TEST_F(WizardViewTest, AFailedCheckAtFinishShowsTheErrorReportAndKeepsTheDialog) {
    open();
    chooseValidOptions(0);
    clickTab(3);
    // Three digits are neither a four-digit sheet nor a block of two sheets, so the region check
    // at Finish fails on this text and names it in the message.
    QTest::keyClicks(&widget("mmMTBsToInclude"), "123");
    clickButton("btnFinish");
    ASSERT_EQ(dialogs.messages(),
              std::vector<QString>{"Region MTB Squares are not specified in a valid format: '123' is neither an MTB sheet "
                                   "(four digits, such as 3920) nor a block of sheets (such as 3920-4122)"});
    // The report at Finish carries the critical icon, unlike the message for a page that fails its
    // check on leaving, which has none.
    EXPECT_EQ(dialogs.shown.back().icon, QMessageBox::Critical);
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(pages().isHidden());
    EXPECT_EQ(pages().currentWidget()->objectName(), "tsRegion");
    EXPECT_TRUE(widget("btnFinish").isEnabled());
    // None means that the dialog has not been decided yet. The pages are visible and Finish is
    // enabled again, so the person can correct the entry and retry.
    EXPECT_EQ(wizard->modalResult(), ModalResult::None);
}

// A run whose preparation fails on the database.
class FailingSteps final : public run::ExportSteps {
public:
    // The text thrown here is the one the test expects to see in the report, word for word. The
    // other steps return empty results and have no part in the outcome.
    void Prepare(preparation::RunContext&) override { throw std::runtime_error("database disk image is malformed"); }
    void Write(preparation::RunContext&) override {}
    preparation::ExclusionReport LeftOut(preparation::RunContext&, const preparation::LeftOutSink&) override { return {}; }
    long SquaresWritten(preparation::RunContext&) override { return 0; }
};

TEST_F(WizardViewTest, AnErrorInTheRunGoesToTheErrorReportAndTheDialogClosesWithOk) {
    FailingSteps failing;
    open(300, &failing);
    chooseValidOptions(0);  // dBase into out/: no dialog before the run
    clickTab(3);
    clickButton("btnFinish");
    // Exactly one message is expected, so the error report takes the place of the closing "Export
    // complete" and does not come in addition to it.
    ASSERT_EQ(dialogs.messages(), std::vector<QString>{"database disk image is malformed"});
    EXPECT_EQ(dialogs.shown.back().icon, QMessageBox::Critical);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->result(), QDialog::Accepted);
}

// Every text the dialog shows, by the widget that shows it.
std::map<QString, QString> textsOf(QWidget& dialog, const QTabWidget& pages) {
    // The window title has no widget name of its own and is stored under "caption". The other keys
    // are object names, which do not change with the language, so two maps can be compared entry
    // by entry.
    std::map<QString, QString> texts{{"caption", dialog.windowTitle()}};
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        if (!button->objectName().isEmpty() && !button->text().isEmpty()) texts[button->objectName()] = button->text();
    // A group box without a title is kept with an empty text, unlike the buttons, where those
    // without a name or text are left out.
    for (const QGroupBox* box : dialog.findChildren<QGroupBox*>()) texts[box->objectName()] = box->title();
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (!label->objectName().isEmpty()) texts[label->objectName()] = label->text();
    for (int i = 0; i < pages.count(); ++i) texts[pages.widget(i)->objectName()] = pages.tabText(i);
    return texts;
}

// The captions of the dialog's own buttons that do not fit their button, the
// items of the first page squeezed below their height, and whether all four
// tabs fit in one row.
struct Crowding {
    std::vector<QString> tightButtons;
    std::vector<QString> squeezedItems;
    bool tabsFit = false;
};

Crowding crowdingOf(ExportWizardView& dialog, QTabWidget& pages) {
    Crowding crowding;
    // Shows the first page so that its items are laid out and their heights are real. The page
    // stays selected afterwards; callers that need another one have to switch back.
    pages.setCurrentIndex(0);
    for (QRadioButton* item : pages.widget(0)->findChildren<QRadioButton*>()) {
        // An item whose caption wraps needs more height the narrower it is, so its need is asked
        // for the width it actually has. Other items are measured by their size hint.
        const int needed = item->hasHeightForWidth() ? item->heightForWidth(item->width()) : item->sizeHint().height();
        if (item->height() < needed) crowding.squeezedItems.push_back(item->objectName());
    }
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        // Only direct children of the dialog count, which leaves out push buttons inside the
        // pages, such as the one that selects the folder.
        if (button->parentWidget() != &dialog) continue;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // The style gives the area left for the caption once frame and padding are taken off.
        // Comparing with the button's full width would miss captions that run into its border.
        const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        if (button->fontMetrics().horizontalAdvance(button->text()) > contents.width())
            crowding.tightButtons.push_back(button->objectName());
    }
    const bool hidden = !pages.isTabVisible(2);
    // A hidden tab adds nothing to the bar's width, so the tab is shown for the measurement and
    // then put back as it was. Otherwise the result would hold for three tabs only.
    pages.setTabVisible(2, true);
    crowding.tabsFit = pages.tabBar()->sizeHint().width() <= pages.width();
    pages.setTabVisible(2, !hidden);
    return crowding;
}

// Messages in a language from a folder of catalogues, for a scope.
class LanguageScope {
public:
    LanguageScope(const char* language, const fs::path& catalogues) {
        ::setenv("LANGUAGE", language, 1);
        platform::bindTranslations(catalogues);
    }
    // Returns to a fixed state and not to the one found on entry: LANGUAGE is removed and the
    // add-in's own catalogues are bound. A scope nested in another would therefore end the outer
    // one's effect as well.
    ~LanguageScope() {
        ::unsetenv("LANGUAGE");
        platform::bindTranslations(fs::path(BRINDLE_ADDIN_DIR) / "locale");
    }
    // A copy would run the destructor a second time and reset the language while the original
    // scope is still in use.
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;
};

TEST_F(WizardViewTest, UnderAGermanLocaleEveryTextIsGermanAndWithoutACatalogueTheIdsShow) {
    // Every text, the German-grid choices of both kinds of grid included.
    const auto allTexts = [this] {
        // A new dialog is opened on each call, so its texts are produced under the language in
        // force at that moment.
        open();
        clickOn(item("rgOutputMode", 1));
        clickTab(1);
        clickOn(item("rgGridSystem", 4));
        std::map<QString, QString> texts = textsOf(*view, pages());
        clickOn(item("rgGridSystem", 2));
        // Grid systems 4 and 2 give the German-grid items different captions under the same names.
        // The second set gets an apostrophe after its keys, for instance "btnNext'", so that it
        // does not overwrite the first.
        for (const auto& [name, text] : textsOf(*view, pages())) texts[name + "'"] = text;
        return texts;
    };
    const std::map<QString, QString> english = allTexts();
    // Names, not prose: the same in every language.
    const std::set<QString> names = {"Brindle", "MTB",           "MTBQ",       "MTBQQ",   "MTBQQQ", "MTBQYX",
                                     "dBase 3 (dbf)", "GeoPackage", "GeoJSON", "...",    "Region"};

    const Crowding englishCrowding = crowdingOf(*view, pages());
    EXPECT_TRUE(englishCrowding.tightButtons.empty());
    EXPECT_EQ(englishCrowding.squeezedItems, std::vector<QString>{});
    EXPECT_TRUE(englishCrowding.tabsFit);
    std::map<QString, QString> german;
    {
        const LanguageScope scope("de", fs::path(BRINDLE_ADDIN_DIR) / "locale");
        german = allTexts();
        const Crowding germanCrowding = crowdingOf(*view, pages());
        EXPECT_EQ(germanCrowding.tightButtons, std::vector<QString>{});
        EXPECT_EQ(germanCrowding.squeezedItems, std::vector<QString>{});
        EXPECT_TRUE(germanCrowding.tabsFit);
        // The save dialog's fixed German texts stay as they are.
        chooseValidOptions(0, 1);
        clickTab(3);
        // Drops what was recorded so far, so that the save dialog is the only entry and can be
        // read at index 0.
        dialogs.shown.clear();
        clickButton("btnFinish");  // the save dialog, closed without a choice
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].title, "Daten speichern");
        EXPECT_EQ(dialogs.shown[0].nameFilters, QStringList{"Komma getrennter Text (csv) (*.csv)"});
    }
    // Different sizes would mean that a text appears in one language only; the loop below runs
    // over the English names and would not notice an extra German one.
    ASSERT_EQ(german.size(), english.size());
    for (const auto& [name, text] : english) {
        // The list works both ways: "MTB" has to be the same in German, while a text not listed,
        // such as "Next", has to differ. A new caption that is equal in both languages must be
        // added to the list.
        if (names.count(text) != 0)
            EXPECT_EQ(german[name], text) << name.toStdString();
        else
            EXPECT_NE(german[name], text) << name.toStdString() << " is not translated";
    }
    EXPECT_EQ(german["btnFinish"], "Fertigstellen");

    // Declared before the scope, so it is destroyed after it: the folder still exists until the
    // scope has bound the add-in's catalogues again.
    const brindle_test::ScratchFolder noCatalogues;
    const LanguageScope scope("de", noCatalogues.path());
    // The message ids are themselves the English texts. With German requested but no catalogue to
    // be found, each lookup yields its id, and the dialog must match the English one in every
    // entry.
    EXPECT_EQ(allTexts(), english);
}

}  // namespace
}  // namespace brindle::gui::testing
