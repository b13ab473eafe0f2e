#include "writers/GridCentres.h"

#include "db/Connection.h"
#include "db/Statements.h"
#include "preparation/RunContext.h"

namespace brindle::writers {

void withGridCentres(preparation::RunContext& run, const std::function<void()>& body) {
    auto& host = run.connection();
    const auto drop = run.sql().gridCentres.drop;
    try {
        // Inside the guard: a build that fails half-way must not leave a table
        // behind that the next run's CREATE TABLE would trip over.
        run.buildGridCentres();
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
