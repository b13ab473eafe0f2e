// The dialog's widgets, where they lie, what they follow in the model and
// where a person's action goes.
#include "gui/ExportWizardView.h"

#include "gui/ControlWidgets.h"
#include "gui/WizardIcon.h"
#include "platform/I18n.h"
#include "wizard/ExportWizard.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace brindle::gui {
namespace {

// Places in the dialog's client area, as the form lays them out.
constexpr int kPageControlHeight = 307;
constexpr QRect kProgressCaption{8, 115, 481, 15};
// Starts where the caption ends, at 115 + 15 = 130, and ends at 161, within the 307 pixels of the
// page control's height.
constexpr QRect kProgressBar{8, 130, 481, 31};
// The progress caption and bar keep this distance to the right edge.
constexpr int kProgressRightMargin = ExportWizardView::kOuterSize.width() - (kProgressBar.x() + kProgressBar.width());
constexpr int kButtonTop = 318;
constexpr QSize kButtonSize{75, 25};
// Left edges for buttons 75 wide: Cancel ends at 307, Previous runs from 331 to 406, and Next
// starts 10 pixels further on.
constexpr int kCancelLeft = 232;
constexpr int kPrevLeft = 331;
constexpr int kNextLeft = 416;  // Finish shares Next's place
// The form's font is 11 pixels high.
constexpr int kFontPixelSize = 11;

// Widgets carry the names of their controls, so they can be found by them, for instance with
// findChild.
QString nameOf(const wizard::Control& control) { return uiText(control.name()); }

// Tight margins and spacing: the pages hold their controls within the form's
// fixed size also where a translation makes the texts longer.
template <typename Layout>
Layout* compact(Layout* layout, int margin, int spacing) {
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace

// The order of the steps matters: the pages need pcWizard_ as their parent, bindPageControl needs
// the finished tabs because it shows the model's state at once, and orderTabs needs the buttons.
ExportWizardView::ExportWizardView(wizard::TdlgExportWizard& wizard, QWidget* parent)
    : QDialog(parent), wizard_(wizard) {
    setObjectName(QStringLiteral("dlgExportWizard"));
    setWindowTitle(uiText(wizard_.caption()));
    setWindowIcon(wizardIcon());
    QFont formFont = font();
    formFont.setPixelSize(kFontPixelSize);
    setFont(formFont);
    setFixedSize(kOuterSize);

    pcWizard_ = new QTabWidget(this);
    pcWizard_->setObjectName(nameOf(wizard_.pcWizard));
    pcWizard_->setGeometry(0, 0, width(), kPageControlHeight);
    // Every tab stays on show: no scrolling tab row that hides some of them.
    pcWizard_->setUsesScrollButtons(false);
    pcWizard_->setElideMode(Qt::ElideNone);
    buildPages();
    buildProgressAndButtons();
    // The page control covers the progress caption and bar until a run hides it.
    pcWizard_->raise();
    bindPageControl();
    orderTabs();
}

ExportWizardView::~ExportWizardView() = default;

// The lambdas at the top each make one kind of widget and tie it to its control; what a person
// does goes through act, which handles errors and closing in one place. Pages have to be added in
// the order of the model's pages, since showPages matches tab and page by index.
void ExportWizardView::buildPages() {
    auto& w = wizard_;
    // The box keeps its own subscriptions, so none is added to subscriptions_. The group is held
    // by reference and has to outlive the box.
    const auto radioGroup = [this](wizard::RadioGroup& group, QWidget* page, int columns = 1) {
        return new RadioGroupBox(
            group, [this, &group](int item) { act([&group, item] { group.click(item); }); }, page, columns);
    };
    const auto label = [this](wizard::Label& control, QWidget* page, bool wrap) {
        auto* widget = new QLabel(page);
        widget->setObjectName(nameOf(control));
        // Left to itself, QLabel guesses the format and would render a caption that looks like
        // HTML.
        widget->setTextFormat(Qt::PlainText);
        widget->setWordWrap(wrap);
        widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        subscriptions_.push_back(follow(control, *widget, [widget, &control] { widget->setText(uiText(control.caption())); }));
        return widget;
    };
    const auto checkBox = [this](wizard::CheckBox& control, QWidget* parent) {
        auto* widget = new QCheckBox(parent);
        widget->setObjectName(nameOf(control));
        subscriptions_.push_back(follow(control, *widget, [widget, &control] {
            widget->setText(literalText(control.caption()));
            widget->setChecked(control.checked());
        }));
        // clicked is sent for a click but not for the setChecked above, so showing the model's
        // value does not send it back to the model.
        connect(widget, &QCheckBox::clicked, this,
                [this, &control](bool checked) { act([&control, checked] { control.setChecked(checked); }); });
        return widget;
    };
    const auto page = [this](wizard::TabSheet& sheet) {
        auto* widget = new QWidget(pcWizard_);
        widget->setObjectName(nameOf(sheet));
        pcWizard_->addTab(widget, literalText(sheet.caption()));
        return widget;
    };

    // tsOutput: the mode, the synonyms and the formats (in two columns)
    // across the page; the output folder below, its label beside it.
    QWidget* output = page(w.tsOutput);
    auto* outputLayout = compact(new QVBoxLayout(output), 6, 4);
    outputLayout->addWidget(radioGroup(w.rgOutputMode, output));
    outputLayout->addWidget(radioGroup(w.rgSynonymHandling, output));
    outputLayout->addWidget(radioGroup(w.rgOutputFileFormat, output, 2));
    auto* folderColumn = new QHBoxLayout;
    folderColumn->setSpacing(6);
    auto* folderLabel = label(w.Label1, output, false);
    // Replaces the top alignment from the helper, so that the label is level with the edit field
    // beside it.
    folderLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    folderColumn->addWidget(folderLabel);
    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(0);
    auto* eOutputDir = new QLineEdit(output);
    eOutputDir->setObjectName(nameOf(w.eOutputDir));
    subscriptions_.push_back(follow(w.eOutputDir, *eOutputDir, [eOutputDir, &w] {
        const QString text = uiText(w.eOutputDir.text());
        // Setting the text moves the cursor to the end. When the model reports back what was just
        // typed, the texts are equal and the cursor stays where it is.
        if (eOutputDir->text() != text) eOutputDir->setText(text);
    }));
    // textEdited is sent for typing only, not for setText, so the follower above starts no loop.
    // Capturing text by reference is enough because act runs the handler before it returns.
    connect(eOutputDir, &QLineEdit::textEdited, this,
            [this](const QString& text) { act([this, &text] { wizard_.eOutputDir.setText(text.toStdString()); }); });
    auto* btnSelectDir = new QPushButton(output);
    btnSelectDir->setObjectName(nameOf(w.btnSelectDir));
    // Push buttons in a dialog are auto-default in Qt, so Enter in the folder field could
    // otherwise press this one.
    btnSelectDir->setAutoDefault(false);
    btnSelectDir->setFixedWidth(eOutputDir->sizeHint().height() + 2);
    subscriptions_.push_back(follow(w.btnSelectDir, *btnSelectDir, [btnSelectDir, &w] {
        btnSelectDir->setText(literalText(w.btnSelectDir.caption()));
    }));
    connect(btnSelectDir, &QPushButton::clicked, this, [this] { act([this] { wizard_.btnSelectDirClick(); }); });
    folderRow->addWidget(eOutputDir, 1);
    folderRow->addWidget(btnSelectDir);
    folderColumn->addLayout(folderRow, 1);
    outputLayout->addLayout(folderColumn);
    outputLayout->addStretch(1);

    // tsGrid: the two instructions in one place at the left, the grid systems beside them.
    QWidget* grid = page(w.tsGrid);
    auto* gridLayout = compact(new QHBoxLayout(grid), 6, 8);
    auto* instructions = new QGridLayout;
    // Both labels lie in the same cell, and follow shows or hides each as the model says. The
    // model should show one at a time, or they overlap.
    instructions->addWidget(label(w.lblOutputFinestInstruct, grid, true), 0, 0);
    instructions->addWidget(label(w.lblOutputAggregatedInstruct, grid, true), 0, 0);
    // The empty row below takes the spare height and keeps the text at the top.
    instructions->setRowStretch(1, 1);
    gridLayout->addLayout(instructions, 3);
    gridLayout->addWidget(radioGroup(w.rgGridSystem, grid), 2, Qt::AlignTop);

    // tsNonCompatibleGrids: non-German grids beside the German ones, which are
    // either a choice or two check boxes in one place; conflicts below.
    QWidget* conversions = page(w.tsNonCompatibleGrids);
    auto* conversionsLayout = compact(new QVBoxLayout(conversions), 6, 4);
    auto* gbNonCompatibleGrids = new QGroupBox(conversions);
    gbNonCompatibleGrids->setObjectName(nameOf(w.gbNonCompatibleGrids));
    subscriptions_.push_back(follow(w.gbNonCompatibleGrids, *gbNonCompatibleGrids, [gbNonCompatibleGrids, &w] {
        gbNonCompatibleGrids->setTitle(literalText(w.gbNonCompatibleGrids.caption()));
    }));
    auto* nonCompatibleLayout = compact(new QHBoxLayout(gbNonCompatibleGrids), 4, 6);
    nonCompatibleLayout->addWidget(radioGroup(w.rgNonGermanGridConversion, gbNonCompatibleGrids), 1);
    auto* germanPlace = new QGridLayout;
    // Shares its cell with gbGermanGridConversions below; the visibility in the model decides
    // which of the two is seen.
    germanPlace->addWidget(radioGroup(w.rgGermanGridConversions, gbNonCompatibleGrids), 0, 0);
    auto* gbGermanGridConversions = new QGroupBox(gbNonCompatibleGrids);
    gbGermanGridConversions->setObjectName(nameOf(w.gbGermanGridConversions));
    subscriptions_.push_back(follow(w.gbGermanGridConversions, *gbGermanGridConversions, [gbGermanGridConversions, &w] {
        gbGermanGridConversions->setTitle(literalText(w.gbGermanGridConversions.caption()));
    }));
    auto* germanChecks = new QVBoxLayout(gbGermanGridConversions);
    germanChecks->setContentsMargins(6, 2, 6, 2);
    germanChecks->setSpacing(0);
    germanChecks->addWidget(checkBox(w.chkDiscardQYX, gbGermanGridConversions));
    germanChecks->addWidget(checkBox(w.chkDiscardQQQ, gbGermanGridConversions));
    germanPlace->addWidget(gbGermanGridConversions, 0, 0);
    germanPlace->setRowStretch(1, 1);
    nonCompatibleLayout->addLayout(germanPlace, 1);
    conversionsLayout->addWidget(gbNonCompatibleGrids);
    conversionsLayout->addWidget(radioGroup(w.rgResolveConflicts, conversions));
    conversionsLayout->addStretch(1);

    // tsRegion: the explanation above the sheets to include.
    QWidget* region = page(w.tsRegion);
    auto* regionLayout = compact(new QVBoxLayout(region), 6, 6);
    regionLayout->addWidget(label(w.Label4, region, true));
    auto* memo = new QPlainTextEdit(region);
    memo->setObjectName(nameOf(w.mmMTBsToInclude));
    memo->setToolTip(uiText(platform::tr("MTB sheets separated by semicolons, such as 3920;3921; a block of sheets as "
                                         "two opposite corners, such as 3920-4122")));
    subscriptions_.push_back(follow(w.mmMTBsToInclude, *memo, [this, memo, &w] {
        // What the person is typing stays as typed; the model may drop a last empty line.
        if (typing_) return;
        const QString text = uiText(w.mmMTBsToInclude.text());
        if (memo->toPlainText() == text) return;
        // setPlainText sends textChanged, which would hand the model its own text back as if a
        // person had typed it.
        const QSignalBlocker quiet(memo);
        memo->setPlainText(text);
    }));
    // QPlainTextEdit has no signal for a person's edits alone, so this one also reports changes
    // made by code, and those have to be blocked where they are made.
    connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] {
        act([this, memo] {
            // The model may report the change while setText is still running. The flag makes the
            // follower above skip that report, so the text and the cursor are not disturbed in the
            // middle of typing.
            typing_ = true;
            try {
                wizard_.mmMTBsToInclude.setText(memo->toPlainText().toStdString());
            } catch (...) {
                // act catches the error and the dialog lives on; with the flag left set, the memo
                // would ignore later changes of the model.
                typing_ = false;
                throw;
            }
            typing_ = false;
        });
    });
    regionLayout->addWidget(memo, 1);
}

// These widgets are children of the dialog itself, at fixed places, not of a page, so they stay
// when the page control is hidden.
void ExportWizardView::buildProgressAndButtons() {
    auto& w = wizard_;
    lblExportProgress_ = new QLabel(this);
    lblExportProgress_->setObjectName(nameOf(w.lblExportProgress));
    lblExportProgress_->setTextFormat(Qt::PlainText);
    lblExportProgress_->setGeometry(kProgressCaption);
    subscriptions_.push_back(follow(w.lblExportProgress, *lblExportProgress_, [this] {
        lblExportProgress_->setText(uiText(wizard_.lblExportProgress.caption()));
    }));

    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(nameOf(w.ProgressBar));
    // The model's position is shown as it is, on a scale from 0 to 100. QProgressBar ignores a
    // value outside its range and keeps the one before.
    progressBar_->setRange(0, 100);
    progressBar_->setTextVisible(false);
    progressBar_->setGeometry(kProgressBar);
    subscriptions_.push_back(
        follow(w.ProgressBar, *progressBar_, [this] { progressBar_->setValue(wizard_.ProgressBar.position()); }));

    // handler is the wizard's method for a click, run through act. With null no click is
    // connected, and the caller connects its own, as for Finish.
    const auto button = [this](wizard::Button& control, int left, void (wizard::TdlgExportWizard::*handler)()) {
        auto* widget = new QPushButton(this);
        widget->setObjectName(nameOf(control));
        widget->setGeometry(QRect(QPoint(left, kButtonTop), kButtonSize));
        // Enter presses no button of its own accord; Space presses the focused one.
        widget->setAutoDefault(false);
        subscriptions_.push_back(
            follow(control, *widget, [widget, &control] { widget->setText(literalText(control.caption())); }));
        if (handler != nullptr)
            connect(widget, &QPushButton::clicked, this, [this, handler] { act([this, handler] { (wizard_.*handler)(); }); });
        return widget;
    };
    btnCancel_ = button(w.btnCancel, kCancelLeft, &wizard::TdlgExportWizard::btnCancelClick);
    btnPrev_ = button(w.btnPrev, kPrevLeft, &wizard::TdlgExportWizard::btnPrevClick);
    btnNext_ = button(w.btnNext, kNextLeft, &wizard::TdlgExportWizard::btnNextClick);
    // Created after Next, so that Finish covers it where both are shown.
    btnFinish_ = button(w.btnFinish, kNextLeft, nullptr);
    // Goes to finish instead of act, because the dialog must stay open while the run lasts and an
    // error in it has its own way of closing.
    connect(btnFinish_, &QPushButton::clicked, this, [this] { finish(); });
}

// follow calls showPages at once, so the tabs already match the model before currentChanged is
// connected.
void ExportWizardView::bindPageControl() {
    subscriptions_.push_back(follow(wizard_.pcWizard, *pcWizard_, [this] { showPages(); }));
    // The subscription above reports changes of the page control only; a sheet's caption or tab
    // visibility is reported by the sheet itself.
    for (wizard::TabSheet* sheet : wizard_.pcWizard.pages())
        subscriptions_.push_back(sheet->subscribe([this](wizard::ControlChange) { showPages(); }));
    // Catches page changes that do not come from a mouse press, such as those by the arrow keys.
    // showingPages_ marks the changes the view makes itself, which must not go back to the model
    // as a person's choice.
    connect(pcWizard_, &QTabWidget::currentChanged, this, [this](int index) {
        if (!showingPages_) tabChosen(index);
    });
    // A click on a tab goes to the model before the tab widget could turn the page.
    pcWizard_->tabBar()->installEventFilter(this);
}

// Each call puts its second widget right after its first in the Tab key's chain, so the calls run
// from the front of the chain to its end.
void ExportWizardView::orderTabs() {
    QWidget::setTabOrder(pcWizard_, btnCancel_);
    QWidget::setTabOrder(btnCancel_, btnPrev_);
    QWidget::setTabOrder(btnPrev_, btnNext_);
    QWidget::setTabOrder(btnNext_, btnFinish_);
}

// Copies captions, tab visibility and the active page from the model to the tab widget. The flag
// is put back to its former value, not simply cleared, so that a call made while it is already set
// leaves it set.
void ExportWizardView::showPages() {
    const bool outer = showingPages_;
    showingPages_ = true;
    const wizard::PageControl& pages = wizard_.pcWizard;
    // Bounded by both counts, so a page without a tab or a tab without a page is passed over.
    for (int i = 0; i < pages.pageCount() && i < pcWizard_->count(); ++i) {
        pcWizard_->setTabText(i, literalText(pages.page(i).caption()));
        pcWizard_->setTabVisible(i, pages.page(i).tabVisible());
    }
    // Comes after the visibility, because Qt moves to another tab when the current one is hidden;
    // this returns to the model's page.
    pcWizard_->setCurrentIndex(pages.activePageIndex());
    showingPages_ = outer;
}

// The model is asked and the widget follows its answer. After a mouse press the widget has not
// turned the page yet; after a key it already has, and showPages then sets it right.
void ExportWizardView::tabChosen(int index) {
    act([this, index] { wizard_.pcWizard.clickTab(index); });
    // A refused change turns the tab widget back to the model's page.
    showPages();
}

// Takes a left press on another tab away from the tab bar: returning true keeps Qt from turning
// the page, which is left to tabChosen. Other buttons, the current tab and the space beside the
// tabs, where tabAt gives -1, are handled by Qt as usual.
bool ExportWizardView::eventFilter(QObject* watched, QEvent* event) {
    // The second press of a quick pair arrives as a double click, not as a press, and would
    // otherwise get past the filter.
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (watched == pcWizard_->tabBar() && press) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int index = pcWizard_->tabBar()->tabAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && index >= 0 && index != pcWizard_->currentIndex()) {
            tabChosen(index);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Runs the model's answer to a person's action and reports whatever it throws, since an exception
// must not travel through Qt's event loop. After that, with or without an error, the dialog closes
// if the model has a modal result.
void ExportWizardView::act(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const platform::Error& error) {
        // reportError is a template, so the error is passed on with its own type and not as a
        // std::exception.
        reportError(error);
    } catch (const std::exception& error) {
        reportError(error);
    } catch (...) {
        reportError(std::runtime_error(platform::tr("Unknown error")));
    }
    closeWhenDone();
}

// Runs the export and settles how the dialog ends. A failed check counts as no failure, so the
// dialog stays open while there is no modal result. Another error closes it with Accepted if the
// model has no result yet. In the remaining cases the model's result decides.
void ExportWizardView::finish() {
    // While this is set closeWhenDone does nothing, so a Cancel or a close handled during the run
    // leaves its result in the model and cannot end the dialog under the running export.
    running_ = true;
    bool failed = false;
    try {
        wizard_.btnFinishClick();
    } catch (const wizard::EValidation& invalid) {
        // A failed check: the message with an error icon, the dialog stays on its page.
        reportError(invalid);
    } catch (const platform::Error& error) {
        reportError(error);
        failed = true;
    } catch (const std::exception& error) {
        reportError(error);
        failed = true;
    } catch (...) {
        reportError(std::runtime_error(platform::tr("Unknown error")));
        failed = true;
    }
    // Has to be cleared before closeWhenDone below, which would otherwise return without closing.
    running_ = false;
    // After an error the dialog closes as after a run, with OK unless Cancel was pressed.
    if (failed && wizard_.modalResult() == wizard::ModalResult::None) {
        done(QDialog::Accepted);
        return;
    }
    closeWhenDone();
}

// Shows the error through the model. If showing it throws a std::exception as well, both texts go
// to the log, and the second error does not leave the catch block that called this.
template <typename Failure>
void ExportWizardView::reportError(const Failure& error) {
    try {
        wizard_.ShowErrorReport(error);
    } catch (const std::exception& failed) {
        qWarning("%s (and it could not be shown: %s)", error.what(), failed.what());
    }
}

// Translates the model's modal result into the dialog's: Ok becomes Accepted, Cancel becomes
// Rejected, and None keeps the dialog open.
void ExportWizardView::closeWhenDone() {
    // finish calls again once the run is over, so a result set in the meantime is acted on then.
    if (running_) return;
    switch (wizard_.modalResult()) {
        case wizard::ModalResult::None: return;
        case wizard::ModalResult::Ok: done(QDialog::Accepted); return;
        case wizard::ModalResult::Cancel: done(QDialog::Rejected); return;
    }
}

// The model decides about closing. The event is ignored so that Qt does not hide the window by
// itself; a modal result closes it through done.
void ExportWizardView::closeEvent(QCloseEvent* event) {
    wizard_.Close();
    // Closed here, or by the run's end.
    event->ignore();
    closeWhenDone();
}

// QDialog calls this for the Escape key. Going through the button gives Escape the same path as a
// click on Cancel, and no effect while that button is disabled.
void ExportWizardView::reject() { btnCancel_->click(); }

void ExportWizardView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred at the first showing only, so a dialog that is hidden and shown again stays where
    // the person moved it.
    if (centred_) return;
    centred_ = true;
    if (const QScreen* screen = this->screen()) {
        // move places the window with its frame, so the frame's rectangle is the one to centre.
        // availableGeometry leaves out task bars and the like.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void ExportWizardView::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The page control fills the top; the progress caption and bar stretch with the width.
    pcWizard_->resize(width(), kPageControlHeight);
    // Keeps the distances to both edges: at the width of kOuterSize this gives the 481 pixels of
    // the constants, and 100 pixels more of width give 581.
    const int progressWidth = width() - kProgressCaption.x() - kProgressRightMargin;
    lblExportProgress_->resize(progressWidth, kProgressCaption.height());
    progressBar_->resize(progressWidth, kProgressBar.height());
}

// Grabs the whole dialog with the given page in front. page must be an index the model has. The
// page stays the model's active one afterwards, so a caller who needs the former page has to set
// it again.
QImage ExportWizardView::pagePicture(int page) {
    wizard_.pcWizard.setActivePageIndex(page);
    wizard_.UpdateButtons();
    const bool tabHidden = !wizard_.pcWizard.page(page).tabVisible();
    if (tabHidden) {
        // The tab is shown for the picture alone, while the model still has it hidden. The flag
        // keeps the currentChanged this causes from reaching the model as a choice.
        showingPages_ = true;
        pcWizard_->setTabVisible(page, true);
        pcWizard_->setCurrentIndex(page);
        showingPages_ = false;
    }
    // Delivers waiting events such as layout requests, so that the picture has the widgets in
    // their final places.
    QCoreApplication::sendPostedEvents();
    const QImage picture = grab().toImage();
    // Takes the tab's visibility from the model again, which hides it.
    if (tabHidden) showPages();
    return picture;
}

}  // namespace brindle::gui
