// The preparation driver; see InterimTable.h.
#include "preparation/InterimTable.h"

#include "db/Connection.h"
#include "db/RecordsWriter.h"
#include "db/Statements.h"
#include "platform/I18n.h"
#include "preparation/GermanGrids.h"
#include "preparation/ProcessingScripts.h"
#include "preparation/RunContext.h"
#include "preparation/Synonyms.h"

namespace brindle::preparation {

namespace {

void setMeasurement(RunContext& run, std::string_view statement, const db::MeasurementKeys& keys) {
    run.connection().execute(statement, {keys.unit, keys.qualifier});
}

}  // namespace

void CreateInterimTable(RunContext& run) {
    auto& connection = run.connection();
    const auto& sql = run.sql().interim;
    connection.execute(sql.drop);
    connection.execute(sql.create);
    connection.execute(run.reportKind() == ReportKind::OccurrenceKeyAndType ? sql.fillFromOccurrenceKeyAndType
                                                                            : sql.fillFromTaxonOccurrenceKey);
    connection.execute(sql.indexOccurrence);
    connection.execute(sql.indexSample);
}

void PrepareGridReferences(RunContext& run, const ConverterFactory& makeConverter) {
    RemoveGermanSlashes(run);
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

void FillAdditionalData(RunContext& run) {
    run.setProgressCaption(platform::tr(N_("Processing additional data columns")));
    const auto& sql = run.sql().additionalData;
    setMeasurement(run, sql.setStatus, db::kStatusMeasurement);
    setMeasurement(run, sql.setRastUn, db::kRastUnMeasurement);
    run.connection().execute(sql.rastUnEToO);
    run.connection().execute(sql.rastUnNormalise);
}

void FillFinestModeColumns(RunContext& run) {
    const auto& sql = run.sql().additionalData;
    setMeasurement(run, sql.setFeU, db::kFeUMeasurement);
    setMeasurement(run, sql.setFeH, db::kFeHMeasurement);
    setMeasurement(run, sql.setUsr, db::kUsrMeasurement);
    // The sheet's four digits and the grid's quadrant digits.
    run.connection().execute(sql.precisionCut, {run.options().gridSystem().precision + 4});
}

void BuildInterimTable(RunContext& run, const ConverterFactory& makeConverter) {
    CreateInterimTable(run);
    PrepareGridReferences(run, makeConverter);
    ApplySynonyms(run);
    FillAdditionalData(run);
    if (run.options().aggregated())
        RunProcessingScripts(run);
    else
        FillFinestModeColumns(run);
}

}  // namespace brindle::preparation
