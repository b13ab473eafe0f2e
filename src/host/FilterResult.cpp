#include "host/FilterResult.h"

#include "db/Connection.h"
#include "platform/I18n.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace brindle::host {
namespace {

// The host's own query of its report; every dialect takes the bracketed name.
constexpr const char* kReportRows = "SELECT * FROM [#Report_Output]";

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TfrmFilterResult::TfrmFilterResult(QWidget* parent)
    : QMainWindow(parent),
      grdReport_(new QTableWidget),
      lblRows_(new QLabel),
      pnlButtons_(new QWidget),
      btnClose_(new QPushButton(pnlButtons_)) {
    setObjectName(QStringLiteral("frmFilterResult"));
    setWindowTitle(qs(platform::tr("Report")));
    resize(640, 420);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    grdReport_->setObjectName(QStringLiteral("grdReport"));
    grdReport_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdReport_->verticalHeader()->setDefaultSectionSize(20);
    layout->addWidget(grdReport_, 1);
    lblRows_->setObjectName(QStringLiteral("lblRows"));
    lblRows_->setContentsMargins(8, 2, 8, 2);
    layout->addWidget(lblRows_);

    // The panel places its buttons itself, at fixed positions.
    pnlButtons_->setObjectName(QString::fromLatin1(kButtonPanelName));
    pnlButtons_->setFixedHeight(kPanelHeight);
    btnClose_->setObjectName(QStringLiteral("btnClose"));
    btnClose_->setText(qs(platform::tr("Close")));
    btnClose_->setGeometry(8, 6, 113, 23);
    connect(btnClose_, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(pnlButtons_);
    setCentralWidget(central);
}

void TfrmFilterResult::showReport(db::Connection& connection) {
    db::RowSet rows = connection.query(kReportRows);
    const int columns = rows.fieldCount();
    const long total = rows.recordCount();
    QStringList headers;
    for (int i = 0; i < columns; ++i) headers << qs(rows.fieldName(i));
    grdReport_->clear();
    grdReport_->setColumnCount(columns);
    grdReport_->setHorizontalHeaderLabels(headers);
    grdReport_->setRowCount(static_cast<int>(std::min<long>(total, kMostRowsShown)));
    for (int row = 0; !rows.eof() && row < kMostRowsShown; rows.next(), ++row)
        for (int i = 0; i < columns; ++i) grdReport_->setItem(row, i, new QTableWidgetItem(qs(rows.field(i).asText())));
    grdReport_->resizeColumnsToContents();
    lblRows_->setText(total > kMostRowsShown
                          ? qs(platform::formatText(platform::tr("%s of %s rows shown"),
                                                    {std::to_string(kMostRowsShown), std::to_string(total)}))
                          : qs(platform::formatText(platform::tr("%s rows"), {std::to_string(total)})));
}

}  // namespace brindle::host
