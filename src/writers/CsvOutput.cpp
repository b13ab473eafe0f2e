#include "writers/CsvOutput.h"

#include "db/Connection.h"
#include "db/Statements.h"
#include "platform/CodePage.h"
#include "platform/I18n.h"
#include "platform/Regional.h"
#include "preparation/RunContext.h"
#include "writers/FileStream.h"
#include "writers/GridCentres.h"
#include "writers/RowLoop.h"
#include "writers/ValueText.h"

#include <functional>

namespace brindle::writers {
namespace {

using db::AggregatedColumn;
using db::FinestColumn;

// "QUTPUTSYS" is the name atlas projects have always read; it stays misspelt.
// Each column with the query column it shows.
struct CsvColumn {
    const char* header;
    FinestColumn finest;
};
constexpr CsvColumn kFinestColumns[] = {
    {"TLI_KEY", FinestColumn::TaxonKey},    {"TAXNAME", FinestColumn::TaxonName},
    {"TAXNAME_D", FinestColumn::GermanName}, {"AUTOR", FinestColumn::Authority},
    {"MTBQ", FinestColumn::Mtbq},           {"QUTPUTSYS", FinestColumn::OutputSys},
    {"STATUS", FinestColumn::Status},       {"RAST_UN", FinestColumn::RastUn},
    {"FE_U", FinestColumn::FeU},            {"FE_H", FinestColumn::FeH},
    {"USR", FinestColumn::Usr},             {"LAT", FinestColumn::Lat},
    {"LONG", FinestColumn::Long},           {"SPATREF", FinestColumn::SpatRef},
    {"SPATREFSYS", FinestColumn::SpatRefSys}};
constexpr std::size_t kFinestColumnCount = std::size(kFinestColumns);

// The aggregated file shows the query's columns in their order.
const std::vector<std::string> kAggregatedHeader{"TLI_KEY",   "TAXNAME", "TAXNAME_D", "AUTOR",    "MTBQ",
                                                 "QUTPUTSYS", "STATUS",  "RAST_UN",   "CENTER_X", "CENTER_Y"};

void appendQuoted(std::string& line, std::string_view value) {
    line += '"';
    for (const char c : value) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

bool needsQuotes(std::string_view value, char separator) {
    return value.find_first_of(std::string{separator, '"', '\r', '\n'}) != std::string_view::npos;
}

// Writes the header and every row's line in the ANSI code page; any failure on
// the way shows which file could not be written and then goes on to Finish.
// A line is built into one buffer, reused from row to row, and only a line that
// is not plain ASCII goes through the code page conversion.
void writeFile(preparation::RunContext& run, const std::filesystem::path& outputFile, const std::string& header,
               db::RowSet& rows, const std::function<void(const db::RowSet&, std::string&)>& lineOf) {
    try {
        FileStream file(outputFile);
        file.write(platform::toAnsi(header));
        std::string line;
        forEachRow(run, rows, [&](const db::RowSet& row) {
            line.clear();
            lineOf(row, line);
            if (platform::isAscii(line))
                file.write(line);
            else
                file.write(platform::toAnsi(line));
        });
        file.close();
    } catch (...) {
        run.showWizardMessage(platform::tr("Failure creating file stream: ") + outputFile.string());
        throw;
    }
}

}  // namespace

std::string csvFinestLine(const std::vector<std::string>& values, char separator) {
    std::string line;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            line += separator;
            line += ' ';
        }
        appendQuoted(line, values[i]);
    }
    line += "\r\n";
    return line;
}

std::string csvAggregatedLine(const std::vector<std::string>& values, char separator) {
    std::string line;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) line += separator;
        if (needsQuotes(values[i], separator))
            appendQuoted(line, values[i]);
        else
            line += values[i];
    }
    line += "\r\n";
    return line;
}

void ExportCsv(preparation::RunContext& run) {
    run.setProgressCaption(platform::tr("Exporting csv data table"));
    const std::filesystem::path file = run.options().writtenPath(run.options().outputFile);
    if (run.options().aggregated())
        ExportCsvAggregated(run, file);
    else
        ExportCsvFinest(run, file);
}

void ExportCsvFinest(preparation::RunContext& run, const std::filesystem::path& outputFile) {
    startRowProgress(run);
    auto rows = run.connection().query(run.sql().output.finest);
    const char separator = platform::regionalSettings().listSeparator;
    std::vector<std::string> header;
    for (const CsvColumn& column : kFinestColumns) header.emplace_back(column.header);
    std::string value;
    writeFile(run, outputFile, csvFinestLine(header, separator), rows, [&](const db::RowSet& row, std::string& line) {
        for (std::size_t i = 0; i < kFinestColumnCount; ++i) {
            const FinestColumn column = kFinestColumns[i].finest;
            const db::Value& field = row.field(db::at(column));
            value = (column == FinestColumn::Lat || column == FinestColumn::Long) ? coordinateText(field)
                                                                                  : valueText(field);
            if (i > 0) {
                line += separator;
                line += ' ';
            }
            appendQuoted(line, value);
        }
        line += "\r\n";
    });
}

void ExportCsvAggregated(preparation::RunContext& run, const std::filesystem::path& outputFile) {
    const char separator = platform::regionalSettings().listSeparator;
    startRowProgress(run);
    withGridCentres(run, [&] {
        auto rows = run.connection().query(run.sql().output.aggregated);
        std::vector<std::string> values(db::at(AggregatedColumn::Count));
        writeFile(run, outputFile, csvAggregatedLine(kAggregatedHeader, separator), rows,
                  [&](const db::RowSet& row, std::string& line) {
                      for (int i = 0; i < db::at(AggregatedColumn::Count); ++i) values[i] = valueText(row.field(i));
                      std::string& germanName = values[db::at(AggregatedColumn::GermanName)];
                      if (germanName == values[db::at(AggregatedColumn::TaxonName)]) germanName.clear();
                      line = csvAggregatedLine(values, separator);
                  });
    });
}

}  // namespace brindle::writers
