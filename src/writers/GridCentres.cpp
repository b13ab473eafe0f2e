#include "writers/GridCentres.h"

#include "db/Connection.h"
#include "preparation/GridCentres.h"
#include "preparation/RunContext.h"
#include "writers/WriterStatements.h"

namespace brindle::writers {

GridCentreBuilder standardGridCentreBuilder() {
    return [](preparation::RunContext& run) { preparation::BuildGridCentres(run); };
}

void withGridCentres(preparation::RunContext& run, const GridCentreBuilder& build,
                     const std::function<void()>& body) {
    auto& host = run.hostConnection();
    const auto drop = writerStatements().dropGridCentres;
    try {
        // Inside the guard: a build that fails half-way must not leave a table
        // behind that the next run's CREATE TABLE would trip over.
        build(run);
        body();
    } catch (...) {
        try {
            host.execute(drop);
        } catch (...) {
        }
        throw;
    }
    host.execute(drop);
}

}  // namespace brindle::writers
