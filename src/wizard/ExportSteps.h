// The steps an export run calls, behind an interface so that the run's
// orchestration (captions, cancel, settings copy, clean-up, outcome) stands
// apart from the preparation and the writers. PipelineSteps wires the real ones.
#pragma once

namespace brindle::preparation {
class ExclusionReport;
class RunContext;
}  // namespace brindle::preparation

namespace brindle::wizard {

class ExportSteps {
public:
    virtual ~ExportSteps() = default;
    // Builds #interim (and #output in aggregated mode) on the run's connection.
    virtual void Prepare(preparation::RunContext& run) = 0;
    // Writes the output of the run's format, its files closed.
    virtual void Write(preparation::RunContext& run) = 0;
    // What the run left out of the files, read once after Write; the record
    // of it on the connection ends with the call.
    virtual preparation::ExclusionReport LeftOut(preparation::RunContext& run) = 0;
};

}  // namespace brindle::wizard
