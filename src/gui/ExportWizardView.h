// The export wizard's dialog dlgExportWizard on Qt Widgets: a view of the
// wizard model. Every widget shows its control and follows it; every click,
// key and typed text goes to the model's handler or control, as a person's
// action would. The view adds no export logic: it closes once the model has a
// result, keeps itself open while a run is going on, and hands errors that
// leave a handler to the model's general error report.
#pragma once

#include "wizard/Controls.h"

#include <QDialog>
#include <QImage>
#include <QSize>

#include <functional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace brindle::wizard { class TdlgExportWizard; }

namespace brindle::gui {

class ExportWizardView final : public QDialog {
public:
    // The dialog's size: 40 pixels taller than the form it follows, for the
    // formats of the maps in two columns.
    static constexpr QSize kOuterSize{515, 384};

    // Binds to wizard, which must outlive the view. The widgets carry the
    // names of the model's controls as object names.
    explicit ExportWizardView(wizard::TdlgExportWizard& wizard, QWidget* parent = nullptr);
    ~ExportWizardView() override;

    // True while Finish's handler runs: the dialog then stays open.
    bool running() const { return running_; }

    // A picture of the dialog showing page (0 to 3) as the model lays it out
    // for that page; a page whose tab is hidden shows its tab for the picture.
    // The model's active page and buttons are set as Next would set them and
    // are left on that page.
    QImage pagePicture(int page);

protected:
    // The title bar's close: the model's Close; during a run the dialog closes
    // when the run has ended.
    void closeEvent(QCloseEvent* event) override;
    // Escape presses Cancel.
    void reject() override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildPages();
    void buildProgressAndButtons();
    void bindPageControl();
    void orderTabs();
    // Calls a model handler; an error leaving it goes to the general error
    // report. Afterwards the dialog closes if the model has a result.
    void act(const std::function<void()>& handler);
    void finish();
    // The wizard's error report; an error already told is not shown again.
    template <typename Failure>
    void reportError(const Failure& error);
    void closeWhenDone();
    // The tab widget shows the model's pages and active page.
    void showPages();
    // A tab the person chose, passed to the model; the tab widget then shows
    // whatever page the model has.
    void tabChosen(int index);
    bool eventFilter(QObject* watched, QEvent* event) override;

    wizard::TdlgExportWizard& wizard_;
    QTabWidget* pcWizard_ = nullptr;
    QLabel* lblExportProgress_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QPushButton* btnPrev_ = nullptr;
    QPushButton* btnNext_ = nullptr;
    QPushButton* btnFinish_ = nullptr;
    bool running_ = false;
    bool centred_ = false;
    // Set while the view changes the tab widget itself, so that the change is
    // not taken for a person's choice.
    bool showingPages_ = false;
    // Set while a typed text goes to the model, which then need not be shown back.
    bool typing_ = false;
    std::vector<wizard::Subscription> subscriptions_;
};

}  // namespace brindle::gui
