// How long the sample database takes to write, and what one row costs on the
// paths the preparation and the writers use: a row set walk and a repeated
// parameterised statement.
#include "db/SqliteConnection.h"
#include "platform/RecordingFeedback.h"
#include "sample/SampleDatabase.h"
#include "spatial/GeoDll32.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

using namespace brindle::db;
using namespace brindle::sample;

// A whole file, as `brindle sample-db` writes it; the argument is the number of occurrences.
void BM_WriteSampleDatabase(benchmark::State& state) {
    const auto file = std::filesystem::temp_directory_path() / ("brindle-bench-" + std::to_string(getpid()) + ".db");
    brindle::platform::RecordingFeedback ui;
    brindle::spatial::GeodeticBinding library(BRINDLE_ADDIN_DIR, ui);
    for (auto _ : state) {
        std::filesystem::remove(file);
        const SampleSummary summary = writeSampleDatabase(file, {state.range(0), 1}, library);
        benchmark::DoNotOptimize(summary.occurrences);
    }
    std::filesystem::remove(file);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteSampleDatabase)->Arg(100000)->Arg(1000000)->Unit(benchmark::kSecond)->Iterations(1);

// Walking a row set of N rows with recordCount and a field by name per row.
void BM_RowSetWalk(benchmark::State& state) {
    const auto db = SqliteConnection::openInMemory();
    db->execute("CREATE TEMP TABLE [#interim] (MTBQ VARCHAR(8), Lat FLOAT, SPATREF VARCHAR(40))");
    db->execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
               "INSERT INTO [#interim] SELECT printf('%07d', i), 50 + i * 1e-6, 'ref' || i FROM n",
               {state.range(0)});
    for (auto _ : state) {
        RowSet rows = db->query("SELECT MTBQ, Lat, SPATREF FROM [#interim]");
        long total = rows.recordCount();
        for (; !rows.eof(); rows.next()) total += static_cast<long>(rows.field("mtbq").text().size());
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RowSetWalk)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One parameterised UPDATE per call, as the non-German conversion runs it per reference.
void BM_RepeatedStatement(benchmark::State& state) {
    const auto db = SqliteConnection::openInMemory();
    db->execute("CREATE TEMP TABLE [#interim] (MTBQ VARCHAR(8), SPATREF VARCHAR(40) PRIMARY KEY)");
    db->execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
               "INSERT INTO [#interim] SELECT '', 'ref' || i FROM n");
    long i = 0;
    for (auto _ : state) {
        db->execute("UPDATE [#interim] SET MTBQ = ? WHERE SPATREF = ?", {"3920324", "ref" + std::to_string(1 + i % 10000)});
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RepeatedStatement);

}  // namespace
