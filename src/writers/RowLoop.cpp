#include "writers/RowLoop.h"

#include "db/Connection.h"
#include "platform/Feedback.h"
#include "preparation/RunContext.h"

namespace brindle::writers {

void startRowProgress(preparation::RunContext& run) {
    run.setProgress(0);
    run.expectProgress(kProgressBeforeFirstRow);
}

bool forEachRow(preparation::RunContext& run, db::RowSet& rows,
                const std::function<void(const db::RowSet&)>& handle) {
    const long count = rows.recordCount();
    const long start = run.progress();
    while (!rows.eof()) {
        handle(rows);
        run.setProgress(count > 0 ? static_cast<int>(start + rows.position() * (100 - start) / count) : 0);
        rows.next();
        // Pumping only between rows means Cancel never splits a row.
        if (rows.position() % kRowsPerPump == 0) {
            run.feedback().pump();
            if (run.cancelRequested()) return false;
        }
    }
    return true;
}

}  // namespace brindle::writers
