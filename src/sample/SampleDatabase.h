// The sample records database: a deterministic records database that looks
// like a German plant atlas project, for the README's main command, for tests
// of every layer and for benchmarks.
#pragma once

#include <cstdint>
#include <filesystem>

namespace brindle::db { class Connection; }

namespace brindle::sample {

struct SampleOptions {
    long occurrences = 10000;
    std::uint64_t seed = 1;
};

// What was written.
struct SampleSummary {
    long taxonNames = 0;
    long samples = 0;
    long occurrences = 0;
    long determinations = 0;
    long occurrenceData = 0;
    long sampleData = 0;
};

// Writes a new database file; refuses a file that exists. The file appears
// only when it is complete. Throws DatabaseError or std::runtime_error.
SampleSummary writeSampleDatabase(const std::filesystem::path& file, const SampleOptions& options);

// Creates the schema on an empty connection (an in-memory one, say) and fills
// it in one transaction. The same options give the same rows.
SampleSummary fillSampleDatabase(db::Connection& connection, const SampleOptions& options);

}  // namespace brindle::sample
