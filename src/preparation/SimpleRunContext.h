// A plain RunContext for tests, benchmarks and batch use: holds the values it is
// given and records captions, messages, warnings and progress.
#pragma once

#include "platform/Registry.h"
#include "preparation/RunContext.h"

#include <string>
#include <vector>

namespace brindle::preparation {

class SimpleRunContext : public RunContext {
public:
    // connection and ui must outlive the context.
    SimpleRunContext(db::Connection& connection, platform::UiServices& ui,
                     std::filesystem::path addinPath, platform::Registry registry = {});

    db::Connection& hostConnection() override { return connection_; }
    ReportKind reportKind() const override { return reportKind_; }
    std::filesystem::path addinPath() const override { return addinPath_; }
    const platform::Registry& registry() const override { return registry_; }
    platform::UiServices& ui() override { return ui_; }
    const RunOptions& options() const override { return options_; }
    const RunValues& values() const override { return values_; }

    bool cancelRequested() const override { return cancelRequested_; }
    void addRunWarning(const std::string& text) override;
    // Pumps messages through ui() after recording the caption.
    void setProgressCaption(const std::string& text) override;
    void showWizardMessage(const std::string& text) override;
    void setProgress(int position) override;

    // Sets the run values of a target grid system ("MTB" ... "MTBQYX") and the
    // matching rgGridSystem item, as Finish does.
    void setTargetGridSystem(const std::string& gridSystem);

    RunOptions& mutableOptions() { return options_; }
    RunValues& mutableValues() { return values_; }
    platform::Registry& mutableRegistry() { return registry_; }
    void setReportKind(ReportKind kind) { reportKind_ = kind; }
    void requestCancel() { cancelRequested_ = true; }

    // Sorted without regard to letter case, no duplicates.
    const std::vector<std::string>& runWarnings() const { return runWarnings_; }
    const std::vector<std::string>& captions() const { return captions_; }
    const std::vector<std::string>& messages() const { return messages_; }
    const std::vector<int>& progress() const { return progress_; }

private:
    db::Connection& connection_;
    platform::UiServices& ui_;
    std::filesystem::path addinPath_;
    platform::Registry registry_;
    ReportKind reportKind_ = ReportKind::TaxonOccurrenceKey;
    RunOptions options_;
    RunValues values_;
    bool cancelRequested_ = false;
    std::vector<std::string> runWarnings_;
    std::vector<std::string> captions_;
    std::vector<std::string> messages_;
    std::vector<int> progress_;
};

}  // namespace brindle::preparation
