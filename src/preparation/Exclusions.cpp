// The record of what a run leaves out; see Exclusions.h.
#include "preparation/Exclusions.h"

#include "db/Connection.h"
#include "db/Statements.h"
#include "platform/I18n.h"
#include "preparation/RunContext.h"
#include "preparation/RunParts.h"
#include "platform/Error.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>

namespace brindle::preparation {
namespace {

// Both texts are stored untranslated; exclusionStep and exclusionReason translate them when asked.
struct CauseWords {
    ExclusionCause cause;
    const char* step;  // the caption of the step (a message id)
    const char* reason;
};

// Rows are found by their cause, not by their position. A new cause needs a row here and a larger
// array size, or wordsOf throws as soon as a summary names it.
constexpr std::array<CauseWords, 13> kCauses{{
    {ExclusionCause::NotInRecords, N_("Reading the report"), N_("not in the records database")},
    {ExclusionCause::NoPreferredDetermination, N_("Reading the report"), N_("no preferred determination")},
    {ExclusionCause::NoCoordinates, N_("Reading the report"), N_("its sample has no latitude and longitude")},
    {ExclusionCause::InvalidReference, N_("Reading the report"), N_("invalid grid reference")},
    {ExclusionCause::DifferingRows, N_("Reading the report"),
     N_("differing rows of its key in the records database (more than one preferred determination, occurrence "
        "or sample)")},
    {ExclusionCause::NonGermanDiscarded, N_("Discarding non-German grid data"),
     N_("a reference in a non-German grid, which the settings discard")},
    {ExclusionCause::OutsideConvertibleRange, N_("Converting non-German grid data"),
     N_("outside the range of the selected output grid system")},
    {ExclusionCause::FinerQyxDiscarded, N_("Processing German grid data"),
     N_("a QYX reference finer than a quadrant, which the settings discard")},
    {ExclusionCause::FinerQqqDiscarded, N_("Processing German grid data"),
     N_("a QQQ reference finer than a quadrant, which the settings discard")},
    {ExclusionCause::OutsideGrid, N_("Removing out of range data"), N_("not on a sheet of the MTB grid")},
    {ExclusionCause::OutsideRegion, N_("Removing out of range data"), N_("outside the chosen region")},
    {ExclusionCause::LargerSquareGaveWay, N_("Aggregating data"),
     N_("its square gave way to smaller squares of its taxon inside it")},
    {ExclusionCause::TaxonWithoutName, N_("Writing the files"), N_("its taxon has no name in the taxon index")},
}};

const CauseWords& wordsOf(ExclusionCause cause) {
    const auto found = std::find_if(kCauses.begin(), kCauses.end(),
                                    [cause](const CauseWords& words) { return words.cause == cause; });
    if (found == kCauses.end())
        throw std::logic_error("No words for exclusion cause " + std::to_string(static_cast<int>(cause)));
    return *found;
}

db::Value causeValue(ExclusionCause cause) { return db::Value(static_cast<int>(cause)); }

// Writes the cause into the statement as a number, NonGermanDiscarded as 6, instead of binding it.
// The parameters thus belong to the condition alone, and the same list serves both the recording
// and the removing statement. Only the first placeholder is replaced; a text without one comes
// back unchanged.
std::string withCause(std::string_view statement, ExclusionCause cause) {
    std::string text(statement);
    const std::string_view placeholder = "#cause#";
    const auto at = text.find(placeholder);
    if (at != std::string::npos) text.replace(at, placeholder.size(), std::to_string(static_cast<int>(cause)));
    return text;
}

}  // namespace

std::string exclusionStep(ExclusionCause cause) { return platform::tr(wordsOf(cause).step); }
std::string exclusionReason(ExclusionCause cause) { return platform::tr(wordsOf(cause).reason); }

// Counts entries, not distinct keys: a key listed twice counts twice and lowers written() by two.
ExclusionReport::ExclusionReport(long reported, const std::vector<ExcludedOccurrence>& excluded) {
    std::map<ExclusionCause, long> byCause;
    for (const auto& occurrence : excluded) ++byCause[occurrence.cause];
    *this = ofCounts(reported, byCause);
}

// The map is sorted by the number of the cause, which gives counts() its order. With 100 reported,
// 3 for NoCoordinates and 12 for OutsideRegion, the total left out is 15 and written() is 85.
ExclusionReport ExclusionReport::ofCounts(long reported, const std::map<ExclusionCause, long>& byCause) {
    ExclusionReport report;
    report.reported_ = reported;
    for (const auto& [cause, count] : byCause) {
        report.counts_.push_back({cause, count});
        report.excludedTotal_ += count;
    }
    return report;
}

std::string ExclusionReport::summaryText(std::optional<long> squares) const {
    std::string text =
        squares ? platform::formatText(
                      platform::tr(N_("%s occurrences in the report, %s written as %s squares, %s left out")),
                      {std::to_string(reported_), std::to_string(written()), std::to_string(*squares),
                       std::to_string(excludedTotal_)})
                : platform::formatText(
                      platform::tr(N_("%s occurrences in the report, %s written to the files, %s left out")),
                      {std::to_string(reported_), std::to_string(written()), std::to_string(excludedTotal_)});
    // Finds the longest number first, so that the counts line up on the right: beside a count of
    // 120 the width is 3, and a count of 7 gets two more spaces in front. With no causes the text
    // stays a single line.
    const auto byCause = counts();
    std::size_t width = 0;
    for (const auto& entry : byCause) width = std::max(width, std::to_string(entry.count).size());
    for (const auto& [cause, count] : byCause) {
        const std::string number = std::to_string(count);
        text += "\n  " + std::string(width - number.size(), ' ') + number + "  " + exclusionReason(cause) + " (" +
                exclusionStep(cause) + ")";
    }
    return text;
}

namespace {

// The last row of #excluded, 0 for none.
std::int64_t exclusionEnd(RunContext& run) {
    return run.connection().query(run.sql().exclusions.end).field(0).asInteger();
}

// A part keeps where each step's rows of #excluded end, for the whole run to
// read them step by step, the parts in order within each step.
void markExclusionEnd(RunContext& run, std::int64_t end) {
    if (run.environment().part) run.exclusionEnds().push_back(static_cast<long>(end));
}
void markExclusionEnd(RunContext& run) {
    // Asks for the last row only in a part, which spares any other run the query.
    if (run.environment().part) markExclusionEnd(run, exclusionEnd(run));
}

// Deletes from #interim the rows recorded after row before of #excluded, up
// to row after; by their place where the dialect can, else by removal (the
// record's condition). A step that recorded nothing reads no row again.
void removeRecorded(RunContext& run, std::int64_t before, std::int64_t after, const std::string& removal,
                    const std::vector<db::Value>& params) {
    if (after == before) return;
    const auto& sql = run.sql().exclusions;
    // Binding before is enough: both callers come here straight after recording, so every later
    // row of #excluded belongs to this step.
    if (!sql.removeRecorded.empty())
        run.connection().execute(sql.removeRecorded, {db::Value(before)});
    else
        run.connection().execute(removal, params);
}

// The record of a run of parts: step by step, in each step the parts' rows in the parts' order.
void readPartExclusions(RunContext& run, const LeftOutSink& eachLeftOut, std::map<ExclusionCause, long>& byCause) {
    const auto& sql = run.sql();
    auto& parts = run.recordParts();
    // Needs at least one part, since the first one sets the number of steps the others are held
    // to.
    const std::size_t steps = parts.front()->run().exclusionEnds().size();
    // Steps are matched by their position in exclusionEnds alone, so a part with a mark too few or
    // too many would have its rows read under the wrong step. This is why a step adds its mark
    // even when it recorded nothing.
    for (const auto& part : parts) {
        if (part->run().exclusionEnds().size() != steps)
            throw platform::Error("The parts of the run left their occurrences out in different steps.");
    }
    // Without a sink the order does not matter, so each part's database does the counting and the
    // sums are added up here.
    if (!eachLeftOut) {
        for (const auto& part : parts) {
            for (auto rows = part->connection().query(sql.exclusions.countByCause); !rows.eof(); rows.next())
                byCause[static_cast<ExclusionCause>(rows.field(0).asInteger())] +=
                    static_cast<long>(rows.field(1).asInteger());
        }
        if (run.unwrittenGathered()) {
            for (auto rows = run.connection().query(sql.parts.countUnwrittenByCause); !rows.eof(); rows.next())
                byCause[static_cast<ExclusionCause>(rows.field(0).asInteger())] +=
                    static_cast<long>(rows.field(1).asInteger());
        }
        return;
    }
    // Steps form the outer loop, so the list runs through all parts for one step before the next
    // begins. If two parts have the ends {3, 5} and {2, 6}, step 0 reads up to row 3 of the first
    // and row 2 of the second; step 1 then reads rows 4 to 5 and 3 to 6.
    for (std::size_t step = 0; step < steps; ++step) {
        for (const auto& part : parts) {
            const auto& ends = part->run().exclusionEnds();
            const long after = step == 0 ? 0 : ends[step - 1];
            auto rows = part->connection().query(sql.parts.excludedBetween,
                                                 {db::Value(static_cast<std::int64_t>(after)),
                                                  db::Value(static_cast<std::int64_t>(ends[step]))});
            for (; !rows.eof(); rows.next()) {
                const auto cause =
                    static_cast<ExclusionCause>(rows.field(db::at(db::ExcludedColumn::Cause)).asInteger());
                ++byCause[cause];
                eachLeftOut(rows.field(db::at(db::ExcludedColumn::Occurrence)).asText(), cause);
            }
        }
    }
    // Gathered unwritten occurrences lie on the whole run's own connection and come last, after
    // every step of the parts.
    if (!run.unwrittenGathered()) return;
    for (auto rows = run.connection().query(sql.parts.selectUnwritten); !rows.eof(); rows.next()) {
        const auto cause = static_cast<ExclusionCause>(rows.field(db::at(db::ExcludedColumn::Cause)).asInteger());
        ++byCause[cause];
        eachLeftOut(rows.field(db::at(db::ExcludedColumn::Occurrence)).asText(), cause);
    }
}

}  // namespace

// Has to run before the first removal step, since those steps read the end of this table and
// append to it.
void StartExclusionLog(RunContext& run) {
    const auto& sql = run.sql().exclusions;
    run.connection().execute(sql.drop);
    run.connection().execute(sql.create);
}

// The condition is put into both statements with the same parameters, so the fallback removal
// selects by the same test as the record. It must therefore hold for the same rows when evaluated
// a second time.
void RemoveFromInterim(RunContext& run, ExclusionCause cause, std::string_view condition,
                       const std::vector<db::Value>& params) {
    const auto& sql = run.sql().exclusions;
    // Taken before the recording, as the difference between the two ends is what shows whether the
    // step left anything out.
    const std::int64_t before = exclusionEnd(run);
    run.connection().execute(withCause(sql.recordBegin, cause) + std::string(condition), params);
    const std::int64_t after = exclusionEnd(run);
    removeRecorded(run, before, after, std::string(sql.removeBegin) + std::string(condition), params);
    markExclusionEnd(run, after);
}

// The order is part of the contract: the values are bound by position, NotInRecords as ?12 through
// InvalidReference as ?15. Swapping two would record occurrences under the wrong cause without an
// error.
std::vector<db::Value> reportLeftOutCauses() {
    return {causeValue(ExclusionCause::NotInRecords), causeValue(ExclusionCause::NoPreferredDetermination),
            causeValue(ExclusionCause::NoCoordinates), causeValue(ExclusionCause::InvalidReference)};
}

// One statement records several causes at once here, because the fill of #interim has already
// given each such row its cause. RemoveFromInterim, by contrast, gives a single cause to
// everything it removes.
void RemoveReportLeftOut(RunContext& run) {
    const auto& sql = run.sql().exclusions;
    const std::int64_t before = exclusionEnd(run);
    run.connection().execute(sql.recordReportLeftOut, {causeValue(ExclusionCause::InvalidReference)});
    const std::int64_t after = exclusionEnd(run);
    // The invalid references come after the others: a step of their own for the parts.
    if (run.environment().part) {
        // A part therefore gets two marks from this call. With 4 rows of the other causes and 2
        // invalid references after an empty log, the marks are 4 and 6, and the whole run lists
        // the other causes of all parts before any invalid reference.
        markExclusionEnd(run, run.connection()
                                  .query(run.sql().parts.excludedEndBeforeCause,
                                         {db::Value(before), causeValue(ExclusionCause::InvalidReference)})
                                  .field(0)
                                  .asInteger());
    }
    markExclusionEnd(run, after);
    removeRecorded(run, before, after, std::string(sql.removeReportLeftOut), {});
}

// Only records; #interim keeps its rows. Each path that succeeds ends with exactly one mark, so
// parts run with the same options stay in step.
void RecordUnwritten(RunContext& run) {
    const RunOptions& options = run.options();
    const auto& sql = run.sql().exclusions;
    auto& connection = run.connection();
    // DATA.DBF holds its rows whether TAXA.DBF names their taxa or not: in
    // finest mode every row of #interim, aggregated every square of #output.
    const bool dbase = options.format == OutputFormat::Dbf;
    if (!options.aggregated()) {
        if (!dbase) connection.execute(sql.recordUnwrittenFinest, {causeValue(ExclusionCause::TaxonWithoutName), 0});
        // Reached for the DBF format too, where nothing was recorded: the mark then repeats the
        // previous end and stands for an empty step.
        markExclusionEnd(run);
        return;
    }
    const std::vector<db::Value> params{causeValue(ExclusionCause::TaxonWithoutName),
                                        causeValue(ExclusionCause::LargerSquareGaveWay),
                                        4 + options.gridSystem().precision, dbase ? 1 : 0};
    // An empty indexOutput means there is no index to build, so the statement runs directly.
    // Otherwise the index exists only while this one statement runs.
    if (sql.indexOutput.empty()) {
        connection.execute(sql.recordUnwrittenAggregated, params);
        markExclusionEnd(run);
        return;
    }
    connection.execute(sql.indexOutput);
    try {
        connection.execute(sql.recordUnwrittenAggregated, params);
    } catch (...) {
        // The drop has a try of its own, because an exception from it would otherwise replace the
        // one being handled. Once the inner handler is done, the bare throw passes on the original
        // error.
        try {
            connection.execute(sql.dropOutputIndex);
        } catch (...) {
            // The first error is the one to report.
        }
        throw;
    }
    // On success a failing drop is not swallowed: it reaches the caller, and no mark is added.
    connection.execute(sql.dropOutputIndex);
    markExclusionEnd(run);
}

// Reading uses up the record, so call it once, after the last step. If eachLeftOut throws, the
// drop at the end is skipped and the table stays until the next StartExclusionLog on that
// connection.
ExclusionReport ReadExclusionLog(RunContext& run, const LeftOutSink& eachLeftOut) {
    auto& connection = run.connection();
    const auto& sql = run.sql();
    std::map<ExclusionCause, long> byCause;
    // In a run of parts the rows lie on the parts' connections, so they are read there. Only the
    // gathered unwritten rows are on this connection, and they are dropped once read.
    if (!run.parts().empty()) {
        readPartExclusions(run, eachLeftOut, byCause);
        if (run.unwrittenGathered()) connection.execute(sql.parts.dropUnwritten);
        return ExclusionReport::ofCounts(run.reportedOccurrences(), byCause);
    }
    // Counts while listing, so one pass over the log gives both the list and the totals. The
    // result set goes out of scope with this block, before the table under it is dropped.
    if (eachLeftOut) {
        auto rows = connection.query(sql.exclusions.select);
        for (; !rows.eof(); rows.next()) {
            const auto cause = static_cast<ExclusionCause>(rows.field(db::at(db::ExcludedColumn::Cause)).asInteger());
            ++byCause[cause];
            eachLeftOut(rows.field(db::at(db::ExcludedColumn::Occurrence)).asText(), cause);
        }
    } else {
        for (auto rows = connection.query(sql.exclusions.countByCause); !rows.eof(); rows.next())
            byCause[static_cast<ExclusionCause>(rows.field(0).asInteger())] += static_cast<long>(rows.field(1).asInteger());
    }
    connection.execute(sql.exclusions.drop);
    return ExclusionReport::ofCounts(run.reportedOccurrences(), byCause);
}

}  // namespace brindle::preparation
