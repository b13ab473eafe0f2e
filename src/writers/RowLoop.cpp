#include "writers/RowLoop.h"

#include "db/Connection.h"
#include "platform/UiServices.h"
#include "preparation/RunContext.h"

namespace brindle::writers {

bool forEachRow(preparation::RunContext& run, db::RowSet& rows,
                const std::function<void(const db::RowSet&)>& handle) {
    const long count = rows.recordCount();
    while (!rows.eof()) {
        handle(rows);
        run.setProgress(count > 0 ? static_cast<int>(rows.position() * 100 / count) : 0);
        rows.next();
        // Pumping only between rows means Cancel never splits a row.
        if (rows.position() % kRowsPerPump == 0) {
            run.ui().processMessages();
            if (run.cancelRequested()) return false;
        }
    }
    return true;
}

}  // namespace brindle::writers
