// The two steps an export run calls, behind an interface so that the run's
// orchestration (captions, cancel, settings copy, clean-up, outcome) stands
// apart from the preparation and the writers. PipelineSteps wires the real ones.
#pragma once

namespace brindle::preparation { class RunContext; }

namespace brindle::wizard {

class ExportSteps {
public:
    virtual ~ExportSteps() = default;
    // Builds #interim (and #output in aggregated mode) on the run's connection.
    virtual void Prepare(preparation::RunContext& run) = 0;
    // Writes the output of the run's format, its files closed.
    virtual void Write(preparation::RunContext& run) = 0;
};

}  // namespace brindle::wizard
