#include "writers/RowLoop.h"

#include "db/Connection.h"
#include "platform/Feedback.h"
#include "preparation/RunContext.h"

namespace brindle::writers {

void startRowProgress(preparation::RunContext& run) {
    run.setProgress(0);
    run.expectProgress(kProgressBeforeFirstRow);
}

RowPacer::RowPacer(preparation::RunContext& run, db::RowSet& rows)
    : run_(run), rows_(rows), count_(rows.recordCount()), start_(run.progress()) {}

bool RowPacer::advance() {
    run_.setProgress(count_ > 0 ? static_cast<int>(start_ + rows_.position() * (100 - start_) / count_) : 0);
    rows_.next();
    // Pumping only between rows means Cancel never splits a row.
    if (rows_.position() % kRowsPerPump == 0) {
        run_.feedback().pump();
        if (run_.cancelRequested()) {
            cancelled_ = true;
            return false;
        }
    }
    return !rows_.eof();
}

bool forEachRow(preparation::RunContext& run, db::RowSet& rows,
                const std::function<void(const db::RowSet&)>& handle) {
    RowPacer pacer(run, rows);
    if (rows.eof()) return true;
    do {
        handle(rows);
    } while (pacer.advance());
    return !pacer.cancelled();
}

}  // namespace brindle::writers
