// An export prepared in parts on connections of its own: a failure or a
// Cancel in one part ends the whole run as one job's would, with the earlier
// output as it was and nothing left on the host's connection.
#include "db/Connection.h"
#include "db/RecordsReport.h"
#include "platform/AddinFolder.h"
#include "platform/Registry.h"
#include "preparation/RunContext.h"
#include "preparation/RunParts.h"
#include "run/ExportJob.h"
#include "run/ExportSteps.h"
#include "support/RecordingSink.h"
#include "support/RunCommand.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brindle::run {
namespace {

namespace fs = std::filesystem;
using brindle_test::readBytes;
using brindle_test::RecordingSink;
using brindle_test::writeBytes;

// A part's connection that does what `onFill` says when the part fills its
// #interim and what `onScript` says when it runs a script, and otherwise what
// the connection it wraps does.
class WatchedConnection final : public db::Connection {
public:
    // Either function may be empty, and that hook is then left out.
    WatchedConnection(std::unique_ptr<db::Connection> inner, std::function<void()> onFill,
                      std::function<void()> onScript)
        : inner_(std::move(inner)), onFill_(std::move(onFill)), onScript_(std::move(onScript)) {}

    db::Dialect dialect() const override { return inner_->dialect(); }
    void execute(std::string_view sql, const db::Parameters& parameters) override {
        // The hook goes by the first words of the statement and runs before it, so a throw keeps
        // the statement from the database and a plain return lets it through.
        if (onFill_ && sql.starts_with("INSERT INTO [#interim]")) onFill_();
        inner_->execute(sql, parameters);
    }
    void executeScript(std::string_view sql) override {
        if (onScript_ && sql.find("Brindle aggregation") != std::string_view::npos) onScript_();
        inner_->executeScript(sql);
    }
    db::RowSet query(std::string_view sql, const db::Parameters& parameters) override {
        return inner_->query(sql, parameters);
    }
    std::vector<std::string> readOnlyQueryColumns(std::string_view sql) override {
        return inner_->readOnlyQueryColumns(sql);
    }
    std::vector<db::Parameters> queryReadOnlyRows(std::string_view sql) override {
        return inner_->queryReadOnlyRows(sql);
    }
    std::string firstErrorDescription() const override { return inner_->firstErrorDescription(); }
    bool tableExists(std::string_view name) const override { return inner_->tableExists(name); }
    // The inner connection runs the statements, so the check that interrupts them has to be handed
    // on to it.
    void setInterruptCheck(db::InterruptCheck check) override { inner_->setInterruptCheck(std::move(check)); }

private:
    std::unique_ptr<db::Connection> inner_;
    std::function<void()> onFill_;
    std::function<void()> onScript_;
};

// Steps that keep the number of parts the preparation made.
class CountingSteps final : public ExportSteps {
public:
    // Counted once the pipeline has prepared the run, as the parts come out of that step; if it
    // throws, parts keeps its former value.
    void Prepare(preparation::RunContext& run) override {
        pipeline_.Prepare(run);
        parts = static_cast<int>(run.parts().size());
    }
    void Write(preparation::RunContext& run) override { pipeline_.Write(run); }
    preparation::ExclusionReport LeftOut(preparation::RunContext& run,
                                         const preparation::LeftOutSink& list) override {
        return pipeline_.LeftOut(run, list);
    }
    long SquaresWritten(preparation::RunContext& run) override { return pipeline_.SquaresWritten(run); }

    int parts = 0;

private:
    PipelineSteps pipeline_;
};

// One sample database is made for the whole suite and shared; each test has its own output folder,
// connection and sink, so a failure or a cancel in one does not reach the next.
class ExportPartsTest : public ::testing::Test {
protected:
    // The folder has to exist before records() is called, as that builds its path from it. The
    // 5000 occurrences asked for here are the number the complete run must report.
    static void SetUpTestSuite() {
        scratch_ = std::make_unique<brindle_test::ScratchFolder>();
        const auto made = brindle_test::runCommand(std::string(BRINDLE_BINARY_DIR "/bin/brindle sample-db ") +
                                                   "--occurrences 5000 --addin-path " BRINDLE_ADDIN_DIR " --out " +
                                                   brindle_test::shellQuote(records().string()));
        ASSERT_EQ(made.status, 0) << made.output;
    }
    static void TearDownTestSuite() { scratch_.reset(); }
    static fs::path records() { return scratch_->path() / "records.db"; }

    // The whole sample goes into the report, and an earlier atlas.csv stands ready so that a
    // failed run can be seen to leave its bytes alone.
    ExportPartsTest() {
        db::fillReportOutputAll(*connection);
        writeBytes(output, "earlier");
    }

    // The export of the sample into output in four parts of the report (and,
    // aggregated, four parts by taxa after them); the connection opened as
    // number watched (from 1) does what onFill and onScript say.
    ExportResult exportInParts(preparation::OutputMode mode, int watched, std::function<void()> onFill,
                               std::function<void()> onScript = {}) {
        ExportRequest request;
        request.options.format = preparation::OutputFormat::Csv;
        request.options.mode = mode;
        request.target = {output, std::nullopt};
        request.settingsCopy = "the settings\r\n";
        request.overwrite = OverwritePolicy::Replace;
        // The copies of the opener have to share one count, which is why the number lives behind a
        // shared pointer; it is atomic so that parts may be opened from several threads.
        auto opened = std::make_shared<std::atomic<int>>(0);
        const auto openAnother = [=]() -> std::unique_ptr<db::Connection> {
            auto part = db::openRecordsDatabase(records().string());
            // Counts before it compares: the first connection is number 1, so 3 wraps the third
            // and 0 matches none, which gives a run without hooks.
            if (++*opened != watched) return part;
            return std::make_unique<WatchedConnection>(std::move(part), onFill, onScript);
        };
        const ExportHost host{*connection, preparation::ReportKind::TaxonOccurrenceKey, BRINDLE_ADDIN_DIR, registry,
                              records(), openAnother, 4};
        ExportJob job(host, std::move(request), sink);
        job.useSteps(steps);
        return job.run();
    }

    void expectTheEarlierOutputAndNothingOnTheConnection() {
        EXPECT_EQ(readBytes(output), "earlier");
        // One entry means atlas.csv alone: a staging folder, a settings copy or a lock file left
        // behind would be a second. The records database lies in the suite's folder and does not
        // count.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
        for (const char* table : {"#interim", "#taxa", "#excluded", "#references", "#synonyms", "#unwritten",
                                  "#part_taxa", "#part_gridsystems", "#part_references"})
            EXPECT_FALSE(connection->tableExists(table)) << table;
    }

    static inline std::unique_ptr<brindle_test::ScratchFolder> scratch_;
    brindle_test::ScratchFolder folder;
    fs::path output = folder.path() / "atlas.csv";
    std::unique_ptr<db::Connection> connection = db::openRecordsDatabase(records().string());
    platform::Registry registry = platform::hostRegistry(platform::Registry(), BRINDLE_ADDIN_DIR);
    RecordingSink sink;
    CountingSteps steps;
};

class ExportPartsOfEveryMode : public ExportPartsTest,
                               public ::testing::WithParamInterface<preparation::OutputMode> {};

// The third of four parts fails, so the others may be under way or done when the error comes, and
// the run has to end for them too. The message is searched for and not compared, so other words
// may stand around it.
TEST_P(ExportPartsOfEveryMode, AFailureInOnePartFailsTheRunWithItsOwnMessageAndKeepsTheEarlierOutput) {
    try {
        exportInParts(GetParam(), 3, [] { throw db::DatabaseError("the third part's disk is gone"); });
        ADD_FAILURE() << "the run did not fail";
    } catch (const platform::Error& failure) {
        EXPECT_NE(std::string(failure.what()).find("the third part's disk is gone"), std::string::npos)
            << failure.what();
        EXPECT_EQ(failure.step(), platform::RunStep::Preparation);
    }
    expectTheEarlierOutputAndNothingOnTheConnection();
}

// The hook only presses Cancel and returns, so the part's own statement is still handed on; it is
// the run that has to notice and end as Cancelled instead of throwing.
TEST_P(ExportPartsOfEveryMode, ACancelWhileOnePartWorksCancelsTheRunAndKeepsTheEarlierOutput) {
    const ExportResult result = exportInParts(GetParam(), 3, [this] { sink.cancelPressed = true; });
    EXPECT_EQ(result.outcome, ExportOutcome::Cancelled);
    expectTheEarlierOutputAndNothingOnTheConnection();
}

TEST_P(ExportPartsOfEveryMode, ARunOfTheSampleIsPreparedInAsManyPartsAsItsJobs) {
    const ExportResult result = exportInParts(GetParam(), 0, {});
    ASSERT_EQ(result.outcome, ExportOutcome::Complete);
    // Four in both modes, though an aggregating run opens four more connections after these.
    EXPECT_EQ(steps.parts, 4);
    // Of the 5000 reported, more than 3000 must be written, so a run whose parts come out almost
    // empty does not pass.
    EXPECT_GT(result.exclusions.written(), 3000);
    EXPECT_EQ(result.exclusions.reported(), 5000);
}

INSTANTIATE_TEST_SUITE_P(FinestAndAggregated, ExportPartsOfEveryMode,
                         ::testing::Values(preparation::OutputMode::Finest, preparation::OutputMode::Aggregated),
                         [](const auto& info) {
                             // The returned word becomes part of the test's name, so it may hold
                             // only letters, digits and underscores.
                             return info.param == preparation::OutputMode::Finest ? "finest" : "aggregated";
                         });

// A processing script that fails in one of the parts that aggregate is told
// as it is told in one job: the script's number and the database's words.
TEST_F(ExportPartsTest, AProcessingScriptThatFailsInAnAggregatingPartIsToldByItsNumber) {
    // Connections 1 to 4 hold the parts of the report, 5 to 8 aggregate.
    EXPECT_THROW(exportInParts(preparation::OutputMode::Aggregated, 7, {},
                               [] { throw db::DatabaseError("no such table: #cells"); }),
                 platform::Error);
    // Number 7 is the third connection that aggregates. The thrown words name no script, so the
    // number 1 has to come from the run itself.
    const std::vector<std::string> told = sink.record.texts();
    EXPECT_NE(std::find(told.begin(), told.end(), "Error during processing of script 1"), told.end())
        << ::testing::PrintToString(told);
    expectTheEarlierOutputAndNothingOnTheConnection();
}

TEST(DefaultJobsTest, AreTheHostSettingWhenItIsANumberOfPartsElseTheCoresUpToSixteen) {
    // The library may answer 0 when it does not know, which counts as one core. With 8 cores the
    // default is 8, with 32 it is 16.
    const unsigned cores = std::thread::hardware_concurrency();
    const int ownCores = cores == 0 ? 1 : static_cast<int>(std::min(cores, 16U));
    struct Case {
        std::optional<std::uint32_t> setting;
        int jobs;
    };
    // 1, 3 and 64 are taken as they are, so the cap of sixteen binds only the cores; 0 and 65 lie
    // just outside the range and fall back to them.
    for (const Case& c : {Case{std::nullopt, ownCores}, Case{1, 1}, Case{3, 3}, Case{64, 64}, Case{0, ownCores},
                          Case{65, ownCores}}) {
        SCOPED_TRACE(c.setting ? std::to_string(*c.setting) : "none");
        platform::Registry registry;
        if (c.setting) registry.writeDword(platform::kHostUserSettingsKey, kJobsSetting, *c.setting);
        EXPECT_EQ(DefaultJobs(registry), c.jobs);
    }
}

}  // namespace
}  // namespace brindle::run
