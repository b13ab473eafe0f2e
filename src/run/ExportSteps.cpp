#include "run/ExportSteps.h"

#include "db/Connection.h"
#include "db/Statements.h"
#include "preparation/Exclusions.h"
#include "preparation/InterimTable.h"
#include "preparation/RunContext.h"
#include "writers/OutputFormats.h"

namespace brindle::run {

void PipelineSteps::Prepare(preparation::RunContext& run) { preparation::BuildInterimTable(run); }

void PipelineSteps::Write(preparation::RunContext& run) { writers::WriteOutput(run); }

preparation::ExclusionReport PipelineSteps::LeftOut(preparation::RunContext& run,
                                                    const preparation::LeftOutSink& list) {
    return preparation::ReadExclusionLog(run, list);
}

long PipelineSteps::SquaresWritten(preparation::RunContext& run) {
    // DATA.DBF holds the squares of every taxon, named in TAXA.DBF or not.
    const int everyTaxon = run.options().format == preparation::OutputFormat::Dbf ? 1 : 0;
    long squares = 0;
    // A row for each part the run was prepared in.
    for (auto counted = run.rows(run.sql().result.countSquares, {everyTaxon}); !counted.eof(); counted.next())
        squares += static_cast<long>(counted.field(0).asInteger());
    return squares;
}

}  // namespace brindle::run
