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
#include "preparation/GermanGrids.h"
#include "preparation/RunContext.h"
#include "preparation/RunParts.h"
#include "spatial/SpatialSystemList.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace brindle::preparation {

namespace {

constexpr int kPumpInterval = 100;  // rows between two looks at the message queue
// Points each thread converts of a block of the walk side by side: enough
// that a block outweighs the waits around it.
constexpr std::size_t kPointsPerThreadAndBlock = 2048;
// A thread's first conversion sets up its geodetic engine, some tens of
// milliseconds, which PROJ lets one thread do at a time: a walk takes one
// more thread per this many points.
constexpr long kPointsPerThread = 16384;

constexpr const char* kOutsideWarning = N_("Some of the data in the output is outside the range of the selected "
                                           "output grid system so has been removed from the export.");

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

// Records the walk's point number done: its reference's square, or that it
// lies outside the grid, with the run's warning.
void recordPoint(RunContext& run, long done, const db::Value& spatRef, const db::Value& spatRefSys,
                 const std::string& square) {
    const bool outside = isOutsideGrid(square);
    if (outside) run.addRunWarning(platform::tr(kOutsideWarning));
    run.connection().execute(run.sql().nonGerman.insertPoint,
                             {db::Value(static_cast<std::int64_t>(done)), spatRef, spatRefSys,
                              outside ? db::Value() : db::Value(square), outside ? 1 : 0});
}

// The number of distinct points the walk converts.
long pointsToConvert(RunContext& run) {
    return static_cast<long>(run.connection().query(run.sql().nonGerman.countReferences).field(0).asInteger());
}

// Converts each distinct point once (count of them), in the order of the
// report, and records its conversion as it goes; what was converted by then
// counts when cancel is requested. Each reference then takes the square of its
// last point, and goes when any of its points lies outside the grid.
void convertReferences(RunContext& run, const ConverterFactory& makeConverter, long count) {
    using db::ReferenceColumn;
    auto& connection = run.connection();
    const auto& sql = run.sql().nonGerman;
    const auto converter = makeConverter(run);
    // One transaction: each insert on its own would end a transaction of its
    // own, whose cost grows with the temporary tables.
    db::Transaction transaction(connection);
    long done = 0;
    for (auto rows = connection.query(sql.selectReferences); !rows.eof(); rows.next()) {
        const std::string square = converter->LatLongToRef(regionalText(rows.field(db::at(ReferenceColumn::Lat))),
                                                           regionalText(rows.field(db::at(ReferenceColumn::Long))));
        recordPoint(run, ++done, rows.field(db::at(ReferenceColumn::SpatRef)),
                    rows.field(db::at(ReferenceColumn::SpatRefSys)), square);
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

// A latitude and longitude as the definitions read them.
struct PointText {
    std::string latitude;
    std::string longitude;
};

// Threads that convert blocks of points side by side for the whole walk, one
// per part, each with a converter of its own made in that thread: a geodetic
// engine serves the thread it was made in. The run's thread meanwhile keeps
// the face alive and passes Cancel on, as while the parts work.
class SideBySideConverter {
public:
    SideBySideConverter(RunContext& run, const std::vector<RunContext*>& parts, const ConverterFactory& makeConverter)
        : run_(run) {
        threads_.reserve(parts.size());
        for (std::size_t i = 0; i < parts.size(); ++i)
            threads_.emplace_back([this, i, count = parts.size(), &part = *parts[i], &makeConverter] {
                work(i, count, part, makeConverter);
            });
    }
    ~SideBySideConverter() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        threads_.clear();  // joins
    }
    SideBySideConverter(const SideBySideConverter&) = delete;
    SideBySideConverter& operator=(const SideBySideConverter&) = delete;

    // The references of points in their order; false when Cancel came first.
    // A conversion's failure leaves here as it would from one thread.
    bool convert(const std::vector<PointText>& points, std::vector<std::string>& squares) {
        {
            const std::lock_guard lock(mutex_);
            points_ = &points;
            squares_ = &squares;
            squares.assign(points.size(), std::string());
            pending_ = threads_.size();
            ++block_;
        }
        wake_.notify_all();
        std::unique_lock lock(mutex_);
        waitKeepingTheFaceAlive(run_, lock, done_, [this] { return pending_ == 0; }, cancelled_);
        if (failure_) std::rethrow_exception(failure_);
        return !cancelled_;
    }

private:
    void work(std::size_t number, std::size_t count, RunContext& part, const ConverterFactory& makeConverter) {
        std::unique_ptr<ReferenceConverter> converter;
        try {
            converter = makeConverter(part);
        } catch (...) {
            fail(std::current_exception(), 0);
        }
        std::uint64_t seen = 0;
        for (;;) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || block_ != seen; });
            if (stopping_) return;
            seen = block_;
            const std::vector<PointText>& points = *points_;
            std::vector<std::string>& squares = *squares_;
            lock.unlock();
            const std::size_t from = points.size() * number / count;
            const std::size_t to = points.size() * (number + 1) / count;
            for (std::size_t i = from; converter && i < to; ++i) {
                if ((i - from) % kPumpInterval == 0 && cancelled_.load()) break;
                try {
                    squares[i] = converter->LatLongToRef(points[i].latitude, points[i].longitude);
                } catch (...) {
                    fail(std::current_exception(), i);
                    break;
                }
            }
            lock.lock();
            if (--pending_ == 0) done_.notify_one();
        }
    }

    // The failure one thread would have met first: that of the earliest point,
    // so the others go on to the end of their shares.
    void fail(std::exception_ptr failure, std::size_t point) {
        const std::lock_guard lock(mutex_);
        if (!failure_ || point < failedPoint_) {
            failure_ = std::move(failure);
            failedPoint_ = point;
        }
    }

    RunContext& run_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::uint64_t block_ = 0;
    std::size_t pending_ = 0;
    bool stopping_ = false;
    std::atomic<bool> cancelled_ = false;
    std::exception_ptr failure_;
    std::size_t failedPoint_ = 0;
    const std::vector<PointText>* points_ = nullptr;
    std::vector<std::string>* squares_ = nullptr;
    std::vector<std::jthread> threads_;
};

// The walk of convertReferences with the points converted side by side, a
// block at a time; they are recorded in the walk's order, so the conversions
// and warnings are those of one thread. Cancel keeps the blocks done before it.
void convertReferencesSideBySide(RunContext& run, const std::vector<RunContext*>& parts, long count,
                                 const ConverterFactory& makeConverter) {
    using db::ReferenceColumn;
    auto& connection = run.connection();
    const auto& sql = run.sql().nonGerman;
    const std::size_t blockSize = parts.size() * kPointsPerThreadAndBlock;
    std::vector<PointText> points;
    std::vector<db::Parameters> references;
    std::vector<std::string> squares;
    points.reserve(blockSize);
    references.reserve(blockSize);
    long done = 0;
    SideBySideConverter converter(run, parts, makeConverter);
    db::Transaction transaction(connection);
    const auto recordBlock = [&] {
        const bool complete = converter.convert(points, squares);
        if (complete) {
            for (std::size_t i = 0; i < points.size(); ++i)
                recordPoint(run, ++done, references[i][0], references[i][1], squares[i]);
            run.setProgress(count > 0 ? static_cast<int>(done * 100 / count) : 100);
        }
        points.clear();
        references.clear();
        return complete;
    };
    for (auto rows = connection.query(sql.selectReferences); !rows.eof(); rows.next()) {
        points.push_back({regionalText(rows.field(db::at(ReferenceColumn::Lat))),
                          regionalText(rows.field(db::at(ReferenceColumn::Long)))});
        references.push_back({rows.field(db::at(ReferenceColumn::SpatRef)), rows.field(db::at(ReferenceColumn::SpatRefSys))});
        if (points.size() == blockSize && !recordBlock()) break;
    }
    if (!points.empty()) recordBlock();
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
    connection.execute(sql.applyConverted, {std::string(run.options().gridSystem().refSystem),
                                            FillWritesLetterForm(run.options()) ? 1 : 0});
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
        convertReferences(run, makeConverter, pointsToConvert(run));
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
        const long count = pointsToConvert(run);
        const auto threads = static_cast<std::size_t>(std::min<long>(
            static_cast<long>(parts.size()), (count + kPointsPerThread - 1) / kPointsPerThread));
        if (threads > 1)
            convertReferencesSideBySide(run, {parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(threads)},
                                        count, makeConverter);
        else
            convertReferences(run, makeConverter, count);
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
