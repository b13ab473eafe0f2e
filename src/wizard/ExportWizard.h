// The export wizard as a model of its dialog: every control's state, the
// handlers, page checks and navigation, the settings file, and the export run
// that Finish starts. A view shows the controls and calls the handlers. At
// Finish the controls become a run's typed options once; the run's steps see
// the wizard only as their feedback (progress, messages, warnings, cancel).
#pragma once

#include "preparation/Exclusions.h"
#include "preparation/RunContext.h"
#include "preparation/RunWarnings.h"
#include "wizard/Controls.h"
#include "wizard/ExportSteps.h"
#include "wizard/HostInterfaces.h"
#include "wizard/SettingsFile.h"
#include "wizard/WizardValidation.h"
#include "writers/OutputLock.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brindle::platform { class Registry; class UiServices; }

namespace brindle::wizard {

// How the dialog closes; None while it stays open.
enum class ModalResult { None, Ok, Cancel };

// How the last Finish ended, for a batch caller; errors leave by exception.
enum class RunOutcome {
    NotRun,     // Finish was not pressed, or a page check failed
    Stopped,    // stopped before the run after its own message (a dialog or a question cancelled, a file kept)
    Complete,   // "Export complete"
    Cancelled,  // "Export was cancelled"
};

// What the wizard is given. The references must outlive the wizard.
struct WizardEnvironment {
    WizardEnvironment(platform::UiServices& ui, IHostApplication& host, const platform::Registry& registry,
                      ExportSteps& steps)
        : ui(ui), host(host), registry(registry), steps(steps) {}

    platform::UiServices& ui;
    IHostApplication& host;
    const platform::Registry& registry;
    ExportSteps& steps;
    // The file LoadSettings reads; empty: nothing is read and the form keeps its
    // initial values (with the documents folder as output folder).
    std::filesystem::path settingsFile = DefaultSettingsFile();
    // The file SaveSettings writes when given no path.
    std::filesystem::path defaultSettingsFile = DefaultSettingsFile();
    // Whether closing (with any result but Cancel) writes defaultSettingsFile.
    bool saveSettingsOnClose = true;
    // The add-in folder; when empty, the host's registry value "Addin Path".
    std::optional<std::filesystem::path> addinPath;
    // The records database file the host's connection reads, when the host
    // knows it: no export writes over it, by whatever name or link.
    std::optional<std::filesystem::path> recordsDatabase;
};

class TdlgExportWizard final : public preparation::RunFeedback {
public:
    static constexpr int kOutputPage = 0;
    static constexpr int kGridPage = 1;
    static constexpr int kNonCompatibleGridsPage = 2;
    static constexpr int kRegionPage = 3;

    // Builds the wizard: translated form, settings loaded, the host's connection
    // borrowed, the report probed, page 0 active. Returns nothing when the report
    // has no occurrence keys (the user has been told). Any other error passes on,
    // after the destruction that the settings file asks for.
    static std::unique_ptr<TdlgExportWizard> Create(const WizardEnvironment& environment);
    // Gives the host's connection back and saves the settings unless the result is Cancel.
    ~TdlgExportWizard() override;

    TdlgExportWizard(const TdlgExportWizard&) = delete;
    TdlgExportWizard& operator=(const TdlgExportWizard&) = delete;

    // --- the form ---
    const std::string& caption() const { return caption_; }
    // Set by Cancel and by Finish; a view closes the dialog once it is not None.
    ModalResult modalResult() const { return modalResult_; }

    PageControl pcWizard{"pcWizard"};
    TabSheet tsOutput{"tsOutput"}, tsGrid{"tsGrid"}, tsNonCompatibleGrids{"tsNonCompatibleGrids"},
        tsRegion{"tsRegion"};
    // tsOutput
    RadioGroup rgOutputMode{"rgOutputMode"}, rgSynonymHandling{"rgSynonymHandling"},
        rgOutputFileFormat{"rgOutputFileFormat"};
    Label Label1{"Label1"};
    Edit eOutputDir{"eOutputDir"};
    Button btnSelectDir{"btnSelectDir", "..."};
    // tsGrid
    Label lblOutputFinestInstruct{"lblOutputFinestInstruct"}, lblOutputAggregatedInstruct{"lblOutputAggregatedInstruct"};
    RadioGroup rgGridSystem{"rgGridSystem"};
    // tsNonCompatibleGrids
    GroupBox gbNonCompatibleGrids{"gbNonCompatibleGrids"};
    RadioGroup rgNonGermanGridConversion{"rgNonGermanGridConversion"}, rgGermanGridConversions{"rgGermanGridConversions"};
    GroupBox gbGermanGridConversions{"gbGermanGridConversions"};
    CheckBox chkDiscardQYX{"chkDiscardQYX"}, chkDiscardQQQ{"chkDiscardQQQ"};
    RadioGroup rgResolveConflicts{"rgResolveConflicts"};
    // tsRegion
    Label Label4{"Label4"};
    Memo mmMTBsToInclude{"mmMTBsToInclude"};
    // under the page control, uncovered during a run
    Label lblExportProgress{"lblExportProgress"};
    wizard::ProgressBar ProgressBar{"ProgressBar"};
    // Finish shares Next's place and covers it when visible.
    Button btnCancel{"btnCancel"}, btnPrev{"btnPrev"}, btnNext{"btnNext"}, btnFinish{"btnFinish"};

    // --- handlers ---
    void rgOutputModeClick();
    void rgGridSystemClick();
    void btnNextClick();
    void btnPrevClick();
    void btnCancelClick();
    void pcWizardChanging(bool& allowChange);
    void pcWizardChange();
    void btnSelectDirClick();
    // The export: checks, output target, run, outcome. A failed page check
    // leaves as EValidation for the general error report (ShowErrorReport);
    // a step's unhandled error leaves after the clean-up.
    void btnFinishClick();
    // The title bar's close button: the result Cancel, without a cancel request.
    void Close() { modalResult_ = ModalResult::Cancel; }

    void UpdateButtons();

    // --- checks; each throws EValidation ---
    void ValidateActivePage();
    void ValidateAll();
    void ValidateOutputPage();
    void ValidateGridPage();
    void ValidateConversionPage();
    void ValidateRegionPage();

    // --- settings file ---
    // Applies the settings file of the environment to the controls. Throws
    // SettingsValueError for a value that does not convert.
    void LoadSettings();
    // Writes the eleven lines to path, or to the default file when none is given.
    void SaveSettings(const std::optional<std::filesystem::path>& path = std::nullopt);
    SettingsEntries CurrentSettings() const;

    // The controls as a run's options; the output target as Finish last chose it.
    preparation::RunOptions FrozenOptions() const;

    // --- services ---
    void SetProgressCaption(const std::string& text);
    void ShowWizardMessage(const std::string& text);
    // The general error report: the error's message with an error icon;
    // nothing for a shapefile error whose writer has shown it already.
    void ShowErrorReport(const std::exception& error);

    bool CancelRequested() const { return cancelRequested_; }
    const preparation::RunWarnings& RunWarnings() const { return runWarnings_; }
    RunOutcome LastOutcome() const { return lastOutcome_; }
    // The options of the last run that started; none before.
    const std::optional<preparation::RunOptions>& LastRunOptions() const { return lastRunOptions_; }
    // The files the last complete run put in place, in order; empty before one completed.
    const std::vector<std::filesystem::path>& LastPublishedFiles() const { return lastPublished_; }
    // What the last complete run left out; none before one completed.
    const std::optional<preparation::ExclusionReport>& LastExclusions() const { return lastExclusions_; }
    preparation::ReportKind ReportKind() const { return reportKind_; }
    const std::filesystem::path& AddinPath() const { return addinPath_; }

    // --- feedback to the run ---
    bool cancelRequested() const override { return cancelRequested_; }
    void addRunWarning(const std::string& text) override { runWarnings_.Add(text); }
    void setProgressCaption(const std::string& text) override { SetProgressCaption(text); }
    void showWizardMessage(const std::string& text) override { ShowWizardMessage(text); }
    void setProgress(int position) override { ProgressBar.setPosition(position); }

private:
    explicit TdlgExportWizard(const WizardEnvironment& environment);

    void BuildForm();
    // Construction steps 2 to 8; false when the report was refused.
    bool Initialise();
    bool ProbeReport();
    db::Connection& HostConnection();
    // Next (+1) and Previous (-1): the active page's check, then the next page whose tab shows.
    void MovePage(int step);

    // Finish, phase 1: sets OutputFolder and OutputFile and takes the output's
    // lock into lock; false when a step stopped. Throws EValidation for a
    // target the run must not write (see CheckOutputTarget).
    bool ChooseOutputTarget(std::optional<writers::OutputLock>& lock);
    bool ChooseFileTarget(const std::string& chosen, std::optional<writers::OutputLock>& lock);
    bool ChooseFolderTarget(std::optional<writers::OutputLock>& lock);
    // Takes the output's lock; false (after the message) while another run holds it.
    bool LockOutput(const std::filesystem::path& output, bool intoFolder, std::optional<writers::OutputLock>& lock);
    // Refuses (EValidation) an output file (empty for output into folder)
    // without the format's extension, a target one of whose files would be
    // the records database, and a target in the add-in folder.
    void CheckOutputTarget(const std::string& folder, const std::string& file) const;
    std::optional<std::string> AskOutputFile();
    void TakeFolderOfOutputFile();
    // Finish, phase 2; the output's lock is held throughout.
    void RunExport();

    void ApplyRadioSetting(const SettingsFile& file, RadioGroup& group);
    void ApplyCheckSetting(const SettingsFile& file, CheckBox& box);

    WizardEnvironment environment_;
    std::string caption_;
    ModalResult modalResult_ = ModalResult::None;
    std::shared_ptr<IRecorder2000> hostSettings_;
    // Borrowed from the host: never opened, closed or reconfigured here.
    db::Connection* hostConnection_ = nullptr;
    preparation::ReportKind reportKind_ = preparation::ReportKind::OccurrenceKeyAndType;
    std::filesystem::path addinPath_;
    bool cancelRequested_ = false;
    preparation::RunWarnings runWarnings_;
    // OutputFolder (ending in "/") and OutputFile, as Finish chose them.
    std::string outputFolder_;
    std::string outputFile_;
    std::optional<preparation::RunOptions> lastRunOptions_;
    std::vector<std::filesystem::path> lastPublished_;
    RunOutcome lastOutcome_ = RunOutcome::NotRun;
    std::optional<preparation::ExclusionReport> lastExclusions_;
};

}  // namespace brindle::wizard
