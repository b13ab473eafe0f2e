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

void CreateInterimTable(RunContext& run) {
    auto& connection = run.connection();
    const auto& sql = run.sql().interim;
    connection.execute(sql.drop);
    connection.execute(sql.create);
    connection.execute(run.reportKind() == ReportKind::OccurrenceKeyAndType ? sql.fillFromOccurrenceKeyAndType
                                                                            : sql.fillFromTaxonOccurrenceKey);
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
    using namespace db;
    run.setProgressCaption(platform::tr(N_("Processing additional data columns")));
    const auto& sql = run.sql().additionalData;
    // The field columns of finest mode come in the same pass over the measurements.
    const int fieldColumns = run.options().aggregated() ? 0 : 1;
    run.connection().execute(sql.setOccurrenceData,
                             {kStatusMeasurement.unit, kStatusMeasurement.qualifier, kFeUMeasurement.unit,
                              kFeUMeasurement.qualifier, kFeHMeasurement.unit, kFeHMeasurement.qualifier,
                              kUsrMeasurement.unit, kUsrMeasurement.qualifier, fieldColumns});
    run.connection().execute(sql.setRastUn, {kRastUnMeasurement.unit, kRastUnMeasurement.qualifier});
}

void FillFinestModeColumns(RunContext& run) {
    // The sheet's four digits and the grid's quadrant digits.
    run.connection().execute(run.sql().additionalData.precisionCut, {run.options().gridSystem().precision + 4});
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
