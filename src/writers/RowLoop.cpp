/*
 * Hands a query's rows to a writer one at a time, moving the progress bar and looking for a cancel
 * in between. forEachRow() drives a RowPacer, which a writer that pulls its own rows can also use
 * directly. writeRowsOfQuery() takes that loop for a run without parts; otherwise each part
 * queries its own connection into its own file, and the files are joined afterwards. A cancel
 * gives false in the loop but db::Interrupted inside a part.
 */
#include "writers/RowLoop.h"

#include "db/Connection.h"
#include "platform/Feedback.h"
#include "preparation/RunContext.h"
#include "preparation/RunParts.h"
#include "writers/FileStream.h"

#include <fstream>
#include <string>
#include <vector>

namespace brindle::writers {

void startRowProgress(preparation::RunContext& run) {
    run.setProgress(0);
    run.expectProgress(kProgressBeforeFirstRow);
}

// Reads the bar's present value as its start, so create it after the query has run.
RowPacer::RowPacer(preparation::RunContext& run, db::RowSet& rows)
    : run_(run), rows_(rows), count_(rows.recordCount()), start_(run.progress()) {}

bool RowPacer::advance() {
    // With a start of 10 and 200 rows, row 100 sets 10 + 100 * 90 / 200 = 55.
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
    // The loop below handles a row before testing for the end, so an empty result must leave here.
    if (rows.eof()) return true;
    do {
        handle(rows);
    } while (pacer.advance());
    return !pacer.cancelled();
}

namespace {

// The bytes of a part's file after those written so far.
void append(FileStream& file, const std::filesystem::path& part) {
    std::ifstream in(part, std::ios::binary);
    std::string block(1 << 20, '\0');
    while (in) {
        // The last read usually falls short; gcount() limits the write to the bytes really read.
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        file.write(std::string_view(block.data(), static_cast<std::size_t>(in.gcount())));
    }
    if (in.bad()) throw FileStreamError("Cannot read " + part.string());
}

}  // namespace

bool writeRowsOfQuery(preparation::RunContext& run, FileStream& file, const std::filesystem::path& target,
                      std::string_view statement, const std::function<RowWriter()>& makeWriter) {
    if (run.parts().empty()) {
        auto rows = run.rows(statement);
        const RowWriter write = makeWriter();
        return forEachRow(run, rows, [&](const db::RowSet& row) { write(row, file); });
    }
    std::vector<std::filesystem::path> partFiles;
    for (std::size_t i = 0; i < run.parts().size(); ++i)
        partFiles.push_back(std::filesystem::path(target).concat(".part" + std::to_string(i + 1)));
    preparation::inEveryPartByNumber(run, [&](std::size_t number, preparation::RunContext& part) {
        FileStream partFile(partFiles[number]);
        const RowWriter write = makeWriter();
        long written = 0;
        for (auto rows = part.connection().query(statement); !rows.eof(); rows.next()) {
            write(rows, partFile);
            if (++written % kRowsPerPump == 0 && part.cancelRequested()) throw db::Interrupted();
        }
        // Closed here because append() reads the file back by its path.
        partFile.close();
    });
    for (const auto& partFile : partFiles) {
        append(file, partFile);
        std::filesystem::remove(partFile);
    }
    return true;
}

}  // namespace brindle::writers
