// One export from start to end; see ExportJob.h. Earlier output is never
// deleted beforehand: the questions decide whether it may be replaced, and a
// complete run replaces it by renaming its own files into place.
#include "run/ExportJob.h"

#include "db/Connection.h"
#include "db/Statements.h"
#include "platform/Error.h"
#include "platform/Folders.h"
#include "platform/I18n.h"
#include "platform/Registry.h"
#include "platform/RunWarnings.h"
#include "preparation/InterimTable.h"
#include "preparation/RunContext.h"
#include "run/ExcludedList.h"
#include "run/ExportSink.h"
#include "run/ExportSteps.h"
#include "run/OutputLock.h"
#include "run/OutputTarget.h"
#include "run/Staging.h"
#include "writers/OutputFormats.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <system_error>
#include <thread>

namespace brindle::run {
namespace {

namespace fs = std::filesystem;
using platform::RunStep;
using platform::tr;

// The folders a run writes into while it lasts, each with the folder its
// files go to: a message names a file as the user chose it, never by the
// staging folder that holds it until the run is complete.
class ShownFolders {
public:
    void add(const std::string& staging, const std::string& shown) { folders_.emplace_back(staging, shown); }
    std::string of(std::string text) const {
        for (const auto& [staging, shown] : folders_)
            for (std::size_t at; (at = text.find(staging)) != std::string::npos;)
                text.replace(at, staging.size(), shown);
        return text;
    }

private:
    std::vector<std::pair<std::string, std::string>> folders_;
};

// What the steps say goes on to the face, but the warnings, which the job
// keeps and tells after the run.
class JobFeedback final : public platform::Feedback {
public:
    JobFeedback(ExportSink& sink, const ShownFolders& shown) : sink_(sink), shown_(shown) {}

    void tell(const platform::Message& message) override {
        sink_.tell({shown_.of(message.text), message.caption, message.icon});
    }
    bool ask(const platform::Question& question) override {
        return sink_.ask({shown_.of(question.text), question.caption, question.icon, question.kind});
    }
    void warn(const std::string& text) override { warnings_.Add(text); }
    void setCaption(const std::string& text) override { sink_.setCaption(text); }
    void setProgress(int position) override { sink_.setProgress(position); }
    void pump() override { sink_.pump(); }
    bool cancelRequested() const override { return sink_.cancelRequested(); }
    void setBusy(bool busy) override { sink_.setBusy(busy); }
    using Feedback::tell;

    const platform::RunWarnings& warnings() const { return warnings_; }

private:
    ExportSink& sink_;
    const ShownFolders& shown_;
    platform::RunWarnings warnings_;
};

PipelineSteps& pipelineSteps() {
    static PipelineSteps steps;  // holds nothing: every call works on the run it is given
    return steps;
}

// The output folder and file of the run, from the target.
void takeTarget(preparation::RunOptions& options, const ExportTarget& target) {
    std::error_code error;
    fs::path output = fs::absolute(target.output, error);
    if (error) output = target.output;
    if (writers::outputFormat(options.format).writesIntoFolder()) {
        options.outputFolder = platform::withTrailingSeparator(output);
        options.outputFile.clear();
    } else {
        options.outputFile = output.string();
        options.outputFolder = platform::withTrailingSeparator(output.parent_path());
    }
}

std::optional<fs::path> absoluteList(const std::optional<fs::path>& list) {
    if (!list) return std::nullopt;
    std::error_code error;
    const fs::path absolute = fs::absolute(*list, error);
    return error ? *list : absolute;
}

bool sameFolder(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

void writeBytes(const fs::path& written, const fs::path& named, const std::string& bytes) {
    std::ofstream out(written, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (out) out.close();
    if (!out)
        throw platform::Error(platform::formatText(tr("Cannot write the settings file %s"), {named.string()}), named,
                              RunStep::Writing);
}

// Drops what the run built on the connection for its writers; an error here
// gives way to one that is already on its way out.
void dropRunTables(preparation::RunContext& run, bool quietly) {
    try {
        preparation::DropInterimTable(run);
    } catch (const std::exception&) {
        if (!quietly) throw;
    }
}

// Throws the error again, naming its files as the user chose them.
[[noreturn]] void rethrowNamed(platform::Error& error, const ShownFolders& shown) {
    const std::string text = shown.of(error.what());
    if (text == error.what() && shown.of(error.file().string()) == error.file().string()) throw;
    platform::Error named(text, shown.of(error.file().string()), error.step());
    if (error.told()) named.markTold();
    throw named;
}

void tellOnce(ExportSink& sink, platform::Error& error) {
    if (error.told()) return;
    sink.tell({error.what(), tr("Brindle"), platform::MessageIcon::Error});
    error.markTold();
}

}  // namespace

int DefaultJobs(const platform::Registry& registry) {
    if (const auto set = registry.readDword(platform::kHostUserSettingsKey, kJobsSetting); set && *set >= 1 && *set <= 64)
        return static_cast<int>(*set);
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(std::min(cores, 16U));
}

std::optional<preparation::ReportKind> ProbeReportKind(db::Connection& connection) {
    const auto& sql = db::statementCatalogue(connection.dialect()).report;
    try {
        connection.query(sql.probeOccurrenceKeyAndType).eof();
        return preparation::ReportKind::OccurrenceKeyAndType;
    } catch (const db::DatabaseError&) {
    }
    try {
        connection.query(sql.probeTaxonOccurrenceKey).eof();
        return preparation::ReportKind::TaxonOccurrenceKey;
    } catch (const db::DatabaseError&) {
    }
    return std::nullopt;
}

ExportJob::ExportJob(const ExportHost& host, ExportRequest request, ExportSink& sink)
    : host_(host), request_(std::move(request)), sink_(sink), steps_(&pipelineSteps()) {}

ExportJob::~ExportJob() = default;

ExportResult ExportJob::run() {
    try {
        return runChecked();
    } catch (platform::Error& error) {
        tellOnce(sink_, error);
        throw;
    } catch (const std::exception& error) {
        platform::Error failure(error.what());
        tellOnce(sink_, failure);
        throw failure;
    }
}

ExportResult ExportJob::runChecked() {
    RunStep step = RunStep::Options;
    try {
        // --- the target: checks, lock, earlier output ---
        preparation::RunOptions options = request_.options;
        takeTarget(options, request_.target);
        const TargetFiles files = targetFiles(options, absoluteList(request_.target.excludedList));
        CheckOutputTarget(options, files, host_.recordsDatabase, host_.addinPath);

        step = RunStep::Target;
        const bool intoFolder = writers::outputFormat(options.format).writesIntoFolder();
        // Held from here to the publication, so a second run into the same
        // output waits for this one instead of mixing with it.
        std::optional<OutputLock> lock;
        try {
            lock.emplace(intoFolder ? fs::path(options.outputFolder) : fs::path(options.outputFile), intoFolder);
        } catch (OutputBusy& busy) {
            tellOnce(sink_, busy);
            return {};
        }
        ShownFolders shown;
        JobFeedback feedback(sink_, shown);
        const OverwriteAnswer answer = [this](const platform::Question& question) {
            switch (request_.overwrite) {
                case OverwritePolicy::Ask: return sink_.ask(question);
                case OverwritePolicy::Replace: sink_.answered(question, true); return true;
                case OverwritePolicy::Keep: sink_.answered(question, false); return false;
            }
            return false;
        };
        if (!MayReplaceEarlierOutput(options, files, answer, feedback)) return {};

        // --- the run, into staging ---
        sink_.runStarting();
        // Each removed with whatever it holds unless the run completes and publishes.
        StagingFolder staging(options.outputFolder);
        options.stagingFolder = staging.path();
        shown.add(staging.path(), options.outputFolder);
        std::optional<StagingFolder> listStaging;
        if (files.excludedList && !sameFolder(files.excludedList->parent_path(), options.outputFolder)) {
            listStaging.emplace(files.excludedList->parent_path());
            shown.add(listStaging->path(), platform::withTrailingSeparator(files.excludedList->parent_path()));
        }


        try {
            ExportResult result;
            result.options = options;
            started_ = options;
            preparation::RunContext run({host_.connection, host_.reportKind, host_.addinPath, host_.registry,
                                         host_.openAnother, host_.jobs},
                                        options, feedback);
            try {
                step = RunStep::Preparation;
                steps_->Prepare(run);
                // A Cancel seen during the preparation stops the run before any file is written.
                if (!feedback.cancelRequested()) {
                    step = RunStep::Writing;
                    steps_->Write(run);
                    writeBytes(options.writtenPath(files.settingsCopy), files.settingsCopy, request_.settingsCopy);
                }
            } catch (...) {
                // A statement or script stopped by Cancel ends the run as cancelled, not failed.
                if (!feedback.cancelRequested()) {
                    dropRunTables(run, true);
                    throw;
                }
            }

            // A Cancel pressed while the last file was written still counts: nothing is published.
            feedback.pump();
            if (feedback.cancelRequested()) {
                dropRunTables(run, true);
                result.outcome = ExportOutcome::Cancelled;
                sink_.tell(tr("Export was cancelled"), tr("Brindle"));
                return result;
            }
            std::optional<ExcludedListFile> list;
            if (files.excludedList) {
                const StagingFolder& holder = listStaging ? *listStaging : staging;
                list.emplace(fs::path(holder.path()) / files.excludedList->filename());
            }
            const preparation::LeftOutSink toList = [&list](const std::string& key, preparation::ExclusionCause cause) {
                list->add(key, cause);
            };
            try {
                result.exclusions = steps_->LeftOut(run, list ? toList : preparation::LeftOutSink());
                if (options.aggregated()) result.squares = steps_->SquaresWritten(run);
            } catch (...) {
                // A list that cannot be written fails the run, which leaves nothing on the connection.
                dropRunTables(run, true);
                throw;
            }
            dropRunTables(run, false);
            if (list) list->close();

            // --- the publication and the outcome ---
            step = RunStep::Publishing;
            std::vector<fs::path> published = files.output;
            const std::vector<fs::path>& named = run.publishedFiles();
            published.insert(published.end(), named.begin(), named.end());
            published.push_back(files.settingsCopy);
            if (files.excludedList && !listStaging) published.push_back(*files.excludedList);
            result.published = staging.publish(published);
            if (listStaging) {
                for (const fs::path& file : listStaging->publish({*files.excludedList})) result.published.push_back(file);
            }
            result.outcome = ExportOutcome::Complete;
            result.warnings = feedback.warnings().Texts();

            sink_.tell(tr("Export complete"), tr("Brindle"));
            if (!feedback.warnings().Empty()) sink_.tell(feedback.warnings().Text(), tr("Brindle"));
            if (result.exclusions.written() <= 0) {
                const std::string text =
                    result.exclusions.reported() == 0
                        ? tr("The report holds no taxon occurrences, so the files hold no rows.")
                        : platform::formatText(tr("No row was written: all %s occurrences of the report were left out."),
                                               {std::to_string(result.exclusions.reported())});
                sink_.tell({text, tr("Warning"), platform::MessageIcon::Warning});
            }
            return result;
        } catch (platform::Error& error) {
            error.passStep(step);
            rethrowNamed(error, shown);
        } catch (const std::exception& error) {
            throw platform::Error(shown.of(error.what()), {}, step);
        }
    } catch (platform::Error& error) {
        error.passStep(step);
        throw;
    } catch (const std::exception& error) {
        throw platform::Error(error.what(), {}, step);
    }
}

}  // namespace brindle::run
