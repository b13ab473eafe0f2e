// The preparation driver: builds #interim from the report and brings it, step
// by step, into the shape the writers read (and #output in aggregated mode).
#pragma once

#include "preparation/NonGermanConversion.h"

namespace brindle::preparation {

class RunContext;

// The whole preparation in the order of the output mode; every occurrence of
// the report it leaves out, or that no file will show, is recorded in
// #excluded (Exclusions.h). Failures propagate; the temporary tables then stay
// as the failing step left them.
void BuildInterimTable(RunContext& run,
                       const ConverterFactory& makeConverter = makeSpatialConverter);

// Drops a leftover #interim and builds it anew from #Report_Output in one
// pass: each taxon's synonym taken (FillSynonymMap), the slashes of German
// references removed, STATUS and RAST_UN (and in finest mode FE_U, FE_H and
// USR) filled from the host's measurements; starts #excluded with the
// occurrences of the report it did not take in.
void CreateInterimTable(RunContext& run);
// The non-German and German grid steps, region and letter form.
void PrepareGridReferences(RunContext& run,
                           const ConverterFactory& makeConverter = makeSpatialConverter);
// Finest mode: the cut of converted references to the output precision.
void FillFinestModeColumns(RunContext& run);
// Gathers #taxa anew from the finished #interim: its taxa that have a name,
// with their names, which the record of unwritten rows and the writers read.
void GatherRunTaxa(RunContext& run);
// Drops #interim and #taxa; nothing happens for a table that is gone.
void DropInterimTable(RunContext& run);

// Aggregated mode: a date that is no day the files can hold (text, a
// fraction, beyond the year 9999) becomes none before the processing scripts
// read it; the records with one are told once as a warning.
void ClearDatesThatAreNoDays(RunContext& run);
// The warning of the occurrences whose rows differ; nothing for none.
void WarnOfDifferingRows(RunContext& run, long count);
// The same warning for a count a writer made; nothing for none.
void WarnOfDatesThatAreNoDays(RunContext& run, long count);

}  // namespace brindle::preparation
