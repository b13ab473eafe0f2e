#include "writers/CsvOutput.h"

#include "db/Connection.h"
#include "platform/CodePage.h"
#include "platform/I18n.h"
#include "platform/Regional.h"
#include "preparation/RunContext.h"
#include "writers/FileStream.h"
#include "writers/RowLoop.h"
#include "writers/ValueText.h"
#include "writers/WriterStatements.h"


namespace brindle::writers {
namespace {

// "QUTPUTSYS" is the name atlas projects have always read; it stays misspelt.
const std::vector<std::string> kFinestHeader{
    "TLI_KEY", "TAXNAME", "TAXNAME_D", "AUTOR", "MTBQ", "QUTPUTSYS", "STATUS", "RAST_UN",
    "FE_U",    "FE_H",    "USR",       "LAT",   "LONG", "SPATREF",   "SPATREFSYS"};
const std::vector<std::string> kAggregatedHeader{
    "TLI_KEY", "TAXNAME", "TAXNAME_D", "AUTOR", "MTBQ",
    "QUTPUTSYS", "STATUS", "RAST_UN", "CENTER_X", "CENTER_Y"};

constexpr int kFinestColumns = 15;
constexpr int kFinestLat = 11;
constexpr int kFinestLong = 12;
constexpr int kAggregatedColumns = 10;
constexpr int kName = 1;
constexpr int kGermanName = 2;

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
void writeFile(preparation::RunContext& run, const std::filesystem::path& outputFile,
               const std::string& header, db::RowSet& rows,
               const std::function<std::string(const db::RowSet&)>& lineOf) {
    try {
        FileStream file(outputFile);
        file.write(platform::toAnsi(header));
        forEachRow(run, rows, [&](const db::RowSet& row) { file.write(platform::toAnsi(lineOf(row))); });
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

void ExportCsvFinest(preparation::RunContext& run, const std::filesystem::path& outputFile) {
    auto rows = run.hostConnection().query(writerStatements().finestWithTaxa);
    const char separator = platform::regionalSettings().listSeparator;
    run.setProgress(0);
    std::vector<std::string> values(kFinestColumns);
    writeFile(run, outputFile, csvFinestLine(kFinestHeader, separator), rows,
              [&](const db::RowSet& row) {
                  for (int i = 0; i < kFinestColumns; ++i)
                      values[i] = (i == kFinestLat || i == kFinestLong) ? coordinateText(row.field(i))
                                                                         : valueText(row.field(i));
                  return csvFinestLine(values, separator);
              });
}

void ExportCsvAggregated(preparation::RunContext& run, const std::filesystem::path& outputFile,
                         const GridCentreBuilder& buildGridCentres) {
    const char separator = platform::regionalSettings().listSeparator;
    run.setProgress(0);
    withGridCentres(run, buildGridCentres, [&] {
        auto rows = run.hostConnection().query(writerStatements().aggregatedWithTaxa);
        std::vector<std::string> values(kAggregatedColumns);
        writeFile(run, outputFile, csvAggregatedLine(kAggregatedHeader, separator), rows,
                  [&](const db::RowSet& row) {
                      for (int i = 0; i < kAggregatedColumns; ++i) values[i] = valueText(row.field(i));
                      if (values[kGermanName] == values[kName]) values[kGermanName].clear();
                      return csvAggregatedLine(values, separator);
                  });
    });
}

}  // namespace brindle::writers
