// What every step of an export run works with: the host's connection and the
// statement catalogue of its dialect, the frozen options, the add-in folder,
// the host's registry values, the geodetic library bound for this run, and the
// feedback to the person running it (progress, messages, warnings, cancel).
#pragma once

#include "preparation/RunOptions.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brindle::db {
class Connection;
class RowSet;
class Value;
using Parameters = std::vector<Value>;
struct StatementCatalogue;
}  // namespace brindle::db
namespace brindle::platform {
class Feedback;
class Registry;
}  // namespace brindle::platform
namespace brindle::spatial { class GeodeticCalls; }

namespace brindle::preparation {

// What the host and the export job give a run; every reference must outlive
// it. The run sets the connection's interrupt check for its length and clears
// it at its end; it changes nothing else of the connection.
struct RunEnvironment {
    db::Connection& connection;  // the host's: never opened or closed here
    ReportKind reportKind;
    std::filesystem::path addinPath;  // the host's add-in folder: Brindle/, the definitions, the libraries
    const platform::Registry& registry;
    // Opens another read-only connection to the records database of
    // connection, for the parts of a run; none where the host lends only its own.
    std::function<std::unique_ptr<db::Connection>()> openAnother = {};
    // How many parts the run may prepare side by side.
    int jobs = 1;
    // A part of a larger run: its counts and the ends of its exclusion steps
    // are kept for the whole run, which tells them.
    bool part = false;
    // A part's #synonyms, as the whole run made them once; none: made here.
    const std::vector<db::Parameters>* handedSynonyms = nullptr;
};

class RunPart;

class RunContext {
public:
    // Builds #gridcenter for the aggregated writers.
    using GridCentreBuilder = std::function<void(RunContext&)>;

    RunContext(const RunEnvironment& environment, RunOptions options, platform::Feedback& feedback);
    ~RunContext();
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    db::Connection& connection() { return environment_.connection; }
    // The catalogue of the connection's dialect, chosen when the run starts.
    const db::StatementCatalogue& sql() const { return sql_; }
    const RunOptions& options() const { return options_; }
    ReportKind reportKind() const { return environment_.reportKind; }
    const std::filesystem::path& addinPath() const { return environment_.addinPath; }
    const platform::Registry& registry() const { return environment_.registry; }
    // Where the steps tell, ask, warn, move the bar and look at Cancel.
    platform::Feedback& feedback() { return feedback_; }

    // The geodetic library of this run: bound from the add-in folder at the
    // first call (its load message shown then, once), released with the run.
    spatial::GeodeticCalls& geodesy();
    // A library of the caller's in place of the bound one; it must outlive the run.
    void useGeodesy(spatial::GeodeticCalls& library) { geodesy_ = &library; }

    // Creates and fills #gridcenter from #output: BuildGridCentres unless replaced.
    void buildGridCentres();
    void setGridCentreBuilder(GridCentreBuilder builder) { gridCentreBuilder_ = std::move(builder); }

    // The occurrences of the report, each once however often the report or
    // the host's tables repeat it; set as #interim is filled.
    long reportedOccurrences() const { return reportedOccurrences_; }
    void setReportedOccurrences(long count) { reportedOccurrences_ = count; }

    bool cancelRequested() const;

    // When the run started: the time its files are dated by, one for all of them.
    std::chrono::system_clock::time_point startedAt() const { return startedAt_; }

    // The parts this run prepares side by side, in the order of the report;
    // none when it prepares everything on its own connection.
    std::vector<std::unique_ptr<RunPart>>& parts() { return parts_; }
    const RunEnvironment& environment() const { return environment_; }
    // The rows of a query of the prepared tables: on the run's connection,
    // or in a run of parts each part's rows in the parts' order.
    db::RowSet rows(std::string_view statement, const db::Parameters& parameters = {});

    // Set, every part's statements stop: Cancel or a part's failure.
    std::atomic<bool>& partStop() { return partStop_; }
    // The parts of the report whose #excluded hold the record of what the
    // run left out, where they are not the parts the writers read
    // (aggregated mode: those aggregate by taxa).
    std::vector<std::unique_ptr<RunPart>>& recordParts() { return reportParts_.empty() ? parts_ : reportParts_; }
    std::vector<std::unique_ptr<RunPart>>& reportParts() { return reportParts_; }
    // The rows the aggregating parts added to the record, gathered on the
    // run's connection in #unwritten; read after those of recordParts().
    bool unwrittenGathered() const { return unwrittenGathered_; }
    void setUnwrittenGathered(bool gathered) { unwrittenGathered_ = gathered; }
    // A part's record of where each step's rows of #excluded end.
    std::vector<long>& exclusionEnds() { return exclusionEnds_; }
    // A part's occurrences whose rows differed, left out and told once for the whole run.
    long differingRows() const { return differingRows_; }
    void setDifferingRows(long count) { differingRows_ = count; }
    // The same for a part's records whose date is no day.
    long datesThatAreNoDays() const { return datesThatAreNoDays_; }
    void setDatesThatAreNoDays(long count) { datesThatAreNoDays_ = count; }

    // Files a writer names only as it writes them (a map per taxon), by their
    // final paths: published with the format's named files.
    void addPublishedFile(std::filesystem::path finalFile) { publishedFiles_.push_back(std::move(finalFile)); }
    const std::vector<std::filesystem::path>& publishedFiles() const { return publishedFiles_; }
    // Recorded once however often it is added; shown sorted after a complete export.
    void addRunWarning(const std::string& text);
    // Shows the (already translated) caption and pumps messages.
    void setProgressCaption(const std::string& text);
    // A plain message under the wizard's caption.
    void showWizardMessage(const std::string& text);
    void setProgress(int position);
    // The position the bar reaches when the work now starting ends. While its
    // statements run the bar creeps towards it (never reaching it), so that a
    // long statement still shows the run is alive.
    void expectProgress(int position);
    int progress() const { return progress_; }
    // What long work outside the connection (a definition's script) asks now
    // and then: pumps messages, creeps the bar, true once Cancel was pressed.
    std::function<bool()> interruptCheck() {
        return [this] { return heartbeat(); };
    }

private:
    RunEnvironment environment_;
    const db::StatementCatalogue& sql_;
    RunOptions options_;
    platform::Feedback& feedback_;
    std::unique_ptr<spatial::GeodeticCalls> binding_;
    spatial::GeodeticCalls* geodesy_ = nullptr;
    GridCentreBuilder gridCentreBuilder_;
    long reportedOccurrences_ = 0;
    long differingRows_ = 0;
    long datesThatAreNoDays_ = 0;
    bool unwrittenGathered_ = false;
    std::vector<std::unique_ptr<RunPart>> reportParts_;
    std::atomic<bool> partStop_ = false;
    std::vector<std::unique_ptr<RunPart>> parts_;
    std::vector<long> exclusionEnds_;
    std::vector<std::filesystem::path> publishedFiles_;
    int progress_ = 0;
    int expected_ = 0;
    std::chrono::steady_clock::time_point lastMove_;
    std::chrono::system_clock::time_point startedAt_ = std::chrono::system_clock::now();
    bool cancelDelivered_ = false;

    // The connection's interrupt check while the run lives: pumps messages,
    // creeps the bar, and stops the statement when cancel was requested.
    bool heartbeat();
};

}  // namespace brindle::preparation
