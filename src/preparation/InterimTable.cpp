// The preparation driver; see InterimTable.h.
#include "preparation/InterimTable.h"

#include "db/Connection.h"
#include "db/RecordsWriter.h"
#include "platform/I18n.h"
#include "preparation/GermanGrids.h"
#include "preparation/ProcessingScripts.h"
#include "preparation/RunContext.h"
#include "preparation/Statements.h"
#include "preparation/Synonyms.h"

namespace brindle::preparation {

namespace sql = statements::sqlite;

namespace {

bool aggregated(const RunContext& context) { return context.options().outputMode == 1; }

void setMeasurement(RunContext& context, const char* statement, const db::MeasurementKeys& keys) {
    context.hostConnection().execute(statement, {keys.unit, keys.qualifier});
}

}  // namespace

void CreateInterimTable(RunContext& context) {
    auto& connection = context.hostConnection();
    connection.execute(sql::kDropInterim);
    connection.execute(sql::kCreateInterim);
    connection.execute(context.reportKind() == ReportKind::OccurrenceKeyAndType
                           ? sql::kFillInterimOccurrenceKeyAndType
                           : sql::kFillInterimTaxonOccurrenceKey);
    connection.execute(sql::kIndexInterimOccurrence);
    connection.execute(sql::kIndexInterimSample);
}

void PrepareGridReferences(RunContext& context, const ConverterFactory& makeConverter) {
    RemoveGermanSlashes(context);
    if (aggregated(context)) {
        if (context.options().nonGermanGridConversion == 1) DiscardNonGermanGrids(context);
        ConvertNonGermanReferences(context, makeConverter);
        ProcessGermanGrids(context);
    } else {
        ConvertNonGermanReferences(context, makeConverter);
    }
    FilterRegion(context);
    ApplyQyxLetterForm(context);
}

void FillAdditionalData(RunContext& context) {
    context.setProgressCaption(platform::tr(N_("Processing additional data columns")));
    setMeasurement(context, sql::kSetStatus, db::kStatusMeasurement);
    setMeasurement(context, sql::kSetRastUn, db::kRastUnMeasurement);
    auto& connection = context.hostConnection();
    connection.execute(sql::kRastUnEToO);
    connection.execute(sql::kRastUnNormalise);
}

void FillFinestModeColumns(RunContext& context) {
    setMeasurement(context, sql::kSetFeU, db::kFeUMeasurement);
    setMeasurement(context, sql::kSetFeH, db::kFeHMeasurement);
    setMeasurement(context, sql::kSetUsr, db::kUsrMeasurement);
    context.hostConnection().execute(sql::kPrecisionCut, {context.values().outputPrecision + 4});
}

void BuildInterimTable(RunContext& context, const ConverterFactory& makeConverter) {
    CreateInterimTable(context);
    PrepareGridReferences(context, makeConverter);
    ApplySynonyms(context);
    FillAdditionalData(context);
    if (aggregated(context))
        RunProcessingScripts(context);
    else
        FillFinestModeColumns(context);
}

}  // namespace brindle::preparation
