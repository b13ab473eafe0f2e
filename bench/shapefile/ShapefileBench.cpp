// Writing a shapefile of 300,000 and 1,000,000 points with the 13 attribute fields
// of the finest shape output, against a plain sequential write of the same bytes.
//
//   build-*/bin/shapefile_bench [--points=N[,N...]] [--folder=DIR] [benchmark options]
//
// Reported per run: wall time, bytes, peak resident memory and its ratio to the
// .dbf size. The files land in DIR (default: the system's temporary folder) and
// are removed afterwards.
#include "platform/RecordingFeedback.h"
#include "shapefile/GISReadWrite.h"
#include "tests/shapefile/OutputFields.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace brindle::shapefile;

// Compares the shapefile writer with a plain stream that writes the same number of bytes. FillList
// builds the points in memory with the clock stopped, so that only ExportToFile is timed, and
// OutputBytes supplies both the length of the plain write and the byte rates of the two
// benchmarks. The sizes and the folder come from the command line, so main registers the
// benchmarks itself before it hands the remaining arguments to the library.
constexpr std::size_t kDbfRecordLength = 571;
// A dBase header takes 32 bytes, 32 more for each of the 13 fields and a closing byte: 32 + 416 +
// 1 = 449. Both lengths follow from the field list and must change with it.
constexpr std::size_t kDbfHeaderLength = 449;

struct Taxon {
    const char* name;
    const char* german;
    const char* author;
};
// The entries include characters outside ASCII and one empty German name, so the text fields vary
// in more than length.
constexpr Taxon kTaxa[] = {
    {"Bellis perennis", "Gänseblümchen", "L."},
    {"Quercus robur", "Stiel-Eiche", "L."},
    {"Taraxacum sect. Ruderalia", "Wiesen-Löwenzahn", "Kirschner, H. Øllg. & Štěpánek"},
    {"Anemone nemorosa", "Busch-Windröschen", "L."},
    {"Carex acutiformis", "Sumpf-Segge", "Ehrh."},
    {"Lamium galeobdolon subsp. montanum", "Berg-Goldnessel", "(Pers.) Hayek"},
    {"Fagus sylvatica", "Rotbuche", "L."},
    {"Poa nemoralis", "", "L."},
};

// This is the highest value since the process started and never falls, so it covers building the
// list as well as writing it.
long PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024L;
}

void FillList(TSVOShapeList& list, long points) {
    // The fields are defined before the first shape, as each shape below looks them up by name. A
    // name used below must therefore be in kOutputFields.
    brindle::shapefile::test::DefineFields(list.Fields(), brindle::shapefile::test::kOutputFields);
    std::mt19937 random(42);
    std::uniform_real_distribution<double> lon(5.9, 15.0), lat(47.3, 55.0);
    char key[32], sample[32], mtbq[16];
    for (long i = 0; i < points; ++i) {
        const Taxon& taxon = kTaxa[random() % std::size(kTaxa)];
        auto& shape = TSVOPointShape::Create(list);
        shape.SetPoint(lon(random), lat(random));
        // The keys repeat after 5000 points, while the sample keys stay distinct. Both come to 16
        // characters: 6 + 10 here and 8 + 8 below.
        std::snprintf(key, sizeof key, "NBNSYS%010ld", 1000 + i % 5000);
        std::snprintf(sample, sizeof sample, "BRINDLE0%08ld", i);
        // Four digits from 1000 to 8999 and a quadrant from 1 to 4, drawn independently of the
        // point's coordinates.
        std::snprintf(mtbq, sizeof mtbq, "%04ld%ld", 1000 + random() % 8000, 1 + random() % 4);
        shape.FieldByName("ID")->SetAsInteger(static_cast<std::int32_t>(i + 1));
        shape.FieldByName("TLI_KEY")->SetValue(key);
        shape.FieldByName("TAXNAME")->SetValue(taxon.name);
        shape.FieldByName("TAXNAME_D")->SetValue(taxon.german);
        shape.FieldByName("AUTOR")->SetValue(taxon.author);
        shape.FieldByName("MTBQ")->SetValue(mtbq);
        shape.FieldByName("QUTPUTSYS")->SetValue("QQQ");
        shape.FieldByName("STATUS")->SetValue("1");
        shape.FieldByName("RAST_UN")->SetValue("0");
        shape.FieldByName("FE_U")->SetValue("");
        shape.FieldByName("FE_H")->SetValue("1");
        shape.FieldByName("USR")->SetValue("4");
        shape.FieldByName("SAMPLE_KEY")->SetValue(sample);
    }
}

void RemoveOutput(const fs::path& base) {
    for (const char* extension : {".shp", ".shx", ".dbf"}) {
        std::error_code ec;
        fs::remove(fs::path(base).replace_extension(extension), ec);
    }
}

// Bytes of the three files for n points.
std::uint64_t OutputBytes(long n) {
    const auto points = static_cast<std::uint64_t>(n);
    // The .shp holds 28 bytes per point (an 8-byte record header and 20 of content), the .shx 8,
    // and the .dbf ends with one closing byte. For 300,000 points that is 8,400,100 + 2,400,100 +
    // 171,300,450 = 182,100,650 bytes.
    return (100 + 28 * points) + (100 + 8 * points) + (kDbfHeaderLength + kDbfRecordLength * points + 1);
}

// Each benchmark takes the number of points as its argument and the folder it writes in.
void BM_WriteShapefile(benchmark::State& state, const fs::path& folder) {
    const long points = state.range(0);
    const fs::path base = folder / "brindle-bench.shp";
    for (auto _ : state) {
        state.PauseTiming();
        RemoveOutput(base);
        brindle::platform::RecordingFeedback ui;
        auto list = std::make_unique<TSVOShapeList>(&ui);
        // The benchmark's clock is stopped here, so building the list is timed separately and
        // reported as build_s.
        const auto buildStart = std::chrono::steady_clock::now();
        FillList(*list, points);
        state.counters["build_s"] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - buildStart).count();
        TSVOGISReadWrite writer(ui);
        writer.FileType = sftArcView;
        // The writer gets a plain pointer and the list stays owned here, so it must live until
        // ExportToFile returns.
        writer.SetShapeList(list.get());
        writer.ExportFileName = base.string();
        state.ResumeTiming();

        if (writer.ExportToFile() != WriteStatus::Written) state.SkipWithError("write failed");

        state.PauseTiming();
        const auto dbfBytes = fs::file_size(fs::path(base).replace_extension(".dbf"));
        state.counters["dbf_MB"] = static_cast<double>(dbfBytes) / 1e6;
        state.counters["peak_rss_MB"] = static_cast<double>(PeakResidentBytes()) / 1e6;
        state.counters["peak_rss_per_dbf"] = static_cast<double>(PeakResidentBytes()) / static_cast<double>(dbfBytes);
        // Freeing the points and deleting the files happen with the clock stopped, and only after
        // the file size has been read.
        list.reset();
        RemoveOutput(base);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(OutputBytes(points) * state.iterations()));
}

// The same number of bytes through a buffered stream: what the disk cache takes at best.
void BM_SequentialWriteSameBytes(benchmark::State& state, const fs::path& folder) {
    const fs::path file = folder / "brindle-bench-sequential.bin";
    const std::uint64_t total = OutputBytes(state.range(0));
    std::string block(1 << 16, 'x');
    for (auto _ : state) {
        FILE* out = std::fopen(file.c_str(), "wb");
        if (!out) {
            state.SkipWithError("cannot create the file");
            break;
        }
        for (std::uint64_t left = total; left > 0;) {
            // The last block is cut to what is left: 182,100,650 bytes make 2778 full blocks of
            // 65,536 and one of 41,642.
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
            std::fwrite(block.data(), 1, n, out);
            left -= n;
        }
        // Closing inside the loop counts the flush of the stream's buffer in the time.
        std::fclose(out);
    }
    fs::remove(file);
    state.SetBytesProcessed(static_cast<std::int64_t>(total * state.iterations()));
}

}  // namespace

int main(int argc, char** argv) {
    // Our own options first; the rest goes to Google Benchmark.
    std::vector<long> sizes{300000, 1000000};
    fs::path folder = fs::temp_directory_path();
    // The library expects the program's name as the first argument, so it goes in ahead of the
    // options passed on.
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--points=")) {
            sizes.clear();
            // Position 9 is just past "--points=". For --points=5,70 the first pass reads 5 and
            // moves to 11; the second finds no comma, takes the end at 13, reads 70 and moves to
            // 14, which ends the loop. An empty piece makes std::stol throw.
            for (std::size_t at = 9; at <= arg.size();) {
                const std::size_t comma = std::min(arg.find(',', at), arg.size());
                sizes.push_back(std::stol(arg.substr(at, comma - at)));
                at = comma + 1;
            }
        } else if (arg.starts_with("--folder=")) {
            folder = arg.substr(9);
        } else {
            rest.push_back(argv[i]);
        }
    }
    // Each size runs its plain write just before its shapefile, so the two lines stand together.
    // List sizes in ascending order, since the peak memory of a large run would also show in a
    // smaller one after it.
    for (const long points : sizes) {
        benchmark::RegisterBenchmark("BM_SequentialWriteSameBytes", BM_SequentialWriteSameBytes, folder)
            ->Arg(points)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
        benchmark::RegisterBenchmark("BM_WriteShapefile", BM_WriteShapefile, folder)
            ->Arg(points)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
