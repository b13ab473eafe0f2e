#include "run/ExportSteps.h"

#include "preparation/Exclusions.h"
#include "preparation/InterimTable.h"
#include "writers/OutputFormats.h"

namespace brindle::run {

void PipelineSteps::Prepare(preparation::RunContext& run) { preparation::BuildInterimTable(run); }

void PipelineSteps::Write(preparation::RunContext& run) { writers::WriteOutput(run); }

preparation::ExclusionReport PipelineSteps::LeftOut(preparation::RunContext& run) {
    return preparation::ReadExclusionLog(run);
}

}  // namespace brindle::run
