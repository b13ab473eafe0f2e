// A run prepared in parts; see RunParts.h.
#include "preparation/RunParts.h"

#include "db/Connection.h"
#include "db/Statements.h"
#include "platform/Feedback.h"
#include "platform/I18n.h"
#include "preparation/Exclusions.h"
#include "preparation/GermanGrids.h"
#include "preparation/InterimTable.h"
#include "preparation/Synonyms.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace brindle::preparation {

// What a part's steps say: their warnings are kept for the whole run; the
// face is the whole run's to move, and Cancel reaches a part as the run's stop.
class PartFeedback final : public platform::Feedback {
public:
    explicit PartFeedback(const std::atomic<bool>& stop) : stop_(stop) {}

    void tell(const platform::Message&) override {}
    bool ask(const platform::Question&) override { return false; }
    void warn(const std::string& text) override { warnings_.insert(text); }
    void setCaption(const std::string&) override {}
    void setProgress(int) override {}
    void pump() override {}
    bool cancelRequested() const override { return stop_.load(); }
    void setBusy(bool) override {}

    const std::set<std::string>& warnings() const { return warnings_; }

private:
    const std::atomic<bool>& stop_;
    std::set<std::string> warnings_;
};

RunPart::RunPart(RunContext& whole, std::unique_ptr<db::Connection> connection, const std::atomic<bool>& stop,
                 const std::vector<db::Parameters>& synonyms)
    : connection_(std::move(connection)), feedback_(std::make_unique<PartFeedback>(stop)) {
    const RunEnvironment& environment = whole.environment();
    connection_->executeScript(whole.sql().parts.tuneConnection);
    run_ = std::make_unique<RunContext>(RunEnvironment{*connection_, ReportKind::TaxonOccurrenceKey, environment.addinPath,
                                                       environment.registry, {}, 1, true, &synonyms},
                                        whole.options(), *feedback_);
}

RunPart::~RunPart() = default;

void RunPart::passWarnings(RunContext& whole) const {
    for (const std::string& text : feedback_->warnings()) whole.addRunWarning(text);
}

namespace {

constexpr int kMaxParts = 64;
constexpr long kRowsPerPump = 1000;
constexpr std::int64_t kRowsPerPart = 1000;

// The rows of one query on each part in turn.
class PartsCursor final : public db::Cursor {
public:
    PartsCursor(std::vector<db::Connection*> connections, std::string statement)
        : connections_(std::move(connections)), statement_(std::move(statement)) {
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
            for (db::Connection* connection : connections_) count += connection->query(statement_).recordCount();
            count_ = count;
        }
        return *count_;
    }

private:
    // The first part from from on with a row; when none has one, the rows
    // of the last part looked at, at their end.
    void openFrom(std::size_t from) {
        for (part_ = from; part_ < connections_.size(); ++part_) {
            current_.emplace(connections_[part_]->query(statement_));
            if (!current_->eof()) return;
        }
    }

    std::vector<db::Connection*> connections_;
    std::string statement_;
    std::optional<db::RowSet> current_;
    std::size_t part_ = 0;
    std::optional<long> count_;
};

std::vector<RunContext*> partRuns(RunContext& run) {
    std::vector<RunContext*> runs;
    for (const auto& part : run.parts()) runs.push_back(&part->run());
    return runs;
}

// The report's rows, each key once, in contiguous ranges of its order, one for each part.
void handOutReport(RunContext& run) {
    const auto& sql = run.sql().parts;
    auto& connection = run.connection();
    auto& parts = run.parts();
    const auto partCount = static_cast<std::int64_t>(parts.size());
    const std::int64_t total = std::max<std::int64_t>(1, connection.query(sql.countReport).field(0).asInteger());
    std::vector<std::unique_ptr<db::Transaction>> transactions;
    for (const auto& part : parts) {
        part->connection().execute(run.sql().report.drop);
        part->connection().execute(sql.createReport);
        transactions.push_back(std::make_unique<db::Transaction>(part->connection()));
    }
    auto rows = connection.query(run.reportKind() == ReportKind::OccurrenceKeyAndType
                                     ? sql.reportByOccurrenceKeyAndType
                                     : sql.reportByTaxonOccurrenceKey);
    db::Parameters key(1);
    for (std::int64_t row = 0; !rows.eof(); rows.next(), ++row) {
        const auto part = std::min(partCount - 1, row * partCount / total);
        key[0] = rows.field(0);
        parts[static_cast<std::size_t>(part)]->connection().execute(sql.insertReport, key);
        if (row % kRowsPerPump == 0) run.feedback().pump();
    }
    for (const auto& transaction : transactions) transaction->commit();
}

// The named taxa of every part in the whole run's #taxa, which the files' lists of names read.
void gatherTaxaOfParts(RunContext& run) {
    const auto& sql = run.sql();
    auto& connection = run.connection();
    connection.execute(sql.taxa.drop);
    connection.execute(sql.taxa.create);
    db::Transaction transaction(connection);
    for (const auto& part : run.parts()) {
        for (auto rows = part->connection().query(sql.output.taxa); !rows.eof(); rows.next())
            connection.execute(sql.parts.insertTaxon, {rows.field(0), rows.field(1), rows.field(2), rows.field(3)});
    }
    transaction.commit();
}

// The synonym map made once, for every part.
std::vector<db::Parameters> synonymsOfRun(RunContext& run, std::string_view fill) {
    FillSynonymMap(run, fill);
    std::vector<db::Parameters> synonyms;
    for (auto rows = run.connection().query(run.sql().parts.selectSynonyms); !rows.eof(); rows.next())
        synonyms.push_back({rows.field(0), rows.field(1)});
    DropSynonymMap(run);
    return synonyms;
}

}  // namespace

db::RowSet partRows(RunContext& run, std::string_view statement) {
    std::vector<db::Connection*> connections;
    for (const auto& part : run.parts()) connections.push_back(&part->connection());
    return db::RowSet(std::make_unique<PartsCursor>(std::move(connections), std::string(statement)));
}

int partsFor(RunContext& run) {
    const RunEnvironment& environment = run.environment();
    if (environment.part || environment.jobs <= 1 || !environment.openAnother) return 1;
    if (run.sql().parts.createReport.empty() || run.options().aggregated()) return 1;
    // A part is worth its connection and its thread from a few thousand rows on.
    const auto rows = run.connection().query(run.sql().parts.countReport).field(0).asInteger();
    return static_cast<int>(std::clamp<std::int64_t>(rows / kRowsPerPart, 1, std::min(environment.jobs, kMaxParts)));
}

void inEveryPart(RunContext& run, const std::function<void(RunContext& part)>& step) {
    auto& parts = run.parts();
    std::atomic<bool>& stop = run.partStop();
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t running = parts.size();
    std::exception_ptr firstFailure;
    {
        std::vector<std::jthread> threads;
        for (const auto& part : parts) {
            threads.emplace_back([&, &partRun = part->run()] {
                std::exception_ptr failure;
                try {
                    if (!stop.load()) step(partRun);
                } catch (...) {
                    failure = std::current_exception();
                }
                const std::lock_guard lock(mutex);
                // The first failure is the one to report; the others may be its stop.
                if (failure && !firstFailure && !stop.load()) firstFailure = failure;
                if (failure) stop = true;
                --running;
                finished.notify_one();
            });
        }
        const auto beat = run.interruptCheck();
        std::unique_lock lock(mutex);
        while (running > 0) {
            finished.wait_for(lock, std::chrono::milliseconds(20));
            lock.unlock();
            if (beat() || run.cancelRequested()) stop = true;
            lock.lock();
        }
    }
    if (run.cancelRequested()) throw db::Interrupted();
    if (firstFailure) std::rethrow_exception(firstFailure);
    if (stop.load()) throw db::Interrupted();
}

void BuildInterimTableInParts(RunContext& run, int parts, const ConverterFactory& makeConverter) {
    run.setProgressCaption(platform::tr(N_("Reading the report")));
    run.setProgress(0);
    run.expectProgress(30);
    // Asked first: a host setting that cannot be read ends the run before anything changed.
    const std::vector<db::Parameters> synonyms = synonymsOfRun(run, ChooseSynonymMap(run));
    for (int i = 0; i < parts; ++i)
        run.parts().push_back(
            std::make_unique<RunPart>(run, run.environment().openAnother(), run.partStop(), synonyms));
    handOutReport(run);
    inEveryPart(run, [](RunContext& part) {
        CreateInterimTable(part);
        ReadMinuteRowsAsDigits(part);
        GatherPartReferences(part);
    });
    long reported = 0;
    long differing = 0;
    for (RunContext* part : partRuns(run)) {
        reported += part->reportedOccurrences();
        differing += part->differingRows();
    }
    run.setReportedOccurrences(reported);
    WarnOfDifferingRows(run, differing);

    const std::vector<db::Parameters> converted = ConvertReferencesOfParts(run, partRuns(run), makeConverter);
    run.setProgressCaption(platform::tr(N_("Removing out of range data")));
    run.expectProgress(90);
    inEveryPart(run, [&converted](RunContext& part) {
        ApplyPartConversions(part, converted);
        FilterRegion(part);
        ApplyQyxLetterForm(part);
        FillFinestModeColumns(part);
        GatherRunTaxa(part);
        RecordUnwritten(part);
    });
    for (const auto& part : run.parts()) part->passWarnings(run);
    gatherTaxaOfParts(run);
}

}  // namespace brindle::preparation
