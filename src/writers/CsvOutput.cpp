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

#include <array>
#include <functional>
#include <span>
#include <string_view>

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
constexpr std::string_view kAggregatedHeader[]{"TLI_KEY",   "TAXNAME", "TAXNAME_D", "AUTOR",    "MTBQ",
                                               "QUTPUTSYS", "STATUS",  "RAST_UN",   "CENTER_X", "CENTER_Y"};
static_assert(std::size(kAggregatedHeader) == static_cast<std::size_t>(AggregatedColumn::Count));

void appendQuoted(std::string& line, std::string_view value) {
    line += '"';
    for (std::size_t quote; (quote = value.find('"')) != std::string_view::npos; value.remove_prefix(quote + 1)) {
        line.append(value.substr(0, quote + 1));
        line += '"';
    }
    line.append(value);
    line += '"';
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

void appendCsvFinestLine(std::string& line, std::span<const std::string_view> values, char separator) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            line += separator;
            line += ' ';
        }
        appendQuoted(line, values[i]);
    }
    line += "\r\n";
}

void appendCsvAggregatedLine(std::string& line, std::span<const std::string_view> values, char separator) {
    const char special[] = {separator, '"', '\r', '\n'};
    const std::string_view needsQuotes(special, std::size(special));
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) line += separator;
        if (values[i].find_first_of(needsQuotes) != std::string_view::npos)
            appendQuoted(line, values[i]);
        else
            line.append(values[i]);
    }
    line += "\r\n";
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
    std::array<std::string_view, kFinestColumnCount> texts;
    for (std::size_t i = 0; i < kFinestColumnCount; ++i) texts[i] = kFinestColumns[i].header;
    std::string header;
    appendCsvFinestLine(header, texts, separator);
    std::array<std::string, kFinestColumnCount> scratch;
    writeFile(run, outputFile, header, rows, [&](const db::RowSet& row, std::string& line) {
        for (std::size_t i = 0; i < kFinestColumnCount; ++i) {
            const FinestColumn column = kFinestColumns[i].finest;
            const db::Value& field = row.field(db::at(column));
            texts[i] = (column == FinestColumn::Lat || column == FinestColumn::Long)
                           ? coordinateText(field, scratch[i])
                           : valueText(field, scratch[i]);
        }
        appendCsvFinestLine(line, texts, separator);
    });
}

void ExportCsvAggregated(preparation::RunContext& run, const std::filesystem::path& outputFile) {
    const char separator = platform::regionalSettings().listSeparator;
    startRowProgress(run);
    std::string header;
    appendCsvAggregatedLine(header, kAggregatedHeader, separator);
    withGridCentres(run, [&] {
        auto rows = run.connection().query(run.sql().output.aggregated);
        constexpr std::size_t kCount = std::size(kAggregatedHeader);
        std::array<std::string_view, kCount> texts;
        std::array<std::string, kCount> scratch;
        writeFile(run, outputFile, header, rows, [&](const db::RowSet& row, std::string& line) {
            for (std::size_t i = 0; i < kCount; ++i) texts[i] = valueText(row.field(static_cast<int>(i)), scratch[i]);
            std::string_view& germanName = texts[db::at(AggregatedColumn::GermanName)];
            if (germanName == texts[db::at(AggregatedColumn::TaxonName)]) germanName = {};
            appendCsvAggregatedLine(line, texts, separator);
        });
    });
}

}  // namespace brindle::writers
