/*
 * Fills the data table and the taxa table from the run's queries, one INSERT per row through a
 * DbfConnection. For each table the CREATE statement and the RowTexts that reads the rows are made
 * from the same mode and output, and the values go in by position, so the two must agree on the
 * columns and their order. ExportDbf sets the sequence: data, taxa, closing the tables, then the
 * code page files and the warnings of cut values, whose counts exist only after closing.
 */
#include "writers/DbfOutput.h"

#include "db/Connection.h"
#include "db/Statements.h"
#include "platform/CodePage.h"
#include "platform/I18n.h"
#include "platform/TextCompare.h"
#include "preparation/RunContext.h"
#include "writers/FileStream.h"
#include "writers/GridCentres.h"
#include "writers/OutputColumns.h"
#include "writers/RowLoop.h"
#include "writers/ShapeOutput.h"

#include <filesystem>
#include <span>

namespace brindle::writers {
namespace {

using preparation::OutputMode;

// The tables' names in the statements; the connection writes each as NAME.DBF.
constexpr std::string_view kDataTable = "data";
// Also the name under which CreateDbfTaxa sets the code page, so both calls must use it.
constexpr std::string_view kTaxaTable = "taxa";

// The queries the tables read.
static_assert(holdsEveryColumn(OutputMode::Finest, kDataDbf, db::kDbfFinestLayout));
static_assert(holdsEveryColumn(OutputMode::Aggregated, kDataDbf, db::kDbfAggregatedLayout));
// Both modes read the taxa through one layout, so it is checked against the columns of each.
static_assert(holdsEveryColumn(OutputMode::Finest, kTaxaDbf, db::kTaxonLayout) &&
              holdsEveryColumn(OutputMode::Aggregated, kTaxaDbf, db::kTaxonLayout));

// One insert; a refused one names the statement and its values, then the
// error goes on to Finish.
void insertRow(preparation::RunContext& run, DbfConnection& dbf, std::string_view insert,
               const std::vector<std::string>& values) {
    try {
        dbf.execute(insert, values);
    } catch (const DbfError&) {
        // A file that cannot be written says so itself; this is for a statement the table refused.
        run.showWizardMessage(platform::tr("Failure on query: ") + statementWithValues(insert, values));
        throw;
    }
}

// Inserts a row of table per row of rows, its values the texts of its columns.
void fillTable(preparation::RunContext& run, DbfConnection& dbf, std::string_view table, db::RowSet& rows,
               RowTexts& texts) {
    // Built once, since only the values differ from row to row. The number of placeholders comes
    // from texts, and the connection refuses the insert if the table was created with another
    // number of columns.
    const std::string insert = dbfInsertStatement(table, texts.columns().size());
    std::vector<std::string> values(texts.columns().size());
    forEachRow(run, rows, [&](const db::RowSet& row) {
        const std::span<const std::string_view> read = texts.read(row);
        // Into the strings the row before left, which mostly hold them already.
        for (std::size_t i = 0; i < values.size(); ++i) values[i].assign(read[i]);
        insertRow(run, dbf, insert, values);
    });
}

}  // namespace

// Goes through kOutputColumns in order and keeps those whose outputs in this mode include the
// given one. Two columns A and B of widths 5 and 3 give "CREATE TABLE data ([A] VARCHAR(5), [B]
// VARCHAR(3))".
std::string dbfCreateStatement(std::string_view table, OutputMode mode, Output output) {
    std::string sql = "CREATE TABLE " + std::string(table) + " (";
    // Empty before the first column written, whichever that is, as columns ahead of it may have
    // been skipped.
    const char* separator = "";
    for (const OutputColumn& column : kOutputColumns) {
        if (!(inMode(column, mode).outputs & output)) continue;
        sql += separator;
        sql += '[';
        sql += nameIn(column, output);
        sql += "] VARCHAR(" + std::to_string(column.dbfWidth) + ')';
        separator = ", ";
    }
    return sql + ')';
}

// Three columns give "VALUES (?, ?, ?)". None gives "VALUES ()", which the connection refuses.
std::string dbfInsertStatement(std::string_view table, std::size_t columns) {
    std::string sql = "INSERT INTO " + std::string(table) + " VALUES (";
    for (std::size_t i = 0; i < columns; ++i) sql += i == 0 ? "?" : ", ?";
    return sql + ')';
}

std::string statementWithValues(std::string_view insert, const std::vector<std::string>& values) {
    std::string text;
    std::size_t next = 0;
    // Walks the statement and not the result, so a "?" inside a value already written in is not
    // taken for a placeholder. With too few values the remaining "?" stay as they are; surplus
    // values are left out.
    for (const char c : insert) {
        if (c == '?' && next < values.size()) {
            const std::string& value = values[next++];
            // The length counts bytes. The value is cut before it is quoted, so the cut cannot
            // split a doubled quote, and the dots stand after the literal: 101 bytes show as the
            // first 100 and "...".
            text += value.size() <= kShownValueLength ? db::quoteLiteral(value)
                                                      : db::quoteLiteral(value.substr(0, kShownValueLength)) + "...";
        } else {
            text += c;
        }
    }
    return text;
}

void warnOfCutValues(preparation::RunContext& run, const std::string& table,
                     const std::vector<std::string>& columns, const std::vector<std::uint16_t>& widths,
                     const std::vector<std::uint64_t>& cuts) {
    // The lists run in parallel by column; widths must be at least as long as the shorter of cuts
    // and columns, as it is not checked here.
    for (std::size_t i = 0; i < cuts.size() && i < columns.size(); ++i) {
        if (cuts[i] == 0) continue;
        run.addRunWarning(platform::formatText(
            platform::tr("Values longer than the %s characters of the column %s in %s, cut to them: %s"),
            {std::to_string(widths[i]), columns[i], table, std::to_string(cuts[i])}));
    }
}

void ExportDbfDataFinest(preparation::RunContext& run, DbfConnection& dbf) {
    startRowProgress(run);
    auto rows = run.rows(run.sql().output.dbfFinest);
    // The layout has to be the one that belongs to the query above, since it tells RowTexts where
    // each column stands in a row.
    RowTexts texts(OutputMode::Finest, kDataDbf, db::kDbfFinestLayout);
    fillTable(run, dbf, kDataTable, rows, texts);
}

void ExportDbfDataAggregated(preparation::RunContext& run, DbfConnection& dbf) {
    startRowProgress(run);
    // The query is opened, read and released inside the callback, so all of it happens while
    // withGridCentres is still running.
    withGridCentres(run, [&] {
        auto rows = run.rows(run.sql().output.dbfAggregated);
        RowTexts texts(OutputMode::Aggregated, kDataDbf, db::kDbfAggregatedLayout);
        fillTable(run, dbf, kDataTable, rows, texts);
    });
}

void ExportDbfTaxa(preparation::RunContext& run, DbfConnection& dbf) {
    startRowProgress(run);
    // One query serves both modes; the mode passed to RowTexts decides which of its columns are
    // used.
    auto rows = run.connection().query(run.sql().output.taxa);
    // Compared as stored in the OEM code page, as the names end up in the file.
    RowTexts texts(run.options().mode, kTaxaDbf, db::kTaxonLayout, NameCodePage::Oem);
    fillTable(run, dbf, kTaxaTable, rows, texts);
}

void CreateDbfData(preparation::RunContext& run, DbfConnection& dbf) {
    dbf.execute(dbfCreateStatement(kDataTable, run.options().mode, kDataDbf));
    // The functions called here have their mode written in, while the CREATE above takes it from
    // the options. The branch must follow that same mode, or the rows would not fit the table.
    if (run.options().aggregated())
        ExportDbfDataAggregated(run, dbf);
    else
        ExportDbfDataFinest(run, dbf);
}

void CreateDbfTaxa(preparation::RunContext& run, DbfConnection& dbf) {
    // Must come before the CREATE, which looks the code page up once; set afterwards, the table
    // would stay ANSI.
    dbf.setCodePage(kTaxaTable, shapefile::DbfCodePage::Oem);
    dbf.execute(dbfCreateStatement(kTaxaTable, run.options().mode, kTaxaDbf));
    ExportDbfTaxa(run, dbf);
}

void ExportDbf(preparation::RunContext& run) {
    DbfConnection dbf(run.options().writtenFolder());
    run.setProgressCaption(platform::tr("Exporting data table"));
    CreateDbfData(run, dbf);
    run.setProgressCaption(platform::tr("Exporting taxon table"));
    CreateDbfTaxa(run, dbf);
    // Closing comes first because cutValues() is filled only there. If it throws, neither the code
    // page files nor the warnings follow.
    dbf.close();
    const std::filesystem::path folder = run.options().writtenFolder();
    // These two must match what the tables were created with: ANSI for the data table, for which
    // no code page is set, and OEM for the taxa.
    writeWholeFile(folder / kDataCodePageFile, codePageFileText(platform::ansiCodePage()));
    writeWholeFile(folder / kTaxaCodePageFile, codePageFileText(platform::oemCodePage()));
    // A Cut holds the name as the statement gave it, so "taxa" is turned into "TAXA.DBF" for the
    // message. Each Cut is one column, hence the lists of one element.
    for (const DbfConnection::Cut& cut : dbf.cutValues())
        warnOfCutValues(run, platform::upperCase(cut.table) + ".DBF", {cut.column}, {cut.width}, {cut.values});
}

}  // namespace brindle::writers
