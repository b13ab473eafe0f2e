// The steps an export run calls, behind an interface so that the run's
// orchestration (captions, cancel, clean-up, outcome) stands apart from the
// preparation and the writers. PipelineSteps wires the real ones.
#pragma once

#include <memory>

namespace brindle::preparation { class RunContext; }

namespace brindle::wizard {

// The dBase output of one run, open on the run's output folder. Destroying it
// frees what it holds; it does not throw.
class TDbfOutput {
public:
    virtual ~TDbfOutput() = default;
    // DATA.DBF in its finest or aggregated form.
    virtual void WriteDataTable(bool aggregated) = 0;
    // TAXA.DBF.
    virtual void WriteTaxaTable() = 0;
    // Finishes both files; reports what the destructor would keep quiet.
    virtual void Close() = 0;
};

class TExportSteps {
public:
    virtual ~TExportSteps() = default;
    // Builds #interim (and #output in aggregated mode) on the host connection.
    virtual void Prepare(preparation::RunContext& context) = 0;
    // The CSV or shape output to the run's OutputFile.
    virtual void WriteCsv(preparation::RunContext& context, bool aggregated) = 0;
    virtual void WriteShape(preparation::RunContext& context, bool aggregated) = 0;
    // Opens the dBase output on the run's OutputFolder.
    virtual std::unique_ptr<TDbfOutput> OpenDbfOutput(preparation::RunContext& context) = 0;
    // Drops #interim from the host connection; nothing happens when it is gone.
    virtual void DropInterim(preparation::RunContext& context) = 0;
};

}  // namespace brindle::wizard
