// One export from start to end, without a dialog: the target's checks, the
// output's lock, the overwrite questions, the staging folders, the
// preparation, the writer of the run's format, the settings copy, the list
// of what was left out, dropping the run's tables, and the publication. The
// command line, the wizard's Finish and through it the add-in are faces on
// it; each gives its sink and shows what the job tells.
//
//   run::ExportJob job(host, request, sink);
//   const run::ExportResult result = job.run();  // Complete: result.published
#pragma once

#include "preparation/Exclusions.h"
#include "preparation/RunOptions.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brindle::db { class Connection; }
namespace brindle::platform { class Registry; }

namespace brindle::run {

class ExportSink;
class ExportSteps;

// What the host lends an export; every reference must outlive the job.
struct ExportHost {
    db::Connection& connection;  // the host's: never opened or closed here
    preparation::ReportKind reportKind;
    std::filesystem::path addinPath;  // the host's add-in folder; no export writes into it
    const platform::Registry& registry;
    // The records database file the connection reads, when the host knows it:
    // no export writes over it, by whatever name or link.
    std::optional<std::filesystem::path> recordsDatabase;
    // Opens another read-only connection to the same records database, so
    // that the run may prepare its parts side by side; none where the host
    // lends only its own connection.
    std::function<std::unique_ptr<db::Connection>()> openAnother = {};
    // How many parts the run may prepare side by side; 1: all on the host's connection.
    int jobs = 1;
};

// The host setting of how many parts a run may prepare side by side.
inline constexpr const char* kJobsSetting = "Brindle Jobs";
// The jobs of a run: the host's setting "Brindle Jobs" when it is 1 to 64,
// else the machine's cores, at most 16.
int DefaultJobs(const platform::Registry& registry);

// Which key columns the report in #Report_Output has; none when it has no
// occurrence keys, which no export can take.
std::optional<preparation::ReportKind> ProbeReportKind(db::Connection& connection);

struct ExportTarget {
    // The folder of an output that goes into a folder (dBase); for the other
    // formats the output file, whose folder must exist.
    std::filesystem::path output;
    // Where the list of what the export leaves out goes; none: no list.
    std::optional<std::filesystem::path> excludedList;
};

// What happens to earlier output of the target.
enum class OverwritePolicy {
    Ask,      // the sink asks the person
    Replace,  // replaced without asking (the question is shown answered)
    Keep,     // kept, and the export stops (the question is shown answered)
};

struct ExportRequest {
    // As frozen from the choices; the job sets their output folder and file from the target.
    preparation::RunOptions options;
    ExportTarget target;
    // The bytes of the settings copy written beside the output.
    std::string settingsCopy;
    OverwritePolicy overwrite = OverwritePolicy::Ask;
};

enum class ExportOutcome {
    Stopped,    // stopped before the run after its own message: a question kept the earlier output, a file cannot be replaced, another run holds the output
    Complete,   // "Export complete": every file in place
    Cancelled,  // "Export was cancelled": nothing put in place
};

struct ExportResult {
    ExportOutcome outcome = ExportOutcome::Stopped;
    // The options the run used, with its output folder and file; none when stopped.
    std::optional<preparation::RunOptions> options;
    // The files put in place, in the order they are listed to the user.
    std::vector<std::filesystem::path> published;
    // Sorted without regard to letter case, each once.
    std::vector<std::string> warnings;
    // How many occurrences the report had, how many went into the files, and
    // why each other one did not; empty unless complete.
    preparation::ExclusionReport exclusions;
    // Aggregated mode: the squares written, a row for each taxon in each square.
    long squares = 0;
};

class ExportJob {
public:
    // host and sink must outlive the job.
    ExportJob(const ExportHost& host, ExportRequest request, ExportSink& sink);
    ~ExportJob();
    ExportJob(const ExportJob&) = delete;
    ExportJob& operator=(const ExportJob&) = delete;

    // Steps of the caller's in place of the pipeline's (tests); they must outlive the job.
    void useSteps(ExportSteps& steps) { steps_ = &steps; }

    // Runs the export once. A failure leaves as platform::Error (another
    // error becomes one) after its message was told through the sink once:
    // marked as told, with the step it arose in. Whatever happens, the earlier
    // output stays as it was unless the result is Complete.
    ExportResult run();
    // The options of the run once it started (past the checks and questions),
    // also after it failed; none before.
    const std::optional<preparation::RunOptions>& startedOptions() const { return started_; }

private:
    ExportResult runChecked();

    ExportHost host_;
    ExportRequest request_;
    ExportSink& sink_;
    ExportSteps* steps_;
    std::optional<preparation::RunOptions> started_;
};

}  // namespace brindle::run
