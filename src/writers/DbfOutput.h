// The dBase output: DATA.DBF with a row per exported record and TAXA.DBF with a
// row per taxon, in the output folder, through a DbfConnection.
#pragma once

#include "writers/DbfConnection.h"
#include "writers/GridCentres.h"

#include <string>
#include <string_view>
#include <vector>

namespace brindle::preparation { class RunContext; }

namespace brindle::writers {

// The whole output in the run's OutputFolder: captions, both tables and the
// clean-up (the connection freed and #interim dropped, also after an error).
void ExportDbf(preparation::RunContext& run,
               const GridCentreBuilder& buildGridCentres = standardGridCentreBuilder());

// Creates the data table in its finest or aggregated form, then fills it.
void CreateDbfData(preparation::RunContext& run, DbfConnection& dbf, bool aggregated,
                   const GridCentreBuilder& buildGridCentres = standardGridCentreBuilder());
// Creates the taxa table, then fills it.
void CreateDbfTaxa(preparation::RunContext& run, DbfConnection& dbf);

// Fill the tables created beforehand; each stops at a cancel seen at a 100-row point.
void ExportDbfDataFinest(preparation::RunContext& run, DbfConnection& dbf);
void ExportDbfDataAggregated(preparation::RunContext& run, DbfConnection& dbf,
                             const GridCentreBuilder& buildGridCentres = standardGridCentreBuilder());
// Taxa names go in the OEM code page, as atlas tools that read TAXA.DBF expect.
void ExportDbfTaxa(preparation::RunContext& run, DbfConnection& dbf);

// Drops #interim from the host connection; nothing happens when it is gone already.
void DropInterim(preparation::RunContext& run);

// An insert with its values written in as literals, for the failure message:
// INSERT INTO taxa VALUES ('K', 'O''Brien', ...).
std::string statementWithValues(std::string_view insert, const std::vector<std::string>& values);

}  // namespace brindle::writers
