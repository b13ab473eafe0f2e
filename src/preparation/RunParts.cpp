// A run prepared in parts; see RunParts.h.
#include "preparation/RunParts.h"

#include "db/Connection.h"
#include "db/RecordsReport.h"
#include "db/Statements.h"
#include "platform/Feedback.h"
#include "platform/I18n.h"
#include "preparation/Exclusions.h"
#include "preparation/GermanGrids.h"
#include "preparation/InterimTable.h"
#include "preparation/ProcessingScripts.h"
#include "preparation/Synonyms.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace brindle::preparation {

// What a part's steps say: their warnings are kept for the whole run, and
// their messages for the run to tell should the part fail; the face is the
// whole run's to move, and Cancel reaches a part as the run's stop.
class PartFeedback final : public platform::Feedback {
public:
    explicit PartFeedback(const std::atomic<bool>& stop) : stop_(stop) {}

    void tell(const platform::Message& message) override { told_.push_back(message); }
    bool ask(const platform::Question&) override { return false; }
    void warn(const std::string& text) override { warnings_.insert(text); }
    void setCaption(const std::string&) override {}
    void setProgress(int) override {}
    void pump() override {}
    bool cancelRequested() const override { return stop_.load(); }
    void setBusy(bool) override {}

    const std::set<std::string>& warnings() const { return warnings_; }
    const std::vector<platform::Message>& told() const { return told_; }

private:
    const std::atomic<bool>& stop_;
    std::set<std::string> warnings_;
    std::vector<platform::Message> told_;
};

RunPart::RunPart(RunContext& whole, std::unique_ptr<db::Connection> connection, const std::atomic<bool>& stop,
                 const std::vector<db::Parameters>& synonyms)
    : connection_(std::move(connection)), feedback_(std::make_unique<PartFeedback>(stop)) {
    const RunEnvironment& environment = whole.environment();
    if (const auto tune = whole.sql().parts.tuneConnection; !tune.empty()) connection_->executeScript(tune);
    run_ = std::make_unique<RunContext>(RunEnvironment{*connection_, ReportKind::TaxonOccurrenceKey, environment.addinPath,
                                                       environment.registry, {}, 1, true, &synonyms},
                                        whole.options(), *feedback_);
}

RunPart::~RunPart() = default;

void RunPart::passWarnings(RunContext& whole) const {
    for (const std::string& text : feedback_->warnings()) whole.addRunWarning(text);
}

void RunPart::passMessages(RunContext& whole) const {
    for (const platform::Message& message : feedback_->told()) whole.feedback().tell(message);
}

// Every row of a query on each part, in the parts' order, inserted on the
// run's connection by a statement taking the row's fields in their order.
void gatherFromParts(RunContext& run, const std::vector<RunContext*>& parts, std::string_view select,
                     std::string_view insert) {
    auto& connection = run.connection();
    db::Transaction transaction(connection);
    for (RunContext* part : parts) {
        for (auto rows = part->connection().query(select); !rows.eof(); rows.next())
            connection.execute(insert, db::fieldsOf(rows));
    }
    transaction.commit();
}

void waitKeepingTheFaceAlive(RunContext& run, std::unique_lock<std::mutex>& lock, std::condition_variable& finished,
                             const std::function<bool()>& done, std::atomic<bool>& stop) {
    const auto beat = run.interruptCheck();
    while (!done()) {
        finished.wait_for(lock, std::chrono::milliseconds(20));
        lock.unlock();
        if (beat() || run.cancelRequested()) stop = true;
        lock.lock();
    }
}

namespace {

using Parts = std::vector<std::unique_ptr<RunPart>>;

constexpr int kMaxParts = 64;
constexpr long kRowsPerPump = 1000;
constexpr std::int64_t kRowsPerPart = 1000;
// A row's place in the report: its part's number above its rowid there.
constexpr int kPlaceShift = 40;

// The rows of one query on each part in turn.
class PartsCursor final : public db::Cursor {
public:
    PartsCursor(std::vector<db::Connection*> connections, std::string statement, db::Parameters parameters)
        : connections_(std::move(connections)), statement_(std::move(statement)), parameters_(std::move(parameters)) {
        openFrom(0);
    }

    bool eof() const override { return current_->eof(); }
    void next() override {
        current_->next();
        if (current_->eof()) openFrom(part_ + 1);
    }
    int fieldCount() const override { return current_->fieldCount(); }
    std::string fieldName(int index) const override { return current_->fieldName(index); }
    const db::Value& field(int index) const override { return current_->field(index); }
    long recordCount() override {
        if (!count_) {
            long count = 0;
            for (db::Connection* connection : connections_)
                count += connection->query(statement_, parameters_).recordCount();
            count_ = count;
        }
        return *count_;
    }

private:
    // The first part from from on with a row; when none has one, the rows
    // of the last part looked at, at their end.
    void openFrom(std::size_t from) {
        for (part_ = from; part_ < connections_.size(); ++part_) {
            current_.emplace(connections_[part_]->query(statement_, parameters_));
            if (!current_->eof()) return;
        }
    }

    std::vector<db::Connection*> connections_;
    std::string statement_;
    db::Parameters parameters_;
    std::optional<db::RowSet> current_;
    std::size_t part_ = 0;
    std::optional<long> count_;
};

std::vector<RunContext*> runsOf(const Parts& parts) {
    std::vector<RunContext*> runs;
    for (const auto& part : parts) runs.push_back(&part->run());
    return runs;
}

// Runs step(i, part) on every part at once, each in a thread of its own,
// while the run's own thread keeps the face alive and passes Cancel on; the
// first failure stops the others and leaves here after the messages its part told.
void inParts(RunContext& run, Parts& parts, const std::function<void(std::size_t, RunContext&)>& step) {
    std::atomic<bool>& stop = run.partStop();
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t running = parts.size();
    std::exception_ptr firstFailure;
    std::size_t failedPart = 0;
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            threads.emplace_back([&, i, &partRun = parts[i]->run()] {
                std::exception_ptr failure;
                try {
                    if (!stop.load()) step(i, partRun);
                } catch (...) {
                    failure = std::current_exception();
                }
                const std::lock_guard lock(mutex);
                // The first failure is the one to report; the others may be its stop.
                if (failure && !firstFailure && !stop.load()) {
                    firstFailure = failure;
                    failedPart = i;
                }
                if (failure) stop = true;
                --running;
                finished.notify_one();
            });
        }
        std::unique_lock lock(mutex);
        waitKeepingTheFaceAlive(run, lock, finished, [&] { return running == 0; }, stop);
    }
    if (run.cancelRequested()) throw db::Interrupted();
    if (firstFailure) {
        parts[failedPart]->passMessages(run);
        std::rethrow_exception(firstFailure);
    }
    if (stop.load()) throw db::Interrupted();
}

void openParts(RunContext& run, Parts& parts, int count, const std::vector<db::Parameters>& synonyms) {
    for (int i = 0; i < count; ++i)
        parts.push_back(std::make_unique<RunPart>(run, run.environment().openAnother(), run.partStop(), synonyms));
}

// The keys of one part's report, each once, in their order, read forward;
// the current one kept, as the merge compares it often.
class PartKeys {
public:
    PartKeys(std::size_t part, db::RowSet rows) : part_(part), rows_(std::move(rows)) { read(); }

    bool done() const { return rows_.eof(); }
    std::size_t part() const { return part_; }
    const std::pair<std::int64_t, std::string>& key() const { return key_; }
    void next() {
        rows_.next();
        read();
    }

private:
    void read() {
        if (rows_.eof()) return;
        key_.first = rows_.field(0).asInteger();
        key_.second = rows_.field(1).asText();
    }

    std::size_t part_;
    db::RowSet rows_;
    std::pair<std::int64_t, std::string> key_;
};

// A key the report gives in more than one part belongs to the first: the
// others' rows of it go, before any part reads its records. The parts sort
// their own keys side by side; the run merges their orders in one pass.
void removeKeysOfEarlierParts(RunContext& run) {
    const auto& sql = run.sql().parts;
    auto& parts = run.parts();
    inEveryPart(run, [&sql](RunContext& part) {
        part.connection().execute(sql.dropKeys);
        part.connection().execute(sql.sortKeys);
    });
    std::vector<PartKeys> walks;
    for (std::size_t i = 0; i < parts.size(); ++i) walks.emplace_back(i, parts[i]->connection().query(sql.selectKeys));
    const auto later = [&walks](std::size_t a, std::size_t b) {
        const auto& ka = walks[a].key();
        const auto& kb = walks[b].key();
        return ka != kb ? ka > kb : walks[a].part() > walks[b].part();
    };
    std::vector<std::size_t> heap;
    for (std::size_t i = 0; i < walks.size(); ++i)
        if (!walks[i].done()) heap.push_back(i);
    std::make_heap(heap.begin(), heap.end(), later);
    std::vector<std::vector<db::Parameters>> repeated(parts.size());
    std::optional<std::pair<std::int64_t, std::string>> last;
    long merged = 0;
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        const std::size_t at = heap.back();
        const auto& key = walks[at].key();
        // The first part with a key comes first: any later one repeats it.
        if (last && *last == key)
            repeated[at].push_back({db::Value(key.first), db::Value(key.second)});
        else
            last = key;
        walks[at].next();
        if (walks[at].done())
            heap.pop_back();
        else
            std::push_heap(heap.begin(), heap.end(), later);
        if (++merged % kRowsPerPump == 0) run.feedback().pump();
    }
    walks.clear();
    inEveryPartByNumber(run, [&sql, &repeated](std::size_t number, RunContext& part) {
        auto& connection = part.connection();
        connection.execute(sql.dropKeys);
        if (repeated[number].empty()) return;
        connection.execute(sql.dropRepeated);
        connection.execute(sql.createRepeated);
        db::insertRows(connection, sql.insertRepeated, repeated[number]);
        connection.execute(sql.removeRepeated);
        connection.execute(sql.dropRepeated);
    });
}

// Rows of the report on their way to a part, a bounded number at a time.
class ReportChunks {
public:
    using Chunk = std::vector<db::Value>;
    static constexpr std::size_t kRows = 16384;

    void push(Chunk chunk) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] { return queued_ < kQueued; });
        chunks_.push_back(std::move(chunk));
        ++queued_;
        ready_.notify_one();
    }
    void close() {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        ready_.notify_one();
    }
    // The next chunk; none once closed and empty.
    std::optional<Chunk> pop() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !chunks_.empty() || closed_; });
        if (chunks_.empty()) return std::nullopt;
        Chunk chunk = std::move(chunks_.front());
        chunks_.pop_front();
        --queued_;
        room_.notify_one();
        return chunk;
    }

private:
    static constexpr std::size_t kQueued = 4;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::deque<Chunk> chunks_;
    std::size_t queued_ = 0;
    bool closed_ = false;
};

// The report's rows in contiguous ranges of its order, one for each part,
// read here and inserted by the parts side by side; then each key once.
void handOutReport(RunContext& run, std::int64_t reportRows) {
    const auto& sql = run.sql().parts;
    auto& connection = run.connection();
    auto& parts = run.parts();
    const auto partCount = static_cast<std::int64_t>(parts.size());
    const std::int64_t total = std::max<std::int64_t>(1, reportRows);
    std::vector<ReportChunks> queues(parts.size());
    std::vector<std::exception_ptr> failures(parts.size());
    {
        std::vector<std::jthread> inserters;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            inserters.emplace_back([&, i] {
                // A part that failed takes its chunks still, so that the reading never waits for it.
                try {
                    auto& target = parts[i]->connection();
                    target.execute(run.sql().report.drop);
                    target.execute(sql.createReport);
                    db::Transaction transaction(target);
                    db::Parameters key(1);
                    while (auto chunk = queues[i].pop()) {
                        for (db::Value& value : *chunk) {
                            key[0] = std::move(value);
                            target.execute(sql.insertReport, key);
                        }
                    }
                    transaction.commit();
                } catch (...) {
                    failures[i] = std::current_exception();
                    while (queues[i].pop()) {
                    }
                }
            });
        }
        try {
            auto rows = connection.query(run.reportKind() == ReportKind::OccurrenceKeyAndType
                                             ? sql.reportByOccurrenceKeyAndType
                                             : sql.reportByTaxonOccurrenceKey);
            std::size_t part = 0;
            ReportChunks::Chunk chunk;
            for (std::int64_t row = 0; !rows.eof(); rows.next(), ++row) {
                const auto rowPart = static_cast<std::size_t>(std::min(partCount - 1, row * partCount / total));
                if (rowPart != part || chunk.size() == ReportChunks::kRows) {
                    queues[part].push(std::move(chunk));
                    chunk = {};
                    part = rowPart;
                }
                chunk.push_back(rows.field(0));
                if (row % kRowsPerPump == 0) {
                    run.feedback().pump();
                    if (run.cancelRequested()) throw db::Interrupted();
                }
            }
            queues[part].push(std::move(chunk));
        } catch (...) {
            for (auto& queue : queues) queue.close();
            throw;
        }
        for (auto& queue : queues) queue.close();
    }
    for (const auto& failure : failures)
        if (failure) std::rethrow_exception(failure);
    removeKeysOfEarlierParts(run);
}

// The last key of each part's range of a report of every occurrence, in the
// order of the keys, each range about as long as the others. Keys that are
// equal fall into one range, so no key is in two parts.
std::vector<db::Value> boundsOfAllOccurrences(RunContext& run, std::int64_t occurrences) {
    const auto& sql = run.sql().parts;
    auto& connection = run.connection();
    const auto partCount = static_cast<std::int64_t>(run.parts().size());
    std::vector<db::Value> bounds;
    for (std::int64_t part = 0; part + 1 < partCount; ++part) {
        // Each step reads on from the bound before it, so the keys are read once in all.
        const std::int64_t end = (part + 1) * occurrences / partCount;
        const std::int64_t start = part * occurrences / partCount;
        auto bound = bounds.empty() ? connection.query(sql.firstBound, {db::Value(end - 1)})
                                    : connection.query(sql.nextBound, {db::Value(end - start - 1), bounds.back()});
        if (bound.eof() || bound.field(0).isNull()) break;
        bounds.push_back(bound.field(0));
        run.feedback().pump();
        if (run.cancelRequested()) throw db::Interrupted();
    }
    bounds.push_back(connection.query(sql.lastBound).field(0));
    return bounds;
}

// A report of every occurrence: each part reads its range of the keys from
// the records itself, side by side with the others.
void readRangesOfAllOccurrences(RunContext& run, std::int64_t occurrences) {
    const auto& sql = run.sql().parts;
    const std::vector<db::Value> bounds = boundsOfAllOccurrences(run, occurrences);
    inEveryPartByNumber(run, [&](std::size_t number, RunContext& part) {
        auto& connection = part.connection();
        connection.execute(run.sql().report.drop);
        connection.execute(sql.createReport);
        // NULL keys come first, as in the order of the keys.
        if (number == 0) connection.execute(sql.fillReportNulls);
        if (number >= bounds.size() || bounds[number].isNull()) return;
        if (number == 0)
            connection.execute(sql.fillReportUpTo, {bounds[0]});
        else
            connection.execute(sql.fillReportRange, {bounds[number - 1], bounds[number]});
    });
}

// The named taxa of every part in the whole run's #taxa, which the files' lists of names read.
void gatherTaxaOfParts(RunContext& run) {
    const auto& sql = run.sql();
    auto& connection = run.connection();
    connection.execute(sql.taxa.drop);
    connection.execute(sql.parts.createTaxa);
    gatherFromParts(run, runsOf(run.parts()), sql.output.taxa, sql.parts.insertTaxon);
}

// Every row of a query on a part, its fields as parameters.
std::vector<db::Parameters> rowsOf(db::Connection& connection, std::string_view statement) {
    std::vector<db::Parameters> rows;
    for (auto set = connection.query(statement); !set.eof(); set.next()) rows.push_back(db::fieldsOf(set));
    return rows;
}

// The synonym map made once, for every part.
std::vector<db::Parameters> synonymsOfRun(RunContext& run, std::string_view fill) {
    FillSynonymMap(run, fill);
    std::vector<db::Parameters> synonyms = rowsOf(run.connection(), run.sql().parts.selectSynonyms);
    DropSynonymMap(run);
    return synonyms;
}

// The steps of both modes up to their own: the report handed out, each part's
// #interim filled and cleaned, and the references of all parts converted at
// once; the counts the parts keep added up and told once.
void prepareReportParts(RunContext& run, const PartPlan& plan, const ConverterFactory& makeConverter,
                        const std::vector<db::Parameters>& synonyms) {
    openParts(run, run.parts(), plan.parts, synonyms);
    if (run.reportKind() != ReportKind::AllOccurrences) {
        handOutReport(run, plan.reportRows);
    } else if (!run.sql().parts.firstBound.empty()) {
        readRangesOfAllOccurrences(run, plan.reportRows);
    } else {
        db::fillReportOutputAll(run.connection());
        handOutReport(run, plan.reportRows);
    }
    const bool aggregated = run.options().aggregated();
    const bool discard = run.options().nonGermanGrids == GridHandling::Discard;
    inEveryPart(run, [aggregated, discard](RunContext& part) {
        CreateInterimTable(part);
        ReadMinuteRowsAsDigits(part);
        if (aggregated && discard) DiscardNonGermanGrids(part);
        GatherPartReferences(part);
    });
    long reported = 0;
    long differing = 0;
    for (RunContext* part : runsOf(run.parts())) {
        reported += part->reportedOccurrences();
        differing += part->differingRows();
    }
    run.setReportedOccurrences(reported);
    WarnOfDifferingRows(run, differing);

    const std::vector<db::Parameters> converted = ConvertReferencesOfParts(run, runsOf(run.parts()), makeConverter);
    run.setProgressCaption(platform::tr(N_("Removing out of range data")));
    run.expectProgress(aggregated ? 60 : 90);
    inEveryPart(run, [&converted, aggregated](RunContext& part) {
        ApplyPartConversions(part, converted);
        if (aggregated) ProcessGermanGrids(part);
        FilterRegion(part);
        ApplyQyxLetterForm(part);
        if (aggregated) ClearDatesThatAreNoDays(part);
    });
    long noDays = 0;
    for (RunContext* part : runsOf(run.parts())) noDays += part->datesThatAreNoDays();
    WarnOfDatesThatAreNoDays(run, noDays);
}

// Aggregated mode: the upper bound of the taxa of each aggregating part, so
// that each takes about as many records; none for the last, which takes the rest.
std::vector<db::Value> taxonBounds(RunContext& run, std::size_t partCount) {
    const auto& sql = run.sql().parts;
    auto& connection = run.connection();
    connection.execute(sql.dropPartTaxa);
    connection.execute(sql.createPartTaxa);
    gatherFromParts(run, runsOf(run.parts()), sql.taxonRows, sql.insertPartTaxon);
    std::vector<std::pair<db::Value, std::int64_t>> taxa;
    std::int64_t total = 0;
    for (auto rows = connection.query(sql.selectTaxonRows); !rows.eof(); rows.next()) {
        taxa.emplace_back(rows.field(0), rows.field(1).asInteger());
        total += taxa.back().second;
    }
    connection.execute(sql.dropPartTaxa);
    std::vector<db::Value> bounds;
    std::int64_t sum = 0;
    for (const auto& [taxon, records] : taxa) {
        sum += records;
        // Taxon boundaries only: all records of a taxon aggregate in one part.
        while (bounds.size() + 1 < partCount &&
               sum * static_cast<std::int64_t>(partCount) >= static_cast<std::int64_t>(bounds.size() + 1) * total)
            bounds.push_back(taxon);
    }
    while (bounds.size() + 1 < partCount) bounds.push_back(taxa.empty() ? db::Value() : taxa.back().first);
    bounds.emplace_back();
    return bounds;
}

// Moves the prepared rows of the parts of the report to the aggregating
// parts, each the rows of its taxa in the order of the report. In each round
// every aggregating part reads another part of the report, so no connection
// serves two threads at once.
void moveRowsByTaxa(RunContext& run, Parts& aggregating, const std::vector<db::Value>& bounds) {
    const auto& sql = run.sql();
    Parts& report = run.parts();
    const std::size_t count = report.size();
    inParts(run, aggregating, [&sql](std::size_t, RunContext& part) {
        StartExclusionLog(part);
        part.connection().execute(sql.interim.drop);
        part.connection().execute(sql.interim.create);
        part.connection().execute(sql.parts.dropMoved);
        part.connection().execute(sql.parts.createMoved);
    });
    for (std::size_t round = 0; round < count; ++round) {
        inParts(run, aggregating, [&](std::size_t target, RunContext& part) {
            const std::size_t source = (target + round) % count;
            const db::Value lower = target == 0 ? db::Value() : bounds[target - 1];
            const db::Parameters range{lower, bounds[target], db::Value(target == 0 ? 1 : 0)};
            db::Transaction transaction(part.connection());
            db::Parameters row;
            for (auto rows = report[source]->connection().query(sql.parts.selectMoving, range); !rows.eof();
                 rows.next()) {
                row.clear();
                const int columns = rows.fieldCount() - 1;
                for (int i = 0; i < columns; ++i) row.push_back(rows.field(i));
                row.emplace_back((static_cast<std::int64_t>(source) << kPlaceShift) + rows.field(columns).asInteger());
                part.connection().execute(sql.parts.insertMoved, row);
            }
            transaction.commit();
        });
    }
    inParts(run, report, [&sql](std::size_t, RunContext& part) {
        part.connection().execute(sql.interim.drop);
        if (!sql.parts.shrinkMemory.empty()) part.connection().execute(sql.parts.shrinkMemory);
    });
    inParts(run, aggregating, [&sql](std::size_t, RunContext& part) {
        part.connection().execute(sql.parts.fillFromMoved);
        part.connection().execute(sql.parts.createPlaces);
        if (!sql.parts.fillPlaces.empty()) part.connection().execute(sql.parts.fillPlaces);
        part.connection().execute(sql.parts.dropMoved);
    });
}

// The rows the aggregating parts recorded as unwritten, with their places in
// the report, on the run's connection for the record to read in that order.
void gatherUnwritten(RunContext& run) {
    const auto& sql = run.sql().parts;
    std::vector<std::vector<db::Parameters>> placed(run.parts().size());
    inEveryPartByNumber(run, [&sql, &placed](std::size_t number, RunContext& part) {
        placed[number] = rowsOf(part.connection(), sql.selectPlacedExcluded);
    });
    auto& connection = run.connection();
    connection.execute(sql.dropUnwritten);
    connection.execute(sql.createUnwritten);
    db::Transaction transaction(connection);
    for (const auto& rows : placed)
        for (const db::Parameters& row : rows) connection.execute(sql.insertUnwritten, row);
    transaction.commit();
    run.setUnwrittenGathered(true);
}

// The squares of all aggregating parts, on the run's connection for their
// centres. A square that parts give different systems goes to the first
// part's own check, which fails the run as the last processing script fails one part.
void mergeGridSystems(RunContext& run) {
    const auto& sql = run.sql().parts;
    auto& connection = run.connection();
    connection.execute(sql.dropPartGridSystems);
    connection.execute(sql.createPartGridSystems);
    gatherFromParts(run, runsOf(run.parts()), sql.selectGridSystems, sql.insertPartGridSystem);
    if (auto differing = connection.query(sql.findDifferingSystems); !differing.eof()) {
        RunContext& first = run.parts().front()->run();
        try {
            first.connection().execute(sql.insertIntoGridSystems, db::fieldsOf(differing));
        } catch (const db::Interrupted&) {
            throw;
        } catch (const db::DatabaseError& error) {
            ShowProcessingScriptError(run, kProcessingScriptCount - 1, error,
                                      first.connection().firstErrorDescription());
            throw;
        }
    }
    if (sql.dropGridSystems.empty()) return;
    connection.execute(sql.dropGridSystems);
    connection.execute(sql.mergeGridSystems);
    connection.execute(sql.dropPartGridSystems);
}

void aggregateByTaxa(RunContext& run, const std::vector<db::Parameters>& synonyms) {
    run.setProgressCaption(platform::tr(N_("Aggregating data")));
    run.expectProgress(95);
    const std::vector<db::Value> bounds = taxonBounds(run, run.parts().size());
    Parts aggregating;
    openParts(run, aggregating, static_cast<int>(run.parts().size()), synonyms);
    moveRowsByTaxa(run, aggregating, bounds);
    inParts(run, aggregating, [](std::size_t, RunContext& part) {
        RunProcessingScripts(part);
        GatherRunTaxa(part);
        RecordUnwritten(part);
    });
    // From here on the writers read the aggregating parts; the record of
    // what was left out is kept by the parts of the report.
    run.reportParts() = std::move(run.parts());
    run.parts() = std::move(aggregating);
    gatherUnwritten(run);
    mergeGridSystems(run);
}

}  // namespace

db::RowSet partRows(RunContext& run, std::string_view statement, const db::Parameters& parameters) {
    std::vector<db::Connection*> connections;
    for (const auto& part : run.parts()) connections.push_back(&part->connection());
    return db::RowSet(std::make_unique<PartsCursor>(std::move(connections), std::string(statement), parameters));
}

PartPlan planParts(RunContext& run) {
    const RunEnvironment& environment = run.environment();
    if (environment.part || environment.jobs <= 1 || !environment.openAnother) return {};
    if (run.sql().parts.createReport.empty()) return {};
    // A part is worth its connection and its thread from a thousand rows on.
    const std::int64_t rows = run.connection()
                                  .query(run.reportKind() == ReportKind::AllOccurrences
                                             ? run.sql().parts.countAllOccurrences
                                             : run.sql().parts.countReport)
                                  .field(0)
                                  .asInteger();
    const auto parts = std::clamp<std::int64_t>(rows / kRowsPerPart, 1, std::min(environment.jobs, kMaxParts));
    return {static_cast<int>(parts), rows};
}

void inEveryPart(RunContext& run, const std::function<void(RunContext& part)>& step) {
    inParts(run, run.parts(), [&step](std::size_t, RunContext& part) { step(part); });
}

void inEveryPartByNumber(RunContext& run, const std::function<void(std::size_t number, RunContext& part)>& step) {
    inParts(run, run.parts(), step);
}

void HandGridCentresToParts(RunContext& run) {
    const auto& sql = run.sql();
    const std::vector<db::Parameters> centres = rowsOf(run.connection(), sql.parts.selectGridCentres);
    inEveryPart(run, [&sql, &centres](RunContext& part) {
        auto& connection = part.connection();
        connection.execute(sql.gridCentres.drop);
        connection.execute(sql.gridCentres.create);
        db::insertRows(connection, sql.gridCentres.insert, centres);
    });
}

void BuildInterimTableInParts(RunContext& run, const PartPlan& plan, const ConverterFactory& makeConverter) {
    run.setProgressCaption(platform::tr(N_("Reading the report")));
    run.setProgress(0);
    run.expectProgress(30);
    // Asked first: a host setting that cannot be read ends the run before anything changed.
    const std::vector<db::Parameters> synonyms = synonymsOfRun(run, ChooseSynonymMap(run));
    prepareReportParts(run, plan, makeConverter, synonyms);
    if (run.options().aggregated()) {
        aggregateByTaxa(run, synonyms);
    } else {
        inEveryPart(run, [](RunContext& part) {
            FillFinestModeColumns(part);
            GatherRunTaxa(part);
            RecordUnwritten(part);
        });
    }
    for (auto* parts : {&run.reportParts(), &run.parts()})
        for (const auto& part : *parts) part->passWarnings(run);
    gatherTaxaOfParts(run);
}

}  // namespace brindle::preparation
