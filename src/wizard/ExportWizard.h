// The export wizard as a model of its dialog: every control's state, the
// handlers, page checks and navigation, and the settings file. A view shows
// the controls and calls the handlers. At Finish the controls become the
// export's choices and its run options once, and the export job runs them;
// the wizard is the job's face, showing its messages and progress on the
// controls and through the UI services.
#pragma once

#include "platform/Error.h"
#include "run/ExportChoices.h"
#include "run/ExportJob.h"
#include "run/Validation.h"
#include "wizard/Controls.h"
#include "wizard/HostInterfaces.h"
#include "wizard/SettingsFile.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brindle::platform { class Registry; class UiServices; }
namespace brindle::run { class ExportSteps; }

namespace brindle::wizard {

using run::EValidation;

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
    WizardEnvironment(platform::UiServices& ui, IHostApplication& host, const platform::Registry& registry)
        : ui(ui), host(host), registry(registry) {}

    platform::UiServices& ui;
    IHostApplication& host;
    const platform::Registry& registry;
    // The export's steps; none: the preparation and the writers (tests give their own).
    run::ExportSteps* steps = nullptr;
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
    // Opens another read-only connection to that database, so that a run may
    // prepare its parts side by side; none where the host lends only its own.
    std::function<std::unique_ptr<db::Connection>()> openAnother;
};

class TdlgExportWizard final {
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
    ~TdlgExportWizard();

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

    // The controls as the export's choices, and as a run's options; the
    // options' output target is the one Finish last chose.
    run::ExportChoices Choices() const;
    preparation::RunOptions FrozenOptions() const;

    // --- services ---
    void SetProgressCaption(const std::string& text);
    void ShowWizardMessage(const std::string& text);
    // The general error report: the error's message with an error icon;
    // nothing for an error the person has been told already.
    void ShowErrorReport(const platform::Error& error);
    void ShowErrorReport(const std::exception& error);

    bool CancelRequested() const { return cancelRequested_; }
    RunOutcome LastOutcome() const { return lastOutcome_; }
    // The options of the last run that started; none before.
    const std::optional<preparation::RunOptions>& LastRunOptions() const { return lastRunOptions_; }
    // What the last export that ran gave back; none before one ran.
    const std::optional<run::ExportResult>& LastResult() const { return lastResult_; }
    // The files the last complete run put in place, in order; empty before one completed.
    std::vector<std::filesystem::path> LastPublishedFiles() const;
    // What the last complete run left out; none before one completed.
    std::optional<preparation::ExclusionReport> LastExclusions() const;
    preparation::ReportKind ReportKind() const { return reportKind_; }
    const std::filesystem::path& AddinPath() const { return addinPath_; }

private:
    class RunSink;

    explicit TdlgExportWizard(const WizardEnvironment& environment);

    void BuildForm();
    // Construction steps 2 to 8; false when the report was refused.
    bool Initialise();
    bool ProbeReport();
    db::Connection& HostConnection();
    // Next (+1) and Previous (-1): the active page's check, then the next page whose tab shows.
    void MovePage(int step);
    // Sets the controls to the choices, in the order their handlers need.
    void ApplyChoices(const run::ExportChoices& choices);

    // Finish: the output file from the save dialog (absolute, with the
    // format's extension); none when it was cancelled.
    std::optional<std::string> AskOutputFile();
    // The output folder as eOutputDir shows it once the file is chosen.
    static std::string FolderTextOf(const std::string& outputFile);
    // Finish, once the job's checks and questions are past: the dialog as it runs.
    void StartRunning();

    WizardEnvironment environment_;
    std::string caption_;
    ModalResult modalResult_ = ModalResult::None;
    std::shared_ptr<IRecorder2000> hostSettings_;
    // Borrowed from the host: never opened, closed or reconfigured here.
    db::Connection* hostConnection_ = nullptr;
    preparation::ReportKind reportKind_ = preparation::ReportKind::OccurrenceKeyAndType;
    std::filesystem::path addinPath_;
    bool cancelRequested_ = false;
    // OutputFolder (ending in "/") and OutputFile, as Finish chose them.
    std::string outputFolder_;
    std::string outputFile_;
    std::optional<preparation::RunOptions> lastRunOptions_;
    RunOutcome lastOutcome_ = RunOutcome::NotRun;
    std::optional<run::ExportResult> lastResult_;
};

}  // namespace brindle::wizard
