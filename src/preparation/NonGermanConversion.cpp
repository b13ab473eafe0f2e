// Conversion of non-German references; see NonGermanConversion.h.
#include "preparation/NonGermanConversion.h"

#include "db/Connection.h"
#include "db/Statements.h"
#include "platform/Error.h"
#include "platform/Feedback.h"
#include "platform/I18n.h"
#include "platform/Regional.h"
#include "platform/Registry.h"
#include "preparation/Exclusions.h"
#include "preparation/RunContext.h"
#include "preparation/RunParts.h"
#include "spatial/SpatialSystemList.h"

#include <cstdint>
#include <utility>

namespace brindle::preparation {

namespace {

constexpr int kPumpInterval = 100;  // rows between two looks at the message queue

// Keeps the list alive as long as the definition taken from it.
class SpatialConverter final : public ReferenceConverter {
public:
    SpatialConverter(std::unique_ptr<spatial::TSpatialSystemList> list, spatial::TSpatialSystem& system)
        : list_(std::move(list)), system_(system) {}

    std::string LatLongToRef(const std::string& latitude, const std::string& longitude) override {
        return system_.LatLongToRef(latitude, longitude);
    }

private:
    std::unique_ptr<spatial::TSpatialSystemList> list_;
    spatial::TSpatialSystem& system_;
};

// A number of the database as the definitions read it: regional decimal separator.
std::string regionalText(const db::Value& value) {
    if (value.isNumber()) return platform::formatGeneral(value.asFloat());
    return value.asText();
}

bool isOutsideGrid(const std::string& reference) { return reference.compare(0, 4, "LTLN") == 0; }

// Converts each distinct point once, in the order of the report, and records
// its conversion as it goes; what was converted by then counts when cancel is
// requested. Each reference then takes the square of its last point, and goes
// when any of its points lies outside the grid.
void convertReferences(RunContext& run, const ConverterFactory& makeConverter) {
    using db::ReferenceColumn;
    auto& connection = run.connection();
    const auto& sql = run.sql().nonGerman;
    const long count = static_cast<long>(connection.query(sql.countReferences).field(0).asInteger());
    const auto converter = makeConverter(run);
    // One transaction: each insert on its own would end a transaction of its
    // own, whose cost grows with the temporary tables.
    db::Transaction transaction(connection);
    long done = 0;
    for (auto rows = connection.query(sql.selectReferences); !rows.eof(); rows.next()) {
        const std::string square = converter->LatLongToRef(regionalText(rows.field(db::at(ReferenceColumn::Lat))),
                                                           regionalText(rows.field(db::at(ReferenceColumn::Long))));
        const bool outside = isOutsideGrid(square);
        if (outside)
            run.addRunWarning(
                platform::tr(N_("Some of the data in the output is outside the range of the selected output grid "
                                "system so has been removed from the export.")));
        ++done;
        connection.execute(sql.insertPoint, {db::Value(static_cast<std::int64_t>(done)),
                                             rows.field(db::at(ReferenceColumn::SpatRef)),
                                             rows.field(db::at(ReferenceColumn::SpatRefSys)),
                                             outside ? db::Value() : db::Value(square), outside ? 1 : 0});
        run.setProgress(static_cast<int>(done * 100 / count));
        // Pumped when moving to every hundredth reference, as the writers' row loop pumps.
        if ((done + 1) % kPumpInterval == 0) {
            run.feedback().pump();
            if (run.cancelRequested()) break;
        }
    }
    transaction.commit();
    connection.execute(sql.fillConverted);
}

// The working tables of the conversion, also after a failure.
void dropConversionTables(RunContext& run) {
    const auto& sql = run.sql().nonGerman;
    for (const std::string_view drop : {sql.dropReferences, sql.dropPoints, sql.dropConverted, run.sql().parts.dropPartReferences})
        if (!drop.empty()) run.connection().execute(drop);
}

// Runs work; its failure drops the conversion's tables before it leaves.
template <typename Work>
void droppingOnFailure(RunContext& run, Work&& work) {
    try {
        work();
    } catch (...) {
        try {
            dropConversionTables(run);
        } catch (...) {
            // The first error is the one to report.
        }
        throw;
    }
}

// The rows of a reference outside the grid are marked while the others take
// their squares, then recorded and removed.
void applyConversions(RunContext& run) {
    const auto& sql = run.sql().nonGerman;
    auto& connection = run.connection();
    connection.execute(sql.indexConverted);
    connection.execute(sql.applyConverted, {std::string(run.options().gridSystem().refSystem)});
    RemoveFromInterim(run, ExclusionCause::OutsideConvertibleRange, sql.outside);
}

}  // namespace

std::unique_ptr<ReferenceConverter> makeSpatialConverter(RunContext& run) {
    const std::string folder =
        run.registry().readString(platform::kHostUserSettingsKey, "Addin Path").value_or("");
    auto list = std::make_unique<spatial::TSpatialSystemList>(folder, run.geodesy(), run.feedback());
    const std::string code(run.options().gridSystem().refSystem);
    spatial::TSpatialSystem* system = list->FindSystem(code);
    if (!system)
        throw platform::Error("No spatial system definition with the code " + code +
                              " was found in " + (folder.empty() ? "the current folder" : folder) +
                              ", so non-German data cannot be converted.");
    system->setInterruptCheck(run.interruptCheck());
    return std::make_unique<SpatialConverter>(std::move(list), *system);
}

void ConvertNonGermanReferences(RunContext& run, const ConverterFactory& makeConverter) {
    run.setProgressCaption(platform::tr(N_("Converting non-German grid data")));
    run.setProgress(0);
    auto& connection = run.connection();
    const auto& sql = run.sql().nonGerman;

    dropConversionTables(run);
    connection.execute(sql.createPoints);
    connection.execute(sql.createConverted);
    droppingOnFailure(run, [&] {
        connection.execute(sql.createReferences);
        convertReferences(run, makeConverter);
        applyConversions(run);
    });
    dropConversionTables(run);
}

void GatherPartReferences(RunContext& part) {
    dropConversionTables(part);
    part.connection().execute(part.sql().nonGerman.createConverted);
    droppingOnFailure(part, [&] { part.connection().execute(part.sql().nonGerman.createReferences); });
}

std::vector<db::Parameters> ConvertReferencesOfParts(RunContext& run, const std::vector<RunContext*>& parts,
                                                     const ConverterFactory& makeConverter) {
    run.setProgressCaption(platform::tr(N_("Converting non-German grid data")));
    run.setProgress(0);
    auto& connection = run.connection();
    const auto& sql = run.sql().nonGerman;
    const auto& partSql = run.sql().parts;
    std::vector<db::Parameters> converted;
    dropConversionTables(run);
    droppingOnFailure(run, [&] {
        connection.execute(partSql.createPartReferences);
        gatherFromParts(run, parts, sql.selectReferences, partSql.insertPartReference);
        connection.execute(partSql.createReferencesFromParts);
        connection.execute(sql.createPoints);
        connection.execute(sql.createConverted);
        convertReferences(run, makeConverter);
        for (auto rows = connection.query(partSql.selectConverted); !rows.eof(); rows.next())
            converted.push_back(db::fieldsOf(rows));
    });
    dropConversionTables(run);
    return converted;
}

void ApplyPartConversions(RunContext& part, const std::vector<db::Parameters>& converted) {
    auto& connection = part.connection();
    droppingOnFailure(part, [&] {
        db::insertRows(connection, part.sql().parts.insertConverted, converted);
        applyConversions(part);
    });
    dropConversionTables(part);
}

}  // namespace brindle::preparation
