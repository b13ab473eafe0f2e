// Conversion of non-German references; see NonGermanConversion.h.
#include "preparation/NonGermanConversion.h"

#include "db/Connection.h"
#include "db/ServerBehaviour.h"
#include "db/Statements.h"
#include "platform/Error.h"
#include "platform/Feedback.h"
#include "platform/I18n.h"
#include "platform/Regional.h"
#include "platform/Registry.h"
#include "preparation/Exclusions.h"
#include "preparation/RunContext.h"
#include "spatial/SpatialSystemList.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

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

struct DistinctReference {
    db::Value latitude;
    db::Value longitude;
    db::Value spatialRef;
    db::Value system;
};

// The distinct references of #interim to convert, in the order of their first
// row. Read whole before the walk: the query sorts every row before it gives
// the first, and knowing the count up front spares running it twice.
std::vector<DistinctReference> readReferences(RunContext& run) {
    using db::ReferenceColumn;
    std::vector<DistinctReference> references;
    auto rows = run.connection().query(run.sql().nonGerman.selectReferences);
    for (; !rows.eof(); rows.next())
        references.push_back({rows.field(db::at(ReferenceColumn::Lat)), rows.field(db::at(ReferenceColumn::Long)),
                              rows.field(db::at(ReferenceColumn::SpatRef)),
                              rows.field(db::at(ReferenceColumn::SpatRefSys))});
    return references;
}

// A reference as the server tells references apart: letter case and trailing
// blanks aside, NULL before any text. Its texts are taken once, as the map
// compares each key many times.
struct Reference {
    explicit Reference(const db::Value& spatialRef, const db::Value& system)
        : spatialRef(textOf(spatialRef)), system(textOf(system)) {}

    static std::optional<std::string> textOf(const db::Value& value) {
        return value.isNull() ? std::nullopt : std::optional<std::string>(value.asText());
    }
    static db::Value valueOf(const std::optional<std::string>& text) { return text ? db::Value(*text) : db::Value(); }

    std::optional<std::string> spatialRef;
    std::optional<std::string> system;
};

int compareReferencePart(const std::optional<std::string>& left, const std::optional<std::string>& right) {
    if (!left || !right) return int(bool(left)) - int(bool(right));
    return db::compareAsServer(*left, *right);
}

struct ServerOrder {
    bool operator()(const Reference& left, const Reference& right) const {
        if (const int order = compareReferencePart(left.spatialRef, right.spatialRef)) return order < 0;
        return compareReferencePart(left.system, right.system) < 0;
    }
};

// What the points of one reference came to: the square of its last point, and
// whether any of them lies outside the grid, which removes all its rows.
struct Conversion {
    db::Value square;
    bool outside = false;
};

using Conversions = std::map<Reference, Conversion, ServerOrder>;

// Converts each distinct point once, in the order of the report; what was
// converted by then counts when cancel is requested.
Conversions convertReferences(RunContext& run, const ConverterFactory& makeConverter) {
    const auto references = readReferences(run);
    const auto converter = makeConverter(run);
    Conversions conversions;
    std::size_t done = 0;
    for (const auto& [latitude, longitude, spatialRef, system] : references) {
        const std::string square = converter->LatLongToRef(regionalText(latitude), regionalText(longitude));
        Conversion& conversion = conversions[Reference(spatialRef, system)];
        if (isOutsideGrid(square)) {
            conversion.square = db::Value();
            conversion.outside = true;
            run.addRunWarning(
                platform::tr(N_("Some of the data in the output is outside the range of the selected output grid "
                                "system so has been removed from the export.")));
        } else {
            conversion.square = square;
        }
        ++done;
        run.setProgress(static_cast<int>(done * 100 / references.size()));
        // Pumped when moving to every hundredth reference, as the writers' row loop pumps.
        if ((done + 1) % kPumpInterval == 0) {
            run.feedback().pump();
            if (run.cancelRequested()) break;
        }
    }
    return conversions;
}

void recordConversions(RunContext& run, const Conversions& conversions) {
    auto& connection = run.connection();
    // One transaction: each insert on its own would end a transaction of its
    // own, whose cost grows with the temporary tables.
    db::Transaction transaction(connection);
    for (const auto& [reference, conversion] : conversions)
        connection.execute(run.sql().nonGerman.insertConverted,
                           {Reference::valueOf(reference.spatialRef), Reference::valueOf(reference.system),
                            conversion.square, conversion.outside ? 1 : 0});
    transaction.commit();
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

    connection.execute(sql.dropConverted);
    connection.execute(sql.createConverted);
    try {
        recordConversions(run, convertReferences(run, makeConverter));
        connection.execute(sql.indexConverted);
        // The rows of a reference outside the grid are marked while the others
        // take their squares, then recorded and removed.
        connection.execute(sql.applyConverted, {std::string(run.options().gridSystem().refSystem)});
        RemoveFromInterim(run, ExclusionCause::OutsideConvertibleRange, sql.outside);
    } catch (...) {
        try {
            connection.execute(sql.dropConverted);
        } catch (...) {
            // The first error is the one to report.
        }
        throw;
    }
    connection.execute(sql.dropConverted);
}

}  // namespace brindle::preparation
