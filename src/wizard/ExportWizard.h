// The export wizard as a model of its dialog: every control's state, the
// handlers, page checks and navigation, the settings file, and the export run
// that Finish starts. A view shows the controls and calls the handlers; the
// run steps see the wizard as their RunContext.
#pragma once

#include "preparation/RunContext.h"
#include "wizard/Controls.h"
#include "wizard/ExportSteps.h"
#include "wizard/HostInterfaces.h"
#include "wizard/RunWarnings.h"
#include "wizard/SettingsFile.h"
#include "wizard/WizardValidation.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace brindle::platform { class Registry; class UiServices; }

namespace brindle::wizard {

enum class TModalResult { None, Ok, Cancel };

// How the last Finish ended, for a batch caller; errors leave by exception.
enum class TRunOutcome {
    NotRun,     // Finish was not pressed, or a page check failed
    Stopped,    // stopped before the run after its own message (a dialog or a question cancelled, a file kept)
    Complete,   // "Export complete"
    Cancelled,  // "Export was cancelled"
};

// What the wizard is given. The references must outlive the wizard.
struct TWizardEnvironment {
    TWizardEnvironment(platform::UiServices& ui, IHostApplication& host, const platform::Registry& registry,
                       TExportSteps& steps)
        : ui(ui), host(host), registry(registry), steps(steps) {}

    platform::UiServices& ui;
    IHostApplication& host;
    const platform::Registry& registry;
    TExportSteps& steps;
    // The file LoadSettings reads; empty: nothing is read and the form keeps its
    // initial values (with the documents folder as output folder).
    std::filesystem::path settingsFile = DefaultSettingsFile();
    // The file SaveSettings writes when given no path.
    std::filesystem::path defaultSettingsFile = DefaultSettingsFile();
    // Whether closing (with any result but Cancel) writes defaultSettingsFile.
    bool saveSettingsOnClose = true;
    // The add-in folder; when empty, the host's registry value "Addin Path".
    std::optional<std::filesystem::path> addinPath;
};

class TdlgExportWizard final : public preparation::RunContext {
public:
    static constexpr int kOutputPage = 0;
    static constexpr int kGridPage = 1;
    static constexpr int kNonCompatibleGridsPage = 2;
    static constexpr int kRegionPage = 3;

    // Builds the wizard: translated form, settings loaded, the host's connection
    // borrowed, the report probed, page 0 active. Returns nothing when the report
    // has no occurrence keys (the user has been told). Any other error passes on,
    // after the destruction that the settings file asks for.
    static std::unique_ptr<TdlgExportWizard> Create(const TWizardEnvironment& environment);
    // Gives the host's connection back and saves the settings unless the result is Cancel.
    ~TdlgExportWizard() override;

    TdlgExportWizard(const TdlgExportWizard&) = delete;
    TdlgExportWizard& operator=(const TdlgExportWizard&) = delete;

    // --- the form ---
    std::string Caption;
    TModalResult ModalResult = TModalResult::None;

    TPageControl pcWizard;
    TTabSheet tsOutput, tsGrid, tsNonCompatibleGrids, tsRegion;
    // tsOutput
    TRadioGroup rgOutputMode, rgSynonymHandling, rgOutputFileFormat;
    TLabel Label1;
    TEdit eOutputDir;
    TButton btnSelectDir;
    // tsGrid
    TLabel lblOutputFinestInstruct, lblOutputAggregatedInstruct;
    TRadioGroup rgGridSystem;
    // tsNonCompatibleGrids
    TGroupBox gbNonCompatibleGrids;
    TRadioGroup rgNonGermanGridConversion, rgGermanGridConversions;
    TGroupBox gbGermanGridConversions;
    TCheckBox chkDiscardQYX, chkDiscardQQQ;
    TRadioGroup rgResolveConflicts;
    // tsRegion
    TLabel Label4;
    TMemo mmMTBsToInclude;
    // under the page control, uncovered during a run
    TLabel lblExportProgress;
    TProgressBar ProgressBar;
    // Finish shares Next's place and covers it when visible.
    TButton btnCancel, btnPrev, btnNext, btnFinish;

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
    void Close() { ModalResult = TModalResult::Cancel; }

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
    // ESettingsValue for a value that does not convert.
    void LoadSettings();
    // Writes the eleven lines to path, or to the default file when none is given.
    void SaveSettings(const std::optional<std::filesystem::path>& path = std::nullopt);
    TSettingsEntries SettingsEntries() const;

    // --- services ---
    void SetProgressCaption(const std::string& text);
    void ShowWizardMessage(const std::string& text);
    // The general error report: the error's message with an error icon.
    void ShowErrorReport(const std::exception& error);

    bool CancelRequested() const { return cancelRequested_; }
    const TRunWarnings& RunWarnings() const { return runWarnings_; }
    TRunOutcome LastOutcome() const { return lastOutcome_; }

    // --- RunContext ---
    db::Connection& hostConnection() override;
    preparation::ReportKind reportKind() const override { return reportKind_; }
    std::filesystem::path addinPath() const override { return addinPath_; }
    const platform::Registry& registry() const override { return environment_.registry; }
    platform::UiServices& ui() override { return environment_.ui; }
    // The controls' current values (refreshed on each call).
    const preparation::RunOptions& options() const override;
    const preparation::RunValues& values() const override { return runValues_; }
    bool cancelRequested() const override { return cancelRequested_; }
    void addRunWarning(const std::string& text) override { runWarnings_.Add(text); }
    void setProgressCaption(const std::string& text) override { SetProgressCaption(text); }
    void showWizardMessage(const std::string& text) override { ShowWizardMessage(text); }
    void setProgress(int position) override;

private:
    explicit TdlgExportWizard(const TWizardEnvironment& environment);

    void BuildForm();
    // Construction steps 2 to 8; false when the report was refused.
    bool Initialise();
    bool ProbeReport();

    // Finish, phase 1: sets OutputFolder and OutputFile; false when a step stopped.
    bool ChooseOutputTarget();
    bool ChooseShapeTarget(const std::string& chosen);
    bool ChooseCsvTarget(const std::string& chosen);
    bool ChooseDbfTarget();
    std::optional<std::string> AskOutputFile(const std::string& filter, const std::string& pattern,
                                             const std::string& extension, const std::string& proposed);
    void TakeFolderOfOutputFile();
    // Finish, phase 2.
    void RunExport();
    void SetRunValues();
    void RunDbfOutput(bool aggregated);
    void DropInterimTable();

    void ApplyRadioSetting(const TSettingsFile& file, TRadioGroup& group);
    void ApplyCheckSetting(const TSettingsFile& file, TCheckBox& box);

    TWizardEnvironment environment_;
    std::shared_ptr<IRecorder2000> hostSettings_;
    // Borrowed from the host: never opened, closed or reconfigured here.
    db::Connection* hostConnection_ = nullptr;
    preparation::ReportKind reportKind_ = preparation::ReportKind::OccurrenceKeyAndType;
    std::filesystem::path addinPath_;
    bool cancelRequested_ = false;
    TRunWarnings runWarnings_;
    preparation::RunValues runValues_;
    mutable preparation::RunOptions runOptions_;
    TRunOutcome lastOutcome_ = TRunOutcome::NotRun;
};

}  // namespace brindle::wizard
