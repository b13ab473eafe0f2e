// The Darwin Core Archive: one zip file holding meta.xml, eml.xml and
// occurrence.txt, an occurrence per record (finest) or per taxon and grid
// square (aggregated), as GBIF and other portals take them in.
#pragma once

#include <filesystem>

namespace brindle::preparation { class RunContext; }

namespace brindle::writers {

// The entries of the archive, in their order.
inline constexpr const char* kDwcMetaEntry = "meta.xml";
inline constexpr const char* kDwcEmlEntry = "eml.xml";
inline constexpr const char* kDwcOccurrenceEntry = "occurrence.txt";

// The run's archive (OutputFile) in the run's mode, after its caption.
void ExportDwca(preparation::RunContext& run);

// Finest mode from #interim: the record's key as occurrenceID, its sample as
// eventID, its vague date as ISO 8601, its point (WGS 84) and its reference.
void ExportDwcaFinest(preparation::RunContext& run, const std::filesystem::path& outputFile);
// Aggregated mode from #output and #gridcenter (built by the run's centre
// builder and dropped afterwards): the square's centre, outline and
// uncertainty in ETRS89, its records' years and their number.
void ExportDwcaAggregated(preparation::RunContext& run, const std::filesystem::path& outputFile);

}  // namespace brindle::writers
