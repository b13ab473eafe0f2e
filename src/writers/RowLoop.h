// The row loop all writers share: one call per row, the progress bar per row,
// and every 100 rows a message pump and a look at Cancel.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace brindle::db { class RowSet; }
namespace brindle::preparation { class RunContext; }

namespace brindle::writers {

// Rows between two message pumps; the first pump comes when moving to row 100,
// that is after 99 rows.
inline constexpr long kRowsPerPump = 100;

// The bar's share for the query before its first row (and the grid centres
// an aggregated query needs): the bar creeps towards it while they are made.
inline constexpr int kProgressBeforeFirstRow = 10;

// Puts the bar at 0 before a writer's query; the rows then take it from
// wherever the query's wait left it to 100.
void startRowProgress(preparation::RunContext& run);

// The loop's pacing for a writer that pulls its rows one by one: the bar per
// row, and every kRowsPerPump rows a pump and a look at Cancel.
class RowPacer {
public:
    RowPacer(preparation::RunContext& run, db::RowSet& rows);
    // After the current row is handled: moves the bar and the rows on; false
    // at their end, or when a pump saw Cancel.
    bool advance();
    bool cancelled() const { return cancelled_; }

private:
    preparation::RunContext& run_;
    db::RowSet& rows_;
    long count_;
    long start_;
    bool cancelled_ = false;
};

// Calls handle for every row of rows, in order, until the end or a cancel seen
// at a pump point. handle sees the row set positioned on its row. An exception
// from handle leaves the loop unchanged.
// Returns false when the loop was left by a cancel.
bool forEachRow(preparation::RunContext& run, db::RowSet& rows,
                const std::function<void(const db::RowSet&)>& handle);

class FileStream;

// Writes a row into a file.
using RowWriter = std::function<void(const db::RowSet&, FileStream&)>;

// Writes every row of the query into file, in order, each by a writer
// makeWriter makes. In a run of parts each part writes its rows side by side
// into a file of its own beside target, which are then appended to file in
// the parts' order and removed. False when the loop was left by a cancel.
bool writeRowsOfQuery(preparation::RunContext& run, FileStream& file, const std::filesystem::path& target,
                      std::string_view statement, const std::function<RowWriter()>& makeWriter);

}  // namespace brindle::writers
