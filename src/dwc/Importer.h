// brindle import: the occurrences of a Darwin Core Archive or a GBIF simple
// CSV written into the host tables of a new records database, one sample,
// occurrence and preferred determination per row, one taxon per distinct
// name. A row that cannot be imported is left out with its reason.
#pragma once

#include "platform/Error.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace brindle::db { class Connection; }
namespace brindle::platform { class Feedback; }
namespace brindle::spatial { class GeodeticCalls; }

namespace brindle::dwc {

class OccurrenceArchive;
class Record;

// Why a row is not imported, in the order the summary lists them.
enum class LeftOutCause {
    Absent = 1,
    NoName,
    NoPlace,
    UnreadableCoordinates,
    OutsideRange,
    UnknownDatum,
    NotTransformable,
    UnreadableGridReference,
    OutsideGridSeries,
    UnreadableProjectedCoordinates,
    UnreadableDate,
};

// The cause in words (translated).
std::string leftOutReason(LeftOutCause cause);

struct ImportSummary {
    long rows = 0;
    long imported = 0;
    long taxa = 0;
    std::map<LeftOutCause, long> leftOut;
    // Imported rows whose establishmentMeans or degreeOfEstablishment the
    // status table has no letter for, and the first of those values.
    long withoutStatusLetter = 0;
    std::vector<std::string> valuesWithoutLetter;

    // As an export's summary: a first line, then a line per cause.
    std::string text() const;
};

// The import stopped by Cancel (Ctrl-C); nothing of it stays.
class ImportCancelled : public platform::Error {
public:
    ImportCancelled();
};

// Called for each row left out.
using LeftOutSink = std::function<void(const Record& record, LeftOutCause cause)>;

// Reads every record of archive into the host tables of connection, which
// must exist and be empty; the caller holds the transaction. Shows progress
// and looks at Cancel through feedback. Throws ImportCancelled, or
// platform::Error naming the file and line of the input.
ImportSummary importRecords(OccurrenceArchive& archive, db::Connection& connection, spatial::GeodeticCalls& library,
                            platform::Feedback& feedback, const LeftOutSink& leftOut = {});

struct ImportTarget {
    std::string out;                 // an SQLite file (must not exist) or a PostgreSQL URI
    std::filesystem::path excluded;  // the list of rows left out; empty: none
};

// Reads the archive or CSV at from into the new records database target.out:
// an SQLite file is built as "<file>.part" and renamed when complete, a
// server database (which must not hold the host tables) gets them in one
// transaction, so a failed or cancelled import leaves no database behind.
// The list of rows left out is written the same way.
ImportSummary importArchive(const std::filesystem::path& from, const ImportTarget& target,
                            spatial::GeodeticCalls& library, platform::Feedback& feedback);

}  // namespace brindle::dwc
