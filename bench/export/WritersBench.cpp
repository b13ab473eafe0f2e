// Time and peak memory of the three writers over a generated #interim and
// #output (1,000,000 rows unless BRINDLE_BENCH_ROWS says otherwise), apart from
// the preparation. "walk" is the finest query walked without writing, so the
// share of the query in each writer's time can be read off.
//
//   writers_bench [--points-csv FILE] [benchmark flags]
// --points-csv writes the rows of the finest shape output (ID, the 12 text
// fields, X, Y) as plain CSV with a .csvt beside it, for ogr2ogr to write the
// same shapefile from (run_export_bench.sh).
#include "db/HostSchema.h"
#include "db/SqliteConnection.h"
#include "db/Statements.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "platform/RecordingFeedback.h"

#include "preparation/RunContext.h"
#include "shapefile/GISReadWrite.h"
#include "spatial/GridSquareCentre.h"
#include "writers/CsvOutput.h"
#include "writers/DbfOutput.h"
#include "writers/RowLoop.h"
#include "writers/ShapeOutput.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace brindle;

// Builds one in-memory database on first use and runs the CSV, DBF and shape writers over it,
// beside a bare walk of the finest query. time() gives each pass a new run context and clears the
// old output files with the clock stopped, then calls the benchmark's lambda. Because the
// benchmarks share the database and the process, the order in which they are registered matters
// for the memory figures. With --points-csv, main leaves the benchmark library aside and writes
// the finest rows as text from the same generated data.
long rowCount() {
    const char* text = std::getenv("BRINDLE_BENCH_ROWS");
    // atol gives 0 for text that doesn't begin with a number, which leaves #interim empty.
    return text != nullptr ? std::atol(text) : 1000000;
}

// Pads n with zeros so that prefix and number fill exactly 16 characters: key("TV", 7) gives
// TV00000000000007. The 17th byte of the buffer is the terminator, and a number too wide for its
// place would lose its last digits.
std::string key(const char* prefix, long n) {
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%s%0*ld", prefix, static_cast<int>(16 - std::strlen(prefix)), n);
    return buffer;
}

// A host with taxa and a finest-mode #interim of the given size; #output holds
// the distinct (taxon, quadrant) pairs, as an aggregation to MTBQ would, and
// #taxa the named taxa, as the preparation leaves them.
struct Host {
    // Members are initialised in the order they are declared: connection refers into
    // connectionOwner, and sql asks connection for its dialect, so these three must stay in this
    // order.
    std::unique_ptr<db::SqliteConnection> connectionOwner = db::SqliteConnection::openInMemory();
    db::Connection& connection = *connectionOwner;
    const db::StatementCatalogue& sql = db::statementCatalogue(connection.dialect());
    platform::RecordingFeedback ui;
    platform::Registry registry;
    fs::path folder = fs::temp_directory_path() / "brindle-writers-bench";

    explicit Host(long rows) {
        // The folder name is the same for every run, so whatever an earlier run left is cleared
        // first.
        fs::remove_all(folder);
        fs::create_directories(folder);
        db::createRecordsTables(connection);
        db::createRecordsIndexes(connection);
        connection.execute(sql.interim.create);
        // The fixed seed repeats the same random sequence in each run, so times from separate runs
        // compare like with like.
        std::mt19937_64 random(7);
        const long taxa = 3000;
        {
            // One transaction spans all the inserts; otherwise SQLite would open and commit one
            // for every row.
            db::Transaction transaction(connection);
            for (long t = 1; t <= taxa; ++t) {
                const auto item = key("NBNSYS", t);
                // Every seventh taxon (7, 14, 21) carries "agg." and the rest a null, so both
                // cases occur in the data.
                connection.execute("INSERT INTO Taxon_Version VALUES (?, ?, ?)",
                                   {key("TV", t), key("TX", t), t % 7 == 0 ? db::Value("agg.") : db::Value()});
                connection.execute("INSERT INTO Taxon_List_Item VALUES (?, ?, 'LISTVERSION00001', ?)",
                                   {item, key("TV", t), item});
                // Genus numbers repeat every 400 taxa while species numbers don't: taxa 3 and 403
                // become "Genus3 species3" and "Genus3 species403". Every third taxon has a null
                // Common_Name.
                connection.execute(
                    "INSERT INTO Index_Taxon_Name (Taxon_List_Item_Key, Taxon_List_Version_Key, Actual_Name, "
                    "Common_Name, Authority) VALUES (?, 'LISTVERSION00001', ?, ?, ?)",
                    {item, "Genus" + std::to_string(t % 400) + " species" + std::to_string(t),
                     t % 3 == 0 ? db::Value() : db::Value("Gemeine Art " + std::to_string(t)), "(L.) Auct."});
            }
            std::uniform_real_distribution<double> lat(47.3, 55.0), lon(5.9, 15.0);
            std::uniform_int_distribution<long> taxon(1, taxa);
            std::uniform_int_distribution<int> digit(1, 4);
            for (long r = 1; r <= rows; ++r) {
                const double y = lat(random), x = lon(random);
                // A sheet is 0.1 degrees high and a sixth of a degree wide. Latitude 50.05 gives
                // 50 + 9 = row 59 and longitude 10.05 gives 25 + 1 = column 26, so the reference
                // begins with 5926. The bounds of lat and lon keep both numbers within two digits.
                // The three digits after them are drawn at random and don't follow from the point.
                const int row = static_cast<int>((55.1 - y) / 0.1) + 9;
                const int column = static_cast<int>((x - 35.0 / 6) * 6) + 1;
                char mtbq[48];
                std::snprintf(mtbq, sizeof mtbq, "%02d%02d%d%d%d", row, column, digit(random), digit(random),
                              digit(random));
                connection.execute(
                    "INSERT INTO [#interim] (Taxon_List_Item_Key, MTBQ, OUTPUTSYS, STATUS, RAST_UN, FE_U, FE_H, "
                    "USR, Lat, Long, SPATREF, SPATREFSYS, Taxon_Occurrence_Key, Sample_Key) "
                    "VALUES (?, ?, 'QQQ', '*', '', '', '', '', ?, ?, ?, 'QQQ', ?, ?)",
                    {key("NBNSYS", taxon(random)), mtbq, y, x, mtbq, key("OCC", r), key("SMP", r)});
            }
            connection.execute(
                "CREATE TEMP TABLE [#output] (tlikey CHAR(16), grid VARCHAR(8) COLLATE DATABASE_DEFAULT, "
                "outputsys VARCHAR(3) COLLATE DATABASE_DEFAULT, status VARCHAR(1) COLLATE DATABASE_DEFAULT, "
                "rast_un VARCHAR(1) COLLATE DATABASE_DEFAULT)");
            // Five characters keep the sheet and its first quadrant digit. Rows of one taxon at
            // 5926314 and 5926322 both shorten to 59263, and DISTINCT leaves one of them.
            connection.execute(
                "INSERT INTO [#output] SELECT DISTINCT Taxon_List_Item_Key, substr(MTBQ, 1, 5), 'QQQ', '*', '' "
                "FROM [#interim]");
            // The squares with their systems, as the aggregation scripts leave them.
            connection.execute(
                "CREATE TEMP TABLE [#gridsystems] (grid VARCHAR(8) COLLATE DATABASE_DEFAULT, "
                "outputsys VARCHAR(3) COLLATE DATABASE_DEFAULT, systems INTEGER)");
            // The count of systems can be the constant 1 because every row of #output was given
            // 'QQQ'.
            connection.execute(
                "INSERT INTO [#gridsystems] SELECT grid, MIN(outputsys), 1 FROM [#output] GROUP BY grid");
            connection.execute(sql.taxa.create);
            connection.execute(sql.taxa.fill);
            transaction.commit();
        }
    }
    ~Host() {
        std::error_code ec;
        // The error code overload keeps a failed removal from throwing out of the destructor,
        // which would end the program.
        fs::remove_all(folder, ec);
    }

    // The grid geometry's centres without the datum shift: the writers' work is
    // the same, and no geodetic library is needed.
    preparation::RunContext::GridCentreBuilder centres() {
        // The returned function holds this, so it must not outlive the Host. It works on the
        // Host's own connection, the one time() also puts into the run context, and so ignores its
        // argument.
        return [this](preparation::RunContext&) {
            connection.execute(sql.gridCentres.create);
            auto rows = connection.query(sql.gridCentres.select);
            // The squares are gathered first, so that inserting starts only after the query has
            // been read to its end.
            std::vector<db::Parameters> squares;
            for (; !rows.eof(); rows.next()) {
                const auto grid = rows.field(0).asText();
                const auto c = spatial::GridSquareCentre(grid, spatial::GridNotation::Quadrant);
                squares.push_back({grid, rows.field(1).asText(), std::to_string(c.X).substr(0, 16),
                                   std::to_string(c.Y).substr(0, 16)});
            }
            db::Transaction transaction(connection);
            for (const auto& square : squares) connection.execute(sql.gridCentres.insert, square);
            transaction.commit();
        };
    }
};

// The static is built at the first call and destroyed at normal exit, which also removes the
// folder. time() calls this before its loop, so generating the rows isn't part of a measured time.
Host& host() {
    static Host instance(rowCount());
    return instance;
}

void reportPeakMemory(benchmark::State& state) {
    rusage usage{};
    // Linux reports ru_maxrss in kilobytes, hence the division by 1024. It is the highest value
    // since the process started, so it includes the in-memory database and the benchmarks that ran
    // earlier.
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["rows"] = static_cast<double>(rowCount());
}

template <typename Run>
void time(benchmark::State& state, Run run) {
    auto& h = host();
    for (auto _ : state) {
        preparation::RunOptions options;
        options.outputFolder = (h.folder / "dbf/").string();
        platform::RecordingFeedback feedback;
        preparation::RunContext context({h.connection, preparation::ReportKind::TaxonOccurrenceKey, h.folder,
                                         h.registry},
                                        options, feedback);
        context.setGridCentreBuilder(h.centres());
        state.PauseTiming();
        // Removing old output happens while the clock is stopped, and each pass then creates its
        // files anew instead of overwriting. fs::remove just returns false for a file that doesn't
        // exist, as on the first pass.
        fs::remove_all(h.folder / "dbf");
        fs::create_directories(h.folder / "dbf");
        for (const char* name : {"out.csv", "out.shp", "out.shx", "out.dbf"}) fs::remove(h.folder / name);
        state.ResumeTiming();
        run(context, h);
    }
    reportPeakMemory(state);
}

void BM_WalkFinestQuery(benchmark::State& state) {
    time(state, [](preparation::RunContext& run, Host&) {
        auto rows = run.connection().query(run.sql().output.finest);
        long n = 0;
        // Counting the rows with a non-null first field makes the walk read something from each
        // row, and DoNotOptimize keeps the compiler from dropping the result.
        writers::forEachRow(run, rows, [&](const db::RowSet& row) { n += row.field(0).isNull() ? 0 : 1; });
        benchmark::DoNotOptimize(n);
    });
}
void BM_CsvFinest(benchmark::State& state) {
    time(state, [](preparation::RunContext& run, Host& h) { writers::ExportCsvFinest(run, h.folder / "out.csv"); });
}
void BM_CsvAggregated(benchmark::State& state) {
    time(state, [](preparation::RunContext& run, Host& h) {
        writers::ExportCsvAggregated(run, h.folder / "out.csv");
    });
}
void BM_DbfFinest(benchmark::State& state) {
    time(state, [](preparation::RunContext& run, Host& h) {
        writers::DbfConnection dbf(h.folder / "dbf");
        writers::CreateDbfData(run, dbf);
        writers::CreateDbfTaxa(run, dbf);
        // Closing inside the lambda puts its cost into the measured time.
        dbf.close();
    });
}
void BM_ShapeFinest(benchmark::State& state) {
    time(state, [](preparation::RunContext& run, Host& h) {
        shapefile::TSVOGISReadWrite writer(h.ui);
        writers::ExportShapeFinest(run, h.folder / "out.shp", writer);
    });
}
void BM_ShapeAggregated(benchmark::State& state) {
    time(state, [](preparation::RunContext& run, Host& h) {
        shapefile::TSVOGISReadWrite writer(h.ui);
        writers::ExportShapeAggregated(run, h.folder / "out.shp", writer);
    });
}

// Benchmarks run in the order registered here. As peak memory never falls, a later one shows at
// least the figure of those before it; choose a single one with --benchmark_filter to see its own
// peak.
BENCHMARK(BM_WalkFinestQuery)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CsvFinest)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DbfFinest)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ShapeFinest)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CsvAggregated)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ShapeAggregated)->Unit(benchmark::kMillisecond)->Iterations(1);

// Puts the text in quotes and doubles the quotes inside it, so a"b becomes "a""b" and commas or
// line breaks stay within their field.
std::string csvField(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The rows of the finest shape output as plain CSV, for ogr2ogr.
void writePointsCsv(const fs::path& file) {
    auto& h = host();
    std::ofstream out(file, std::ios::binary);
    out << "ID,TLI_KEY,TAXNAME,TAXNAME_D,AUTOR,MTBQ,QUTPUTSYS,STATUS,RAST_UN,FE_U,FE_H,USR,SAMPLE_KEY,X,Y\n";
    auto rows = h.connection.query(h.sql.output.finest);
    // These twelve query fields must stay in the order of the heading above and of the types in
    // the .csvt below.
    const int columns[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15};
    for (; !rows.eof(); rows.next()) {
        out << rows.position();
        const std::string name = rows.field(1).asText();
        for (const int c : columns) {
            std::string value = rows.field(c).asText();
            // A second name equal to the first is written as empty. The comparison comes before
            // toAnsi, while both texts are still in the same encoding.
            if (c == 2 && value == name) value.clear();
            out << ',' << csvField(platform::toAnsi(value));
        }
        char point[64];
        // Field 12 is X and field 11 is Y, the reverse of the query's order. Seventeen significant
        // digits let a double read back exactly, and two such numbers with their separators fit in
        // 64 bytes.
        std::snprintf(point, sizeof point, ",%.17g,%.17g\n", rows.field(12).asFloat(), rows.field(11).asFloat());
        out << point;
    }
    std::ofstream types(fs::path(file).replace_extension(".csvt"));
    types << "Integer(15),String(16),String(200),String(200),String(100),String(8),String(4),String(1),"
             "String(4),String(1),String(1),String(4),String(16),Real,Real\n";
}

}  // namespace

int main(int argc, char** argv) {
    // Only this exact form with one file name is taken here. Any other use of --points-csv reaches
    // the benchmark library, is reported as unrecognised and ends with exit code 1.
    if (argc == 3 && std::string(argv[1]) == "--points-csv") {
        writePointsCsv(argv[2]);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
