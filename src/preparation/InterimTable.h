// The preparation driver: builds #interim from the report and brings it, step
// by step, into the shape the writers read (and #output in aggregated mode).
#pragma once

#include "preparation/NonGermanConversion.h"

namespace brindle::preparation {

class RunContext;

// The whole preparation in the order of the output mode. Failures propagate;
// the temporary tables then stay as the failing step left them.
void BuildInterimTable(RunContext& run,
                       const ConverterFactory& makeConverter = makeSpatialConverter);

// Drops a leftover #interim and builds it anew from #Report_Output.
void CreateInterimTable(RunContext& run);
// Slash removal, the non-German and German grid steps, region and letter form.
void PrepareGridReferences(RunContext& run,
                           const ConverterFactory& makeConverter = makeSpatialConverter);
// STATUS and RAST_UN with their normalisation, and in finest mode FE_U, FE_H and USR.
void FillAdditionalData(RunContext& run);
// Finest mode: the cut of converted references to the output precision.
void FillFinestModeColumns(RunContext& run);

}  // namespace brindle::preparation
