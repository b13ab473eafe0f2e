#include "host/FilterResult.h"

#include "db/Connection.h"
#include "platform/I18n.h"
#include "platform/TextCompare.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <string_view>

namespace brindle::host {
namespace {

// Each occurrence of the report as a records host lists it: the taxon of its
// preferred determination, named as the export names it (the index's name with
// the version's attribute, and the index's common name, the German one), the
// first day of its sample's vague date, as the export writes SAMPLE_DATE, and
// the sample's reference, system and place. Every join is a LEFT JOIN, so that
// an occurrence the records lack, or one without a determination or a name,
// still shows its key. One row per row of the report, in its order, and only
// the first ?1 of them; of two preferred determinations the first by key (the
// export leaves such an occurrence out unless both name the same taxon). A
// report of Occurrence_Key and Type (isTaxon the condition on its row) joins
// only its taxon occurrences, as the export reads only those.
#define DETAILS(report, key, isTaxon, day)                                                                     \
    "SELECT RO." key ", ITN.Actual_Name || COALESCE(' ' || TV.Attribute, ''), ITN.Common_Name, " day ", "      \
    "S.Spatial_Ref, S.Spatial_Ref_System, S.Location_Name FROM " report " RO "                                 \
    "LEFT JOIN Taxon_Determination TD ON TD.Taxon_Determination_Key = (SELECT MIN(D.Taxon_Determination_Key) " \
    "FROM Taxon_Determination D WHERE D.Taxon_Occurrence_Key = RO." key " AND D.Preferred = 1)" isTaxon " "    \
    "LEFT JOIN Index_Taxon_Name ITN ON ITN.Taxon_List_Item_Key = TD.Taxon_List_Item_Key "                      \
    "LEFT JOIN Taxon_List_Item TLI ON TLI.Taxon_List_Item_Key = TD.Taxon_List_Item_Key "                       \
    "LEFT JOIN Taxon_Version TV ON TV.Taxon_Version_Key = TLI.Taxon_Version_Key "                              \
    "LEFT JOIN Taxon_Occurrence XO ON XO.Taxon_Occurrence_Key = RO." key isTaxon " "                           \
    "LEFT JOIN Sample S ON S.Sample_Key = XO.Sample_Key ORDER BY RO.report_row"

// The first rows of the report with the columns the lookup reads, numbered in
// the report's order: SQLite's rowid, and on the server the physical order,
// since #Report_Output is only ever inserted into.
#define SQLITE_REPORT(columns) "(SELECT rowid AS report_row, " columns " FROM [#Report_Output] ORDER BY rowid LIMIT ?1)"
#define PGSQL_REPORT(columns) \
    "(SELECT ctid AS report_row, " columns " FROM \"#Report_Output\" ORDER BY ctid LIMIT ?1)"
// A day number is a date only as a whole day from the year 1 to 9999, as the
// export takes it; 2415018.5 is the Julian day of 30 December 1899.
#define SQLITE_DAY                                                                                         \
    "CASE WHEN typeof(S.Vague_Date_Start) = 'integer' AND S.Vague_Date_Start BETWEEN -693593 AND 2958465 " \
    "THEN date(S.Vague_Date_Start + 2415018.5) END"
#define PGSQL_DAY                                               \
    "CASE WHEN S.Vague_Date_Start BETWEEN -693593 AND 2958465 " \
    "THEN to_char(DATE '1899-12-30' + S.Vague_Date_Start, 'YYYY-MM-DD') END"

// What the window asks of #Report_Output, per dialect.
struct ReportQueries {
    std::string_view columns;  // one row at most: which columns the report has
    std::string_view rows;     // the report as it stands, whatever its columns
    std::string_view count;
    std::string_view byTaxonOccurrenceKey;  // DETAILS, ?1 the most rows
    std::string_view byOccurrenceKeyAndType;
};

constexpr ReportQueries kSqliteQueries{
    "SELECT * FROM [#Report_Output] LIMIT 1",
    "SELECT * FROM [#Report_Output]",
    "SELECT COUNT(*) FROM [#Report_Output]",
    DETAILS(SQLITE_REPORT("Taxon_Occurrence_Key"), "Taxon_Occurrence_Key", "", SQLITE_DAY),
    DETAILS(SQLITE_REPORT("Occurrence_Key, Type"), "Occurrence_Key", " AND RO.Type COLLATE DATABASE_DEFAULT = 'T'",
            SQLITE_DAY),
};

constexpr ReportQueries kPgsqlQueries{
    "SELECT * FROM \"#Report_Output\" LIMIT 1",
    "SELECT * FROM \"#Report_Output\"",
    "SELECT COUNT(*) FROM \"#Report_Output\"",
    DETAILS(PGSQL_REPORT("Taxon_Occurrence_Key"), "Taxon_Occurrence_Key", "", PGSQL_DAY),
    DETAILS(PGSQL_REPORT("Occurrence_Key, Type"), "Occurrence_Key", " AND pg_temp.fold(RO.Type) = 't'", PGSQL_DAY),
};

const ReportQueries& reportQueries(db::Dialect dialect) {
    return dialect == db::Dialect::Postgresql ? kPgsqlQueries : kSqliteQueries;
}

// The columns of those rows, in their order.
constexpr std::array<const char*, 7> kDetailHeaders{N_("Occurrence key"), N_("Taxon"), N_("German name"),
                                                    N_("Date"), N_("Spatial reference"), N_("System"),
                                                    N_("Location")};

// How the report names its occurrences; the export asks for Occurrence_Key and Type first.
enum class ReportKey { OccurrenceKeyAndType, TaxonOccurrenceKey, None };

QString qs(const std::string& text) { return QString::fromStdString(text); }

bool hasField(const db::RowSet& rows, std::string_view name) {
    for (int i = 0; i < rows.fieldCount(); ++i)
        if (platform::equalsIgnoringCase(rows.fieldName(i), name)) return true;
    return false;
}

ReportKey reportKeyOf(db::Connection& connection, const ReportQueries& sql) {
    const db::RowSet rows = connection.query(sql.columns);
    if (hasField(rows, "Occurrence_Key") && hasField(rows, "Type")) return ReportKey::OccurrenceKeyAndType;
    if (hasField(rows, "Taxon_Occurrence_Key")) return ReportKey::TaxonOccurrenceKey;
    return ReportKey::None;
}

QStringList detailHeaders() {
    QStringList headers;
    for (const char* header : kDetailHeaders) headers << qs(platform::tr(header));
    return headers;
}

QStringList fieldNames(const db::RowSet& rows) {
    QStringList names;
    for (int i = 0; i < rows.fieldCount(); ++i) names << qs(rows.fieldName(i));
    return names;
}

// Fills the grid with the first of total rows.
void fillGrid(QTableWidget& grid, db::RowSet& rows, const QStringList& headers, long total) {
    const int columns = static_cast<int>(headers.size());
    const int shown = static_cast<int>(std::min<long>(total, TfrmFilterResult::kMostRowsShown));
    grid.clear();
    grid.setColumnCount(columns);
    grid.setHorizontalHeaderLabels(headers);
    grid.setRowCount(shown);
    for (int row = 0; !rows.eof() && row < shown; rows.next(), ++row)
        for (int i = 0; i < columns; ++i) grid.setItem(row, i, new QTableWidgetItem(qs(rows.field(i).asText())));
}

// Wide enough for its texts, but no column pushes the others out of sight.
void sizeColumns(QTableWidget& grid) {
    constexpr int kWidest = 240;
    grid.resizeColumnsToContents();
    for (int i = 0; i < grid.columnCount(); ++i)
        if (grid.columnWidth(i) > kWidest) grid.setColumnWidth(i, kWidest);
}

}  // namespace

TfrmFilterResult::TfrmFilterResult(QWidget* parent)
    : QMainWindow(parent),
      grdReport_(new QTableWidget),
      lblRows_(new QLabel),
      pnlButtons_(new QWidget),
      btnClose_(new QPushButton(pnlButtons_)) {
    setObjectName(QStringLiteral("frmFilterResult"));
    setWindowTitle(qs(platform::tr("Report")));
    // Wide enough for every column of a report at once.
    resize(1100, 420);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    grdReport_->setObjectName(QStringLiteral("grdReport"));
    grdReport_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdReport_->verticalHeader()->setDefaultSectionSize(20);
    // No column is sorted until the user clicks one: the rows keep the report's order.
    grdReport_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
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
    // A sorted grid moves each row as its cells go in.
    grdReport_->setSortingEnabled(false);
    const ReportQueries& sql = reportQueries(connection.dialect());
    long total = 0;
    if (const ReportKey key = reportKeyOf(connection, sql); key != ReportKey::None) {
        total = static_cast<long>(connection.query(sql.count).field(0).asInteger());
        db::RowSet rows = connection.query(
            key == ReportKey::OccurrenceKeyAndType ? sql.byOccurrenceKeyAndType : sql.byTaxonOccurrenceKey,
            {kMostRowsShown});
        fillGrid(*grdReport_, rows, detailHeaders(), total);
    } else {
        // Without occurrence keys there is nothing to look up: the report as it stands.
        db::RowSet rows = connection.query(sql.rows);
        total = rows.recordCount();
        fillGrid(*grdReport_, rows, fieldNames(rows), total);
    }
    sizeColumns(*grdReport_);
    // Sorted again as the user last chose, if at all.
    grdReport_->setSortingEnabled(true);
    lblRows_->setText(total > kMostRowsShown
                          ? qs(platform::formatText(platform::tr("%s of %s rows shown"),
                                                    {std::to_string(kMostRowsShown), std::to_string(total)}))
                          : qs(platform::formatText(platform::tr("%s rows"), {std::to_string(total)})));
}

}  // namespace brindle::host
