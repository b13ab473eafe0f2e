/*
 * Hands each step of a run to the code that does it: building the interim table, writing the
 * output with the one shapefile writer made at construction, and reading the exclusion log.
 */
#include "wizard/PipelineSteps.h"

#include "preparation/Exclusions.h"
#include "preparation/InterimTable.h"
#include "shapefile/GISReadWrite.h"
#include "writers/OutputFormats.h"

namespace brindle::wizard {

PipelineSteps::PipelineSteps(platform::UiServices& ui)
    : shapeWriter_(std::make_unique<shapefile::TSVOGISReadWrite>(ui)) {}

// Defined here because the header only forward-declares the shapefile writer, and unique_ptr needs
// the complete type to delete it.
PipelineSteps::~PipelineSteps() = default;

void PipelineSteps::Prepare(preparation::RunContext& run) { preparation::BuildInterimTable(run); }

void PipelineSteps::Write(preparation::RunContext& run) { writers::WriteOutput(run, {*shapeWriter_}); }

preparation::ExclusionReport PipelineSteps::LeftOut(preparation::RunContext& run) {
    return preparation::ReadExclusionLog(run);
}

}  // namespace brindle::wizard
