// The dBase output: DATA.DBF with a row per exported record and TAXA.DBF with a
// row per taxon, in the output folder, through a DbfConnection.
#pragma once

#include "preparation/RunOptions.h"
#include "writers/DbfConnection.h"
#include "writers/OutputColumns.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brindle::preparation { class RunContext; }

namespace brindle::writers {

// The file names in the output folder.
inline constexpr const char* kDataFile = "DATA.DBF";
inline constexpr const char* kTaxaFile = "TAXA.DBF";
// Beside each table its code page, as a GIS reads it: DATA.DBF's is the ANSI
// code page, TAXA.DBF's the OEM one, and neither table says which.
inline constexpr const char* kDataCodePageFile = "DATA.CPG";
inline constexpr const char* kTaxaCodePageFile = "TAXA.CPG";

// The whole output in the run's OutputFolder: the caption of each table, both
// tables in the run's mode, and the files closed. What the preparation left on
// the connection stays for the run to drop.
void ExportDbf(preparation::RunContext& run);

// Creates the data table in its finest or aggregated form, then fills it.
void CreateDbfData(preparation::RunContext& run, DbfConnection& dbf);
// Creates the taxa table, then fills it.
void CreateDbfTaxa(preparation::RunContext& run, DbfConnection& dbf);

// Fill the tables created beforehand; each stops at a cancel seen at a 100-row point.
void ExportDbfDataFinest(preparation::RunContext& run, DbfConnection& dbf);
void ExportDbfDataAggregated(preparation::RunContext& run, DbfConnection& dbf);
// Taxa names go in the OEM code page, as atlas tools that read TAXA.DBF expect.
void ExportDbfTaxa(preparation::RunContext& run, DbfConnection& dbf);

// The statements of a table with the columns an output carries in a mode:
//   CREATE TABLE name ([COLUMN] VARCHAR(width), ...)
// each name in brackets, so that one the dialect reserves ([LONG]) is a name, and
//   INSERT INTO name VALUES (?, ...)
// with a "?" for each of the given number of columns.
std::string dbfCreateStatement(std::string_view table, preparation::OutputMode mode, Output output);
std::string dbfInsertStatement(std::string_view table, std::size_t columns);

// An insert with its values written in as literals, for the failure message:
// INSERT INTO taxa VALUES ('K', 'O''Brien', ...).
// Each value no longer than this, else its first characters and "...".
inline constexpr std::size_t kShownValueLength = 100;
std::string statementWithValues(std::string_view insert, const std::vector<std::string>& values);

// A warning per column whose values were cut to its width in a table, once each.
void warnOfCutValues(preparation::RunContext& run, const std::string& table,
                     const std::vector<std::string>& columns, const std::vector<std::uint16_t>& widths,
                     const std::vector<std::uint64_t>& cuts);

}  // namespace brindle::writers
