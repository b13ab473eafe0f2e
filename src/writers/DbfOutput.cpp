#include "writers/DbfOutput.h"

#include "db/Connection.h"
#include "db/Statements.h"
#include "platform/CodePage.h"
#include "platform/I18n.h"
#include "preparation/RunContext.h"
#include "writers/DbfStatements.h"
#include "writers/GridCentres.h"
#include "writers/RowLoop.h"
#include "writers/ValueText.h"

#include <algorithm>

namespace brindle::writers {
namespace {

using db::DbfAggregatedColumn;
using db::DbfFinestColumn;
using db::TaxonColumn;

// Every column of a row as the writers put it into a file; latitude and
// longitude with a decimal point whatever the regional settings.
template <typename Column>
void readRow(const db::RowSet& row, std::vector<std::string>& values, std::initializer_list<Column> coordinates = {}) {
    std::string scratch;
    for (int i = 0; i < db::at(Column::Count); ++i) {
        const bool coordinate = std::find(coordinates.begin(), coordinates.end(), static_cast<Column>(i)) !=
                                coordinates.end();
        // Into the string the row before left, which mostly holds it already.
        values[i].assign(coordinate ? coordinateText(row.field(i), scratch) : valueText(row.field(i), scratch));
    }
}

// One insert; a refused one names the statement and its values, then the
// error goes on to Finish.
void insertRow(preparation::RunContext& run, DbfConnection& dbf, std::string_view insert,
               const std::vector<std::string>& values) {
    try {
        dbf.execute(insert, values);
    } catch (...) {
        run.showWizardMessage(platform::tr("Failure on query: ") + statementWithValues(insert, values));
        throw;
    }
}

}  // namespace

std::string statementWithValues(std::string_view insert, const std::vector<std::string>& values) {
    std::string text;
    std::size_t next = 0;
    for (const char c : insert) {
        if (c == '?' && next < values.size())
            text += db::quoteLiteral(values[next++]);
        else
            text += c;
    }
    return text;
}

void ExportDbfDataFinest(preparation::RunContext& run, DbfConnection& dbf) {
    startRowProgress(run);
    auto rows = run.connection().query(run.sql().output.dbfFinest);
    std::vector<std::string> values(db::at(DbfFinestColumn::Count));
    forEachRow(run, rows, [&](const db::RowSet& row) {
        readRow(row, values, {DbfFinestColumn::Lat, DbfFinestColumn::Long});
        insertRow(run, dbf, kInsertDataFinest, values);
    });
}

void ExportDbfDataAggregated(preparation::RunContext& run, DbfConnection& dbf) {
    startRowProgress(run);
    withGridCentres(run, [&] {
        auto rows = run.connection().query(run.sql().output.dbfAggregated);
        std::vector<std::string> values(db::at(DbfAggregatedColumn::Count));
        forEachRow(run, rows, [&](const db::RowSet& row) {
            readRow<DbfAggregatedColumn>(row, values);
            insertRow(run, dbf, kInsertDataAggregated, values);
        });
    });
}

void ExportDbfTaxa(preparation::RunContext& run, DbfConnection& dbf) {
    startRowProgress(run);
    auto rows = run.connection().query(run.sql().output.taxa);
    std::vector<std::string> values(db::at(TaxonColumn::Count));
    forEachRow(run, rows, [&](const db::RowSet& row) {
        readRow<TaxonColumn>(row, values);
        // Compared as stored in the OEM code page, as the names end up in the file.
        std::string& germanName = values[db::at(TaxonColumn::GermanName)];
        if (platform::toOem(germanName) == platform::toOem(values[db::at(TaxonColumn::TaxonName)]))
            germanName.clear();
        insertRow(run, dbf, kInsertTaxa, values);
    });
}

void CreateDbfData(preparation::RunContext& run, DbfConnection& dbf) {
    if (run.options().aggregated()) {
        dbf.execute(kCreateDataAggregated);
        ExportDbfDataAggregated(run, dbf);
    } else {
        dbf.execute(kCreateDataFinest);
        ExportDbfDataFinest(run, dbf);
    }
}

void CreateDbfTaxa(preparation::RunContext& run, DbfConnection& dbf) {
    dbf.setCodePage("taxa", shapefile::DbfCodePage::Oem);
    dbf.execute(kCreateTaxa);
    ExportDbfTaxa(run, dbf);
}

void ExportDbf(preparation::RunContext& run) {
    DbfConnection dbf(run.options().writtenFolder());
    run.setProgressCaption(platform::tr("Exporting data table"));
    CreateDbfData(run, dbf);
    run.setProgressCaption(platform::tr("Exporting taxon table"));
    CreateDbfTaxa(run, dbf);
    dbf.close();
}

}  // namespace brindle::writers
