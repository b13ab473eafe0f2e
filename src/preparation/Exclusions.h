// The record of what a run leaves out. Every step that removes occurrences
// from #interim first writes their keys and its cause into #excluded on the
// run's connection, and the occurrences of the report that never reach
// #interim, or that no file will show, are recorded the same way; at the end
// the run reads the record back as an ExclusionReport: how many occurrences the
// report had, how many went into the files, and why each other one did not.
#pragma once

#include "db/Value.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle::preparation {

class RunContext;

// Why an occurrence is not in the files, in the order of the steps. The
// numbers are stored in #excluded, for the length of a run only.
enum class ExclusionCause {
    NotInRecords = 1,
    NoPreferredDetermination,
    NoCoordinates,
    InvalidReference,
    DifferingRows,
    NonGermanDiscarded,
    OutsideConvertibleRange,
    FinerQyxDiscarded,
    FinerQqqDiscarded,
    OutsideGrid,
    OutsideRegion,
    LargerSquareGaveWay,
    TaxonWithoutName,
};

// The step that leaves an occurrence out for this cause, and the cause, in words (translated).
std::string exclusionStep(ExclusionCause cause);
std::string exclusionReason(ExclusionCause cause);

struct ExcludedOccurrence {
    std::string occurrenceKey;
    ExclusionCause cause;
};

struct ExclusionCount {
    ExclusionCause cause;
    long count;
};

// How many occurrences a run left out, by cause; the occurrences themselves go
// to the list (--excluded) as the log is read, never all at once into memory.
class ExclusionReport {
public:
    ExclusionReport() = default;
    // The occurrences counted by their causes.
    ExclusionReport(long reported, const std::vector<ExcludedOccurrence>& excluded);
    // How many occurrences each cause left out.
    static ExclusionReport ofCounts(long reported, const std::map<ExclusionCause, long>& byCause);

    long reported() const { return reported_; }
    long written() const { return reported_ - excludedTotal_; }
    // Each cause that left something out, in the order of the causes.
    const std::vector<ExclusionCount>& counts() const { return counts_; }
    // The summary a user reads after a run, one cause per line after the
    // first; an aggregated run names the squares its occurrences became.
    std::string summaryText(std::optional<long> squares = std::nullopt) const;

private:
    long reported_ = 0;
    long excludedTotal_ = 0;
    std::vector<ExclusionCount> counts_;
};

// Called for each occurrence left out, in the order of the log.
using LeftOutSink = std::function<void(const std::string& occurrenceKey, ExclusionCause cause)>;

// Creates an empty #excluded on the run's connection, replacing one an earlier run left.
void StartExclusionLog(RunContext& run);

// Records and then deletes the rows of #interim that meet condition (an SQL
// condition on #interim's columns, from the statement catalogue, with its
// parameters).
void RemoveFromInterim(RunContext& run, ExclusionCause cause, std::string_view condition,
                       const std::vector<db::Value>& params = {});

// The causes the fill of #interim gives the occurrences of the report it
// cannot take (not in the records, without a preferred determination, on a
// sample without coordinates, with a German reference that names no square:
// a quadrant other than 1 to 4, a minute row other than 1 to 3 (A to C) or
// column other than 1 to 5, a character where a digit belongs, more than
// seven characters), as its parameters ?12 to ?15.
std::vector<db::Value> reportLeftOutCauses();
// Records and removes those rows; call right after #interim is filled.
void RemoveReportLeftOut(RunContext& run);

// Records the occurrences of the prepared #interim that no file will show:
// their taxon has no name, or (aggregated) their square gave way to smaller
// ones. Call when the preparation is complete.
void RecordUnwritten(RunContext& run);

// Reads the record back, each occurrence into eachLeftOut when there is one,
// else only the counts, and drops #excluded.
ExclusionReport ReadExclusionLog(RunContext& run, const LeftOutSink& eachLeftOut = {});

}  // namespace brindle::preparation
