// Conversion of non-German references; see NonGermanConversion.h.
#include "preparation/NonGermanConversion.h"

#include "db/Connection.h"
#include "platform/I18n.h"
#include "platform/Regional.h"
#include "platform/Registry.h"
#include "preparation/RunContext.h"
#include "preparation/Statements.h"
#include "spatial/GeoDll32.h"
#include "spatial/SpatialSystemList.h"

#include <stdexcept>

namespace brindle::preparation {

namespace sql = statements::sqlite;

namespace {

constexpr int kPumpInterval = 100;  // rows between two looks at the message queue

// Keeps the library and the list alive as long as the definition taken from them.
class SpatialConverter final : public ReferenceConverter {
public:
    SpatialConverter(std::unique_ptr<spatial::GeodeticBinding> library,
                     std::unique_ptr<spatial::TSpatialSystemList> list, spatial::TSpatialSystem& system)
        : library_(std::move(library)), list_(std::move(list)), system_(system) {}

    std::string LatLongToRef(const std::string& latitude, const std::string& longitude) override {
        return system_.LatLongToRef(latitude, longitude);
    }

private:
    std::unique_ptr<spatial::GeodeticBinding> library_;  // declared first: outlives the list
    std::unique_ptr<spatial::TSpatialSystemList> list_;
    spatial::TSpatialSystem& system_;
};

// Puts the per-reference statements into one transaction: each statement on its
// own would be a transaction of its own, and SQLite's cost of ending one grows
// with the size of the temporary tables. What was done stays done: the work is
// committed, never rolled back, when the walk ends, is cancelled or fails.
// Inside a transaction of the caller it does nothing.
class CommitAtEnd {
public:
    explicit CommitAtEnd(db::Connection& connection) : connection_(connection) {
        try {
            connection_.execute("BEGIN");
            open_ = true;
        } catch (const db::DatabaseError&) {
            // Already inside the caller's transaction.
        }
    }
    CommitAtEnd(const CommitAtEnd&) = delete;
    CommitAtEnd& operator=(const CommitAtEnd&) = delete;
    ~CommitAtEnd() {
        if (!open_) return;
        try {
            connection_.execute("COMMIT");
        } catch (...) {
            // Reported by finish() on the normal path; an error already on its way wins.
        }
    }
    void finish() {
        if (!open_) return;
        open_ = false;
        connection_.execute("COMMIT");
    }

private:
    db::Connection& connection_;
    bool open_ = false;
};

// A number of the database as the definitions read it: regional decimal separator.
std::string regionalText(const db::Value& value) {
    if (value.isNumber()) return platform::formatGeneral(value.asFloat());
    return value.asText();
}

bool isOutsideGrid(const std::string& reference) { return reference.compare(0, 4, "LTLN") == 0; }

}  // namespace

std::unique_ptr<ReferenceConverter> makeSpatialConverter(RunContext& context) {
    const std::string folder =
        context.registry().readString(platform::kHostUserSettingsKey, "Addin Path").value_or("");
    auto library = std::make_unique<spatial::GeodeticBinding>(folder, context.ui());
    auto list = std::make_unique<spatial::TSpatialSystemList>(folder, *library, context.ui());
    const std::string& code = context.values().targetRefSystem;
    spatial::TSpatialSystem* system = list->FindSystem(code);
    if (!system)
        throw std::runtime_error("No spatial system definition with the code " + code +
                                 " was found in " + (folder.empty() ? "the current folder" : folder) +
                                 ", so non-German data cannot be converted.");
    return std::make_unique<SpatialConverter>(std::move(library), std::move(list), *system);
}

void DeleteInterimReference(RunContext& context, const db::Value& spatialRef,
                            const db::Value& spatialRefSystem) {
    context.hostConnection().execute(sql::kDeleteInterimReference, {spatialRef, spatialRefSystem});
}

void ConvertNonGermanReferences(RunContext& context, const ConverterFactory& makeConverter) {
    context.setProgressCaption(platform::tr(N_("Converting non-German grid data")));
    context.setProgress(0);
    auto& connection = context.hostConnection();
    connection.execute(sql::kIndexInterimReference);

    auto rows = connection.query(sql::kSelectNonGermanReferences);
    const long count = rows.recordCount();
    const auto converter = makeConverter(context);
    const std::string& target = context.values().targetRefSystem;

    CommitAtEnd transaction(connection);
    while (!rows.eof()) {
        const db::Value spatialRef = rows.field("SpatRef");
        const db::Value system = rows.field("SpatRefSys");
        const std::string reference =
            converter->LatLongToRef(regionalText(rows.field("lat")), regionalText(rows.field("long")));
        if (!isOutsideGrid(reference)) {
            connection.execute(sql::kSetConvertedReference, {reference, target, spatialRef, system});
        } else {
            DeleteInterimReference(context, spatialRef, system);
            context.addRunWarning(platform::tr(
                N_("Some of the data in the output is outside the range of the selected output grid "
                   "system so has been removed from the export.")));
        }
        context.setProgress(count > 0 ? static_cast<int>(rows.position() * 100 / count) : 0);
        rows.next();
        if (rows.position() % kPumpInterval == 0) {
            context.ui().processMessages();
            if (context.cancelRequested()) break;
        }
    }
    transaction.finish();
}

}  // namespace brindle::preparation
