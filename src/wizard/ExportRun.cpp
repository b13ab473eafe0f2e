// Finish: the page checks, the output file from the save dialog, and the
// export job with the wizard as its face: the job's messages and questions in
// the UI services' boxes, its captions and progress on the controls, Cancel
// from the Cancel button.
#include "wizard/ExportWizard.h"

#include "platform/Folders.h"
#include "platform/I18n.h"
#include "platform/ui/UiServices.h"
#include "run/ExportSink.h"
#include "writers/OutputFormats.h"

#include <system_error>

namespace brindle::wizard {
namespace fs = std::filesystem;
namespace {

using platform::tr;

// A fixed German text of the save dialog, not translated.
constexpr const char* kSaveDialogTitle = "Daten speichern";

const writers::OutputFormatFacts& chosenFormat(const RadioGroup& group) {
    return writers::outputFormatOfItem(writers::formatRowOfWizardItem(group.itemIndex()));
}

}  // namespace

// The job's face on the wizard.
class TdlgExportWizard::RunSink final : public run::ExportSink {
public:
    explicit RunSink(TdlgExportWizard& wizard) : wizard_(wizard), ui_(wizard.environment_.ui) {}

    void tell(const platform::Message& message) override {
        ui_.messageBox(message.text, message.caption, message.icon, platform::MessageButtons::Ok);
    }
    bool ask(const platform::Question& question) override {
        return ui_.messageBox(question.text, question.caption, question.icon, platform::MessageButtons::OkCancel) ==
               platform::MessageAnswer::Ok;
    }
    void setCaption(const std::string& text) override { wizard_.SetProgressCaption(text); }
    void setProgress(int position) override { wizard_.ProgressBar.setPosition(position); }
    void pump() override { ui_.processMessages(); }
    bool cancelRequested() const override { return wizard_.cancelRequested_; }
    void setBusy(bool busy) override { ui_.setBusyCursor(busy); }
    void runStarting() override { wizard_.StartRunning(); }
    using Feedback::tell;

private:
    TdlgExportWizard& wizard_;
    platform::UiServices& ui_;
};

void TdlgExportWizard::btnFinishClick() {
    lastOutcome_ = RunOutcome::NotRun;
    lastResult_.reset();
    // A failed check leaves for the general error report; the dialog stays on its page.
    ValidateAll();

    outputFolder_ = platform::withTrailingSeparator(eOutputDir.text());
    outputFile_.clear();
    const writers::OutputFormatFacts& format = chosenFormat(rgOutputFileFormat);
    run::ExportChoices choices = Choices();
    if (!format.writesIntoFolder()) {
        const auto chosen = AskOutputFile();
        if (!chosen) {
            lastOutcome_ = RunOutcome::Stopped;
            return;
        }
        outputFile_ = *chosen;
        // The copy records the folder the edit will show once the run starts.
        choices.outputDir = FolderTextOf(outputFile_);
    }
    // Before anything is asked or written: the copy is written after the data.
    const SettingsEntries settings = SettingsEntriesOf(choices);
    ValidateSettingsEntries(settings);

    run::ExportRequest request;
    request.options = run::FreezeChoices(choices);
    request.target.output = format.writesIntoFolder() ? fs::path(outputFolder_) : fs::path(outputFile_);
    request.settingsCopy = SettingsFileText(settings);
    request.overwrite = run::OverwritePolicy::Ask;
    const run::ExportHost host{HostConnection(),          reportKind_,
                               addinPath_,                environment_.registry,
                               environment_.recordsDatabase, environment_.openAnother,
                               run::DefaultJobs(environment_.registry)};
    RunSink sink(*this);
    run::ExportJob job(host, std::move(request), sink);
    if (environment_.steps != nullptr) job.useSteps(*environment_.steps);

    run::ExportResult result;
    try {
        result = job.run();
    } catch (...) {
        if (job.startedOptions()) lastRunOptions_ = job.startedOptions();
        throw;
    }
    if (result.options) lastRunOptions_ = result.options;
    switch (result.outcome) {
        case run::ExportOutcome::Stopped: lastOutcome_ = RunOutcome::Stopped; break;
        case run::ExportOutcome::Complete: lastOutcome_ = RunOutcome::Complete; break;
        case run::ExportOutcome::Cancelled: lastOutcome_ = RunOutcome::Cancelled; break;
    }
    lastResult_ = std::move(result);
}

std::optional<std::string> TdlgExportWizard::AskOutputFile() {
    const writers::OutputFormatFacts& format = chosenFormat(rgOutputFileFormat);
    platform::SaveFileRequest request;
    request.title = kSaveDialogTitle;
    request.initialFolder = outputFolder_;
    request.filters = {{std::string(format.filterDescription), "*." + std::string(format.extension)}};
    request.filterIndex = 0;
    request.defaultExtension = format.extension;
    request.fileName = format.proposedFileName;
    request.askOverwrite = false;  // the export asks, in its format's words
    const auto chosen = environment_.ui.saveFileDialog(request);
    if (!chosen || chosen->empty()) return std::nullopt;
    // A name typed without an extension gets the format's, whether or not the dialog in use added it.
    const std::string named = writers::withFormatExtension(*chosen, format);
    std::error_code error;
    const fs::path absolute = fs::absolute(named, error);
    return error ? named : absolute.string();
}

std::string TdlgExportWizard::FolderTextOf(const std::string& outputFile) {
    // The edit shows the folder without its trailing separator (but for the root).
    return fs::path(outputFile).parent_path().string();
}

void TdlgExportWizard::StartRunning() {
    if (!outputFile_.empty()) {
        eOutputDir.setText(FolderTextOf(outputFile_));
        outputFolder_ = platform::withTrailingSeparator(fs::path(outputFile_).parent_path());
    }
    modalResult_ = ModalResult::Ok;
    btnFinish.setEnabled(false);
    btnPrev.setEnabled(false);
    pcWizard.setVisible(false);  // uncovers the progress caption and bar
}

std::vector<fs::path> TdlgExportWizard::LastPublishedFiles() const {
    if (!lastResult_ || lastResult_->outcome != run::ExportOutcome::Complete) return {};
    return lastResult_->published;
}

std::optional<preparation::ExclusionReport> TdlgExportWizard::LastExclusions() const {
    if (!lastResult_ || lastResult_->outcome != run::ExportOutcome::Complete) return std::nullopt;
    return lastResult_->exclusions;
}

}  // namespace brindle::wizard
