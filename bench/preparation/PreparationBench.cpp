// Time of the whole preparation (BuildInterimTable) on the sample records
// database, in finest and aggregated mode, at 100,000 and 1,000,000
// occurrences, with the shipped definitions, geodetic library and scripts.
// The cost should grow linearly: the ratio of the two sizes should stay near 10.
//
// The databases are generated once into <build>/bench-data/. Arguments after
// the benchmark library's own: none.
#include "sample/SampleDatabase.h"
#include "db/SqliteConnection.h"
#include "platform/Registry.h"
#include "platform/RecordingFeedback.h"
#include "preparation/InterimTable.h"
#include "preparation/RunContext.h"
#include "preparation/Synonyms.h"
#include "spatial/GeoDll32.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace brindle;

// Times BuildInterimTable once per mode and size on a generated database file that later runs use
// again. prepare() opens the file read-only and keeps its working tables in SQLite's temporary
// database, so the file stays as generated. While the preparation runs, TimedFeedback notes the
// moment of each caption, and countSteps turns those moments into seconds per step. RatioReporter
// collects the total times as they are reported, and main compares the two sizes after all runs
// have finished.
fs::path sampleDatabase(long occurrences) {
    const fs::path folder = fs::path(BRINDLE_BINARY_DIR) / "bench-data";
    fs::create_directories(folder);
    const fs::path file = folder / ("sample-" + std::to_string(occurrences) + ".sqlite");
    // Only the number of occurrences is in the name, so an existing file is used even if the
    // generator or the seed has changed since; delete bench-data to have it written again.
    if (!fs::exists(file)) {
        platform::RecordingFeedback ui;
        spatial::GeodeticBinding library(BRINDLE_ADDIN_DIR, ui);
        sample::writeSampleDatabase(file, {.occurrences = occurrences, .seed = 1}, library);
    }
    return file;
}

// Notes when each captioned step starts, to show where the time goes.
class TimedFeedback : public platform::Feedback {
public:
    void tell(const platform::Message&) override {}
    // Answering yes here and never reporting a cancel below lets the preparation run through
    // without a user.
    bool ask(const platform::Question&) override { return true; }
    void warn(const std::string&) override {}
    void setCaption(const std::string& text) override { marks.emplace_back(text, std::chrono::steady_clock::now()); }
    void setProgress(int) override {}
    void pump() override {}
    bool cancelRequested() const override { return false; }
    void setBusy(bool) override {}
    std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> marks;
};

// Seconds per step as counters: "build" up to the first caption, then one per caption.
void countSteps(benchmark::State& state, const TimedFeedback& context,
                std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end) {
    // A caption marks the start of its step, so each interval is stored under the name before it.
    // With captions "Load the rows" at 2 s and "Write the rows" at 5 s and the end at 9 s, the
    // counters are build 2, "Load the" 3 and "Write the" 4. Steps need different first two words,
    // as a repeated name overwrites the earlier time.
    auto seconds = [](auto from, auto to) { return std::chrono::duration<double>(to - from).count(); };
    auto previous = start;
    std::string name = "build";
    for (const auto& [caption, at] : context.marks) {
        state.counters[name] = seconds(previous, at);
        // The inner find gives the first space and the outer one the second. With fewer than two
        // spaces the outer find returns npos, and substr keeps the whole caption.
        name = caption.substr(0, caption.find(' ', caption.find(' ') + 1));  // first two words
        previous = at;
    }
    state.counters[name] = seconds(previous, end);
}

// Mode 0 is the finest output, whose result rows are counted in #interim; any other value
// aggregates to MTBQ and counts #output.
void prepare(benchmark::State& state, int mode) {
    const long occurrences = state.range(0);
    const fs::path file = sampleDatabase(occurrences);
    const std::string addin = std::string(BRINDLE_ADDIN_DIR) + "/";
    platform::Registry registry;
    registry.writeDword(platform::kHostUserSettingsKey, preparation::kUseRecommendedTaxonNames, 0);
    registry.writeString(platform::kHostUserSettingsKey, "Addin Path", addin);
    long rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto connection = db::SqliteConnection::open(file, db::OpenMode::ReadOnly);
        // The report covers every occurrence in the file, so the work grows with the benchmark's
        // argument.
        connection->execute("CREATE TEMP TABLE [#Report_Output] (Taxon_Occurrence_Key CHAR(16))");
        connection->execute("INSERT INTO [#Report_Output] SELECT Taxon_Occurrence_Key FROM Taxon_Occurrence");
        preparation::RunOptions options;
        options.grid = mode == 0 ? preparation::GridSystemId::MTBQQQ : preparation::GridSystemId::MTBQ;
        options.mode = mode == 0 ? preparation::OutputMode::Finest : preparation::OutputMode::Aggregated;
        options.nonGermanGrids = preparation::GridHandling::Convert;
        TimedFeedback feedback;
        preparation::RunContext context({*connection, preparation::ReportKind::TaxonOccurrenceKey, addin, registry},
                                        options, feedback);
        state.ResumeTiming();

        // These two moments enclose the call alone, so the step counters add up to its full
        // duration.
        const auto start = std::chrono::steady_clock::now();
        preparation::BuildInterimTable(context);
        const auto end = std::chrono::steady_clock::now();

        state.PauseTiming();
        countSteps(state, feedback, start, end);
        // The temporary tables vanish with the connection at the end of the pass, so the count is
        // read now, with the clock stopped.
        auto count = connection->query(mode == 0 ? "SELECT COUNT(*) FROM [#interim]"
                                                 : "SELECT COUNT(*) FROM [#output]");
        rows = static_cast<long>(count.field(0).asInteger());
        state.ResumeTiming();
    }
    state.counters["occurrences"] = static_cast<double>(occurrences);
    state.counters["result_rows"] = static_cast<double>(rows);
}

void Finest(benchmark::State& state) { prepare(state, 0); }
void Aggregated(benchmark::State& state) { prepare(state, 1); }

// The two sizes come back as the texts "100000" and "1000000", which main looks up; change them in
// both places.
BENCHMARK(Finest)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(Aggregated)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Keeps each run's time to print the ratio of the two sizes at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            seconds[run.run_name.function_name][run.run_name.args] = run.GetAdjustedRealTime();
        // The base class still prints the usual table; without this call the results would only be
        // collected.
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::map<std::string, double>> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [name, bySize] : reporter.seconds) {
        const auto small = bySize.find("100000");
        const auto large = bySize.find("1000000");
        // A ratio needs both sizes, and a --benchmark_filter may have left one out. Times of 4 s
        // and 44 s print 11.0.
        if (small != bySize.end() && large != bySize.end() && small->second > 0)
            std::printf("%s: 1,000,000 / 100,000 occurrences = %.1f (aim: 12 or less)\n", name.c_str(),
                        large->second / small->second);
    }
    benchmark::Shutdown();
    return 0;
}
