// The steps an export job calls, behind an interface so that the job's
// orchestration (target, lock, staging, settings copy, exclusion list,
// publication, outcome) stands apart from the preparation and the writers.
// PipelineSteps are the real ones; tests give steps of their own.
#pragma once

#include "preparation/Exclusions.h"

namespace brindle::preparation { class RunContext; }

namespace brindle::run {

class ExportSteps {
public:
    virtual ~ExportSteps() = default;
    // Builds #interim (and #output in aggregated mode) on the run's connection.
    virtual void Prepare(preparation::RunContext& run) = 0;
    // Writes the output of the run's format, its files closed.
    virtual void Write(preparation::RunContext& run) = 0;
    // What the run left out of the files, read once after Write, each
    // occurrence into list when there is one; the record of it on the
    // connection ends with the call.
    virtual preparation::ExclusionReport LeftOut(preparation::RunContext& run, const preparation::LeftOutSink& list) = 0;
    // Aggregated mode: the squares the writer wrote, a row for each taxon in
    // each square; asked after Write, while the run's tables are there.
    virtual long SquaresWritten(preparation::RunContext& run) = 0;
};

// The preparation pipeline, the writer of the run's format and the record of what it left out.
class PipelineSteps final : public ExportSteps {
public:
    void Prepare(preparation::RunContext& run) override;
    void Write(preparation::RunContext& run) override;
    preparation::ExclusionReport LeftOut(preparation::RunContext& run, const preparation::LeftOutSink& list) override;
    long SquaresWritten(preparation::RunContext& run) override;
};

}  // namespace brindle::run
