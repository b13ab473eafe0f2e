// The sample records database: a deterministic records database that looks
// like a German plant atlas project, for the README's main command, for tests
// of every layer and for benchmarks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace brindle::db { class Connection; }
namespace brindle::spatial { class GeodeticCalls; }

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

// Grid-referenced samples are drawn on the MTB graticule (DHDN), so that their
// references are exact; library turns each such point into the WGS 84 latitude
// and longitude a host keeps. Places given in a German grid, as latitude and
// longitude or in UTM lie inside Germany's border as the maps draw it, and so
// does the centre of each grid reference's square. The library is used only
// during the call.

// Writes a new database file; refuses an empty name, a file that exists and a
// folder that does not (platform::Error).
// The file is built as "<file>.part" and renamed when it is complete; a failed
// run removes its .part, and a killed one leaves it for the next run of the
// same file to remove. Throws DatabaseError or std::runtime_error (also when
// the library cannot transform a point; spatial::GeodeticDataMissing when PROJ
// lacks the BeTA2007 grid).
SampleSummary writeSampleDatabase(const std::filesystem::path& file, const SampleOptions& options,
                                  spatial::GeodeticCalls& library);

// Writes the same rows as writeSampleDatabase into the database of a
// PostgreSQL server named by a libpq URI, which must not hold any of the host
// tables yet. The tables appear at once, complete with their indexes and
// statistics, or not at all. Throws DatabaseError or std::runtime_error.
SampleSummary writeSampleToServer(std::string_view uri, const SampleOptions& options,
                                  spatial::GeodeticCalls& library);

// Creates the schema on an empty connection (an in-memory one, say) and fills
// it in one transaction. The same options (and library) give the same rows.
SampleSummary fillSampleDatabase(db::Connection& connection, const SampleOptions& options,
                                 spatial::GeodeticCalls& library);

}  // namespace brindle::sample
