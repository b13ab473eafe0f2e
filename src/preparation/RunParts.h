// A run prepared in parts side by side: each part a contiguous range of the
// report on a read-only connection of its own, with its own temporary tables,
// prepared by a thread of its own. What needs the whole report (each key
// once, the conversion of the references, the named taxa, the counts) the run
// does on its own connection between the parts' steps; the writers then read
// the parts in the report's order, so the files are those of one part.
#pragma once

#include "preparation/NonGermanConversion.h"
#include "preparation/RunContext.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace brindle::db {
class Connection;
class RowSet;
}  // namespace brindle::db

namespace brindle::preparation {

class PartFeedback;

class RunPart {
public:
    // stop is the whole run's: set, the part's statements stop.
    // synonyms: the whole run's #synonyms, which must outlive the part.
    RunPart(RunContext& whole, std::unique_ptr<db::Connection> connection, const std::atomic<bool>& stop,
            const std::vector<db::Parameters>& synonyms);
    ~RunPart();
    RunPart(const RunPart&) = delete;
    RunPart& operator=(const RunPart&) = delete;

    RunContext& run() { return *run_; }
    db::Connection& connection() { return *connection_; }
    // The warnings the part's steps gave, for the whole run.
    void passWarnings(RunContext& whole) const;
    // The messages the part's steps told, for the whole run to tell when the part failed.
    void passMessages(RunContext& whole) const;

private:
    std::unique_ptr<db::Connection> connection_;
    std::unique_ptr<PartFeedback> feedback_;
    std::unique_ptr<RunContext> run_;
};

// How many parts a run takes: its jobs where the host lends more connections
// and the dialect can hand out the report, at most one per thousand rows of
// the report; else one. The rows of the report come with it, counted once.
struct PartPlan {
    int parts = 1;
    std::int64_t reportRows = 0;
};
PartPlan planParts(RunContext& run);

// The preparation of BuildInterimTable in parts of the report; aggregated,
// then in as many parts by taxa, which the writers read.
void BuildInterimTableInParts(RunContext& run, const PartPlan& plan, const ConverterFactory& makeConverter);

// The rows of a query on every part, one part after the other.
db::RowSet partRows(RunContext& run, std::string_view statement, const db::Parameters& parameters);

// Gives every part the run's #gridcenter, for the writers' queries of its squares.
void HandGridCentresToParts(RunContext& run);

// Every row of a query on each part, in the parts' order, inserted on the
// run's connection by a statement taking the row's fields in their order.
void gatherFromParts(RunContext& run, const std::vector<RunContext*>& parts, std::string_view select,
                     std::string_view insert);

// Waits on finished, lock held, until done() holds, while the run's own
// thread keeps the face alive: a heartbeat every 20 ms, and Cancel sets stop.
void waitKeepingTheFaceAlive(RunContext& run, std::unique_lock<std::mutex>& lock, std::condition_variable& finished,
                             const std::function<bool()>& done, std::atomic<bool>& stop);

// Runs step on every part at once, each in a thread of its own, while the
// run's own thread keeps the face alive and passes Cancel on; the first
// failure stops the others and leaves here.
void inEveryPart(RunContext& run, const std::function<void(RunContext& part)>& step);
// The same with each part's number, from 0 in the parts' order.
void inEveryPartByNumber(RunContext& run, const std::function<void(std::size_t number, RunContext& part)>& step);

}  // namespace brindle::preparation
