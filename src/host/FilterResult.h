// The report-result form TfrmFilterResult: the occurrences the host left in
// #Report_Output with their taxa, dates and places in a table, sorted by the
// column the user clicks, and under it the button panel pnlButtons, whose
// left place holds the host's own Close button and whose next place is for
// an add-in's button.
#pragma once

#include <QMainWindow>

class QLabel;
class QPushButton;
class QTableWidget;

namespace brindle::db { class Connection; }

namespace brindle::host {

class TfrmFilterResult final : public QMainWindow {
public:
    // The host form class add-ins ask to join.
    static constexpr const char* kClassName = "TfrmFilterResult";
    static constexpr const char* kButtonPanelName = "pnlButtons";
    static constexpr int kPanelHeight = 35;
    // More rows than this are counted but not shown.
    static constexpr int kMostRowsShown = 10000;

    explicit TfrmFilterResult(QWidget* parent = nullptr);

    // Shows the rows of #Report_Output on connection: each occurrence with its
    // taxon, date and place as the records hold them, or a report without
    // occurrence keys as it stands. Throws db::DatabaseError.
    void showReport(db::Connection& connection);

    QWidget& pnlButtons() const { return *pnlButtons_; }
    QTableWidget& grdReport() const { return *grdReport_; }
    QLabel& lblRows() const { return *lblRows_; }

private:
    QTableWidget* grdReport_;
    QLabel* lblRows_;
    QWidget* pnlButtons_;
    QPushButton* btnClose_;
};

}  // namespace brindle::host
