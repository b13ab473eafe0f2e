/*
 * Turns the rows of the run's output query into a CSV file and puts a file of column types beside
 * it. ExportCsv picks the mode; that mode's exporter builds the header and a line maker with one
 * separator and hands both to writeFile, which drives the row loop. Values stay UTF-8 while a line
 * is put together and are converted to the ANSI code page only when the line is written. An
 * exception from the data leaves ExportCsv before the type file is begun.
 */
#include "writers/CsvOutput.h"

#include "db/Connection.h"
#include "db/Statements.h"
#include "platform/CodePage.h"
#include "platform/I18n.h"
#include "platform/Regional.h"
#include "preparation/RunContext.h"
#include "writers/FileStream.h"
#include "writers/GridCentres.h"
#include "writers/OutputColumns.h"
#include "writers/RowLoop.h"

#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace brindle::writers {
namespace {

using preparation::OutputMode;

// The queries the two modes read.
static_assert(holdsEveryColumn(OutputMode::Finest, kCsv, db::kFinestLayout));
static_assert(holdsEveryColumn(OutputMode::Aggregated, kCsv, db::kAggregatedLayout));

// Copies up to and including each inner quote, adds a second one and goes on behind it, so a"b
// becomes "a""b". An empty value still gives its two outer quotes.
void appendQuoted(std::string& line, std::string_view value) {
    line += '"';
    for (std::size_t quote; (quote = value.find('"')) != std::string_view::npos; value.remove_prefix(quote + 1)) {
        line.append(value.substr(0, quote + 1));
        line += '"';
    }
    line.append(value);
    line += '"';
}

// Makes the function that builds a row's line into the buffer it is given.
using LineMaker = std::function<std::function<void(const db::RowSet&, std::string&)>()>;

// Writes the header and every row's line in the ANSI code page; any failure on
// the way shows which file could not be written and then goes on to Finish.
// A line is built into one buffer, reused from row to row, and only a line that
// is not plain ASCII goes through the code page conversion.
void writeFile(preparation::RunContext& run, const std::filesystem::path& outputFile, const std::string& header,
               std::string_view statement, const LineMaker& makeLineOf) {
    try {
        FileStream file(outputFile);
        file.write(platform::toAnsi(header));
        // Each call of this factory makes a buffer and a line function of its own, so two row
        // writers never share a half-built line. Copies of one writer do share them, through the
        // pointer.
        writeRowsOfQuery(run, file, outputFile, statement, [&makeLineOf]() -> RowWriter {
            auto line = std::make_shared<std::string>();
            return [line, lineOf = makeLineOf()](const db::RowSet& row, FileStream& to) {
                line->clear();
                lineOf(row, *line);
                if (platform::isAscii(*line))
                    to.write(*line);
                else
                    to.write(platform::toAnsi(*line));
            };
        });
        // Closed inside the try, so that an exception from closing reaches the message below as
        // well.
        file.close();
    } catch (...) {
        // A statement stopped by Cancel is no failure of the file.
        if (!run.cancelRequested())
            run.showWizardMessage(platform::tr("Failure creating file stream: ") + outputFile.string());
        // Thrown on so that the callers stop too: ExportCsv then writes no column types for a
        // broken file.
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
    // The array has no terminating NUL, so the view needs the explicit size; without it the search
    // would run past the end.
    const std::string_view needsQuotes(special, std::size(special));
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) line += separator;
        // With ';' as the separator, the values a and b;c give a;"b;c".
        if (values[i].find_first_of(needsQuotes) != std::string_view::npos)
            appendQuoted(line, values[i]);
        else
            line.append(values[i]);
    }
    line += "\r\n";
}

std::string csvtText(OutputMode mode) {
    // Both branches are converted explicitly so that the conditional has one type, whatever the
    // two layouts are declared as.
    const db::OutputLayout layout =
        mode == OutputMode::Finest ? db::OutputLayout(db::kFinestLayout) : db::OutputLayout(db::kAggregatedLayout);
    std::string text;
    for (const WrittenColumn& written : writtenColumns(mode, kCsv, layout)) {
        const char* type = "String";
        switch (written.column->type) {
            // Text and dates keep the "String" set before the switch.
            case ColumnType::Text:
            case ColumnType::Date: break;
            case ColumnType::Integer:
            case ColumnType::Year: type = "Integer"; break;
            case ColumnType::Coordinate:
            case ColumnType::Real: type = "Real"; break;
        }
        if (!text.empty()) text += ',';
        text += '"';
        text += type;
        text += '"';
    }
    return text + "\r\n";
}

void ExportCsv(preparation::RunContext& run) {
    run.setProgressCaption(platform::tr("Exporting csv data table"));
    const std::filesystem::path file = run.options().writtenPath(run.options().outputFile);
    if (run.options().aggregated())
        ExportCsvAggregated(run, file);
    else
        ExportCsvFinest(run, file);
    // The extension is replaced on a copy of the path, so out.csv keeps its name and gets out.csvt
    // beside it.
    writeWholeFile(std::filesystem::path(file).replace_extension(kCsvtExtension),
                   csvtText(run.options().mode));
}

// Each maker's function reads the row's columns with a RowTexts of its own.
template <auto AppendLine>
LineMaker linesOf(OutputMode mode, db::OutputLayout layout, char separator) {
    // Captures by value, because the maker is called after linesOf has returned.
    return [=] {
        auto texts = std::make_shared<RowTexts>(mode, kCsv, layout);
        return [texts, separator](const db::RowSet& row, std::string& line) {
            AppendLine(line, texts->read(row), separator);
        };
    };
}

void ExportCsvFinest(preparation::RunContext& run, const std::filesystem::path& outputFile) {
    startRowProgress(run);
    const char separator = platform::regionalSettings().listSeparator;
    std::string header;
    // The temporary RowTexts lives until the end of this statement, so names() can be used inside
    // the call even if it refers into that object; don't store its result for later.
    appendCsvFinestLine(header, RowTexts(OutputMode::Finest, kCsv, db::kFinestLayout).names(), separator);
    writeFile(run, outputFile, header, run.sql().output.finest,
              linesOf<appendCsvFinestLine>(OutputMode::Finest, db::kFinestLayout, separator));
}

void ExportCsvAggregated(preparation::RunContext& run, const std::filesystem::path& outputFile) {
    const char separator = platform::regionalSettings().listSeparator;
    startRowProgress(run);
    std::string header;
    appendCsvAggregatedLine(header, RowTexts(OutputMode::Aggregated, kCsv, db::kAggregatedLayout).names(), separator);
    // The query is read inside the callback, because the grid centres it joins exist only while
    // withGridCentres runs.
    withGridCentres(run, [&] {
        writeFile(run, outputFile, header, run.sql().output.aggregated,
                  linesOf<appendCsvAggregatedLine>(OutputMode::Aggregated, db::kAggregatedLayout, separator));
    });
}

}  // namespace brindle::writers
