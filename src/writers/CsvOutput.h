// The CSV output: one text file with a header line and a line per exported
// record, in finest or aggregated mode.
#pragma once

#include "preparation/RunOptions.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace brindle::preparation { class RunContext; }

namespace brindle::writers {

// The run's CSV file (OutputFile) in the run's mode, after its caption.
void ExportCsv(preparation::RunContext& run);

// Finest mode from #interim: 15 columns, every value quoted.
void ExportCsvFinest(preparation::RunContext& run, const std::filesystem::path& outputFile);
// Aggregated mode from #output and #gridcenter (built by the run's centre
// builder and dropped afterwards): 10 columns, quoted only where a value needs it.
void ExportCsvAggregated(preparation::RunContext& run, const std::filesystem::path& outputFile);

// The .csvt beside a CSV file: GDAL's type of every column, so that a GIS keeps
// a sheet's leading zero and reads the numbers as numbers (they always have a
// decimal point).
std::string csvtText(preparation::OutputMode mode);
inline constexpr const char* kCsvtExtension = ".csvt";

// The line layouts, ending in "\r\n", still in UTF-8, appended to line.
// Finest: "a"<sep> "b"<sep> "c", inner double quotes doubled.
void appendCsvFinestLine(std::string& line, std::span<const std::string_view> values, char separator);
// Aggregated: a<sep>b<sep>c; a value holding the separator, a double quote or a
// line break is quoted with its inner double quotes doubled, any other as it is.
void appendCsvAggregatedLine(std::string& line, std::span<const std::string_view> values, char separator);

}  // namespace brindle::writers
