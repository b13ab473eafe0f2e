// The preparation driver; see InterimTable.h.
#include "preparation/InterimTable.h"

#include "db/Connection.h"
#include "db/RecordsReport.h"
#include "db/RecordsWriter.h"
#include "db/Statements.h"
#include "platform/I18n.h"
#include "preparation/Exclusions.h"
#include "preparation/GermanGrids.h"
#include "preparation/ProcessingScripts.h"
#include "preparation/RunContext.h"
#include "preparation/RunParts.h"
#include "preparation/Synonyms.h"

namespace brindle::preparation {

namespace {

// The measurements the fill reads, where the dialect gathers them first.
void gatherMeasurements(RunContext& run, const db::Parameters& occurrenceKinds, const db::Parameters& sampleKind) {
    const auto& sql = run.sql().measurements;
    if (sql.createOccurrenceData.empty()) return;
    auto& connection = run.connection();
    connection.execute(sql.dropOccurrenceData);
    connection.execute(sql.createOccurrenceData);
    // A part reads those of its own occurrences by their keys.
    const bool part = run.environment().part;
    connection.execute(part ? run.sql().parts.fillOccurrenceData : sql.fillOccurrenceData, occurrenceKinds);
    connection.execute(sql.dropSampleData);
    connection.execute(sql.createSampleData);
    connection.execute(part ? run.sql().parts.fillSampleData : sql.fillSampleData, sampleKind);
}

void dropMeasurements(RunContext& run) {
    const auto& sql = run.sql().measurements;
    if (sql.createOccurrenceData.empty()) return;
    run.connection().execute(sql.dropOccurrenceData);
    run.connection().execute(sql.dropSampleData);
}

// What the fill's working tables need dropped, after the fill or its error.
void dropFillTables(RunContext& run) {
    DropSynonymMap(run);
    dropMeasurements(run);
}

struct InterimRows {
    long rows = 0;
    long repeatedKeys = 0;  // rows whose key an earlier row has
};

InterimRows countInterimRows(RunContext& run) {
    auto counts = run.connection().query(run.sql().interim.countRowsAndRepeatedKeys);
    return {static_cast<long>(counts.field(0).asInteger()), static_cast<long>(counts.field(1).asInteger())};
}

}  // namespace

void WarnOfDifferingRows(RunContext& run, long count) {
    if (count <= 0) return;
    run.addRunWarning(platform::formatText(
        platform::tr("%s occurrences have differing rows in the records database (more than one preferred "
                     "determination, occurrence or sample); the export cannot tell which holds and leaves them "
                     "out."),
        {std::to_string(count)}));
}

namespace {

// One row per occurrence from here on. Rows that repeat one another (the
// report naming an occurrence twice, a host row held twice) are one; an
// occurrence whose rows differ (two preferred determinations of different
// taxa, two samples) cannot be told apart and is left out, said once.
void resolveRepeatedOccurrences(RunContext& run) {
    InterimRows counted = countInterimRows(run);
    if (counted.repeatedKeys > 0) {
        const auto& sql = run.sql().interim;
        auto& connection = run.connection();
        const db::Parameters cause{static_cast<int>(ExclusionCause::DifferingRows)};
        connection.execute(sql.removeRepeatedRows);
        connection.execute(sql.markDifferingRows, cause);
        connection.execute(sql.removeDifferingRows);
        auto differing = connection.query(sql.countDifferingRows, cause);
        run.setDifferingRows(static_cast<long>(differing.field(0).asInteger()));
        if (!run.environment().part) WarnOfDifferingRows(run, run.differingRows());
        counted = countInterimRows(run);
    }
    run.setReportedOccurrences(counted.rows);
}

}  // namespace

void CreateInterimTable(RunContext& run) {
    using namespace db;
    run.setProgressCaption(platform::tr(N_("Reading the report")));
    run.setProgress(0);
    run.expectProgress(100);
    // Asked first: a host setting that cannot be read ends the run before anything changed.
    const std::string_view synonyms = ChooseSynonymMap(run);
    auto& connection = run.connection();
    const auto& sql = run.sql().interim;
    connection.execute(sql.drop);
    connection.execute(sql.create);
    StartExclusionLog(run);
    FillSynonymMap(run, synonyms);
    try {
        // The field columns of finest mode come in the same pass over the measurements.
        const int fieldColumns = run.options().aggregated() ? 0 : 1;
        const Parameters occurrenceKinds{kStatusMeasurement.unit, kStatusMeasurement.qualifier, kFeUMeasurement.unit,
                                         kFeUMeasurement.qualifier, kFeHMeasurement.unit,  kFeHMeasurement.qualifier,
                                         kUsrMeasurement.unit,      kUsrMeasurement.qualifier, fieldColumns};
        const Parameters sampleKind{kRastUnMeasurement.unit, kRastUnMeasurement.qualifier};
        gatherMeasurements(run, occurrenceKinds, sampleKind);
        Parameters parameters = occurrenceKinds;
        parameters.insert(parameters.end(), sampleKind.begin(), sampleKind.end());
        for (Value& cause : reportLeftOutCauses()) parameters.push_back(std::move(cause));
        parameters.emplace_back();
        if (const auto germanSystem = SystemTheFillGivesGermanSquares(run.options())) parameters.back() = *germanSystem;
        parameters.push_back(FillWritesLetterForm(run.options()) ? 1 : 0);
        const std::string_view partFill = run.environment().part ? run.sql().parts.fill : std::string_view();
        connection.execute(!partFill.empty() ? partFill
                           : run.reportKind() == ReportKind::OccurrenceKeyAndType ? sql.fillFromOccurrenceKeyAndType
                                                                                  : sql.fillFromTaxonOccurrenceKey,
                           parameters);
    } catch (...) {
        try {
            dropFillTables(run);
        } catch (...) {
            // The first error is the one to report.
        }
        throw;
    }
    dropFillTables(run);
    resolveRepeatedOccurrences(run);
    RemoveReportLeftOut(run);
}

void PrepareGridReferences(RunContext& run, const ConverterFactory& makeConverter) {
    ReadMinuteRowsAsDigits(run);
    if (run.options().aggregated()) {
        if (run.options().nonGermanGrids == GridHandling::Discard) DiscardNonGermanGrids(run);
        ConvertNonGermanReferences(run, makeConverter);
        ProcessGermanGrids(run);
    } else {
        ConvertNonGermanReferences(run, makeConverter);
    }
    FilterRegion(run);
    ApplyQyxLetterForm(run);
}

void FillFinestModeColumns(RunContext& run) {
    // The sheet's four digits and the grid's quadrant digits.
    run.connection().execute(run.sql().finestMode.precisionCut, {run.options().gridSystem().precision + 4});
}

void GatherRunTaxa(RunContext& run) {
    const auto& sql = run.sql().taxa;
    auto& connection = run.connection();
    connection.execute(sql.drop);
    connection.execute(sql.create);
    connection.execute(sql.fill);
}

void DropInterimTable(RunContext& run) {
    run.connection().execute(run.sql().taxa.drop);
    run.connection().execute(run.sql().interim.drop);
    // What a run of parts keeps of its squares on the run's connection.
    if (!run.parts().empty() && !run.sql().parts.dropPartGridSystems.empty())
        run.connection().execute(run.sql().parts.dropPartGridSystems);
}

void ClearDatesThatAreNoDays(RunContext& run) {
    long count = 0;
    {
        auto counted = run.connection().query(run.sql().interim.countDatesThatAreNoDays);
        count = static_cast<long>(counted.field(0).asInteger());
    }
    run.setDatesThatAreNoDays(count);
    if (count == 0) return;
    run.connection().execute(run.sql().interim.clearDatesThatAreNoDays);
    if (!run.environment().part) WarnOfDatesThatAreNoDays(run, count);
}

void WarnOfDatesThatAreNoDays(RunContext& run, long count) {
    if (count <= 0) return;
    run.addRunWarning(platform::formatText(
        platform::tr("%s records have a date that is no day from the year 1 to 9999; the export takes them as "
                     "records without a date."),
        {std::to_string(count)}));
}

void BuildInterimTable(RunContext& run, const ConverterFactory& makeConverter) {
    if (const PartPlan plan = planParts(run); plan.parts > 1) {
        BuildInterimTableInParts(run, plan, makeConverter);
        return;
    }
    // One part: the report of every occurrence is read into #Report_Output as a host would.
    if (run.reportKind() == ReportKind::AllOccurrences) db::fillReportOutputAll(run.connection());
    CreateInterimTable(run);
    PrepareGridReferences(run, makeConverter);
    if (run.options().aggregated()) ClearDatesThatAreNoDays(run);
    if (run.options().aggregated())
        RunProcessingScripts(run);
    else
        FillFinestModeColumns(run);
    GatherRunTaxa(run);
    RecordUnwritten(run);
}

}  // namespace brindle::preparation
