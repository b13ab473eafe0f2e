#include "writers/DbfOutput.h"

#include "db/Connection.h"
#include "platform/CodePage.h"
#include "platform/I18n.h"
#include "preparation/RunContext.h"
#include "writers/RowLoop.h"
#include "writers/ValueText.h"
#include "writers/WriterStatements.h"

namespace brindle::writers {
namespace {

constexpr int kFinestColumns = 12;
constexpr int kFinestLat = 8;
constexpr int kFinestLong = 9;
constexpr int kAggregatedColumns = 7;
constexpr int kTaxaColumns = 4;
constexpr int kTaxonName = 1;
constexpr int kGermanName = 2;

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

void dropQuietly(preparation::RunContext& run) {
    try {
        DropInterim(run);
    } catch (...) {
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
    auto rows = run.hostConnection().query(writerStatements().dbfDataFinest);
    std::vector<std::string> values(kFinestColumns);
    forEachRow(run, rows, [&](const db::RowSet& row) {
        for (int i = 0; i < kFinestColumns; ++i)
            values[i] = (i == kFinestLat || i == kFinestLong) ? coordinateText(row.field(i))
                                                               : valueText(row.field(i));
        insertRow(run, dbf, kInsertDataFinest, values);
    });
}

void ExportDbfDataAggregated(preparation::RunContext& run, DbfConnection& dbf,
                             const GridCentreBuilder& buildGridCentres) {
    run.setProgress(0);
    withGridCentres(run, buildGridCentres, [&] {
        auto rows = run.hostConnection().query(writerStatements().dbfDataAggregated);
        std::vector<std::string> values(kAggregatedColumns);
        forEachRow(run, rows, [&](const db::RowSet& row) {
            for (int i = 0; i < kAggregatedColumns; ++i) values[i] = valueText(row.field(i));
            insertRow(run, dbf, kInsertDataAggregated, values);
        });
    });
}

void ExportDbfTaxa(preparation::RunContext& run, DbfConnection& dbf) {
    auto rows = run.hostConnection().query(writerStatements().dbfTaxa);
    std::vector<std::string> values(kTaxaColumns);
    forEachRow(run, rows, [&](const db::RowSet& row) {
        for (int i = 0; i < kTaxaColumns; ++i) values[i] = valueText(row.field(i));
        // Compared as stored in the OEM code page, as the names end up in the file.
        if (platform::toOem(values[kGermanName]) == platform::toOem(values[kTaxonName]))
            values[kGermanName].clear();
        insertRow(run, dbf, kInsertTaxa, values);
    });
}

void CreateDbfData(preparation::RunContext& run, DbfConnection& dbf, bool aggregated,
                   const GridCentreBuilder& buildGridCentres) {
    if (aggregated) {
        dbf.execute(kCreateDataAggregated);
        ExportDbfDataAggregated(run, dbf, buildGridCentres);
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

void DropInterim(preparation::RunContext& run) {
    run.hostConnection().execute(writerStatements().dropInterim);
}

void ExportDbf(preparation::RunContext& run, const GridCentreBuilder& buildGridCentres) {
    try {
        DbfConnection dbf(run.values().outputFolder);
        run.setProgressCaption(platform::tr("Exporting data table"));
        CreateDbfData(run, dbf, run.options().outputMode == 1, buildGridCentres);
        run.setProgressCaption(platform::tr("Exporting taxon table"));
        CreateDbfTaxa(run, dbf);
        dbf.close();
    } catch (...) {
        dropQuietly(run);
        throw;
    }
    DropInterim(run);
}

}  // namespace brindle::writers
