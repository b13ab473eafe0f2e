// The wizard's form, construction, handlers, page checks, settings file and
// the run's options. Finish and the export run are in ExportRun.cpp.
#include "wizard/ExportWizard.h"

#include "db/Connection.h"
#include "db/Statements.h"
#include "platform/Error.h"
#include "platform/I18n.h"
#include "platform/Regional.h"
#include "platform/Registry.h"
#include "platform/ui/UiServices.h"
#include "preparation/GridSystem.h"
#include "writers/OutputFormats.h"

#include <algorithm>
#include <system_error>

namespace brindle::wizard {
namespace {

using platform::tr;
using namespace preparation;

// Looks the texts up at the time of the call; N_ at the callers only marks them for translation.
std::vector<std::string> translated(std::initializer_list<const char*> items) {
    std::vector<std::string> texts;
    for (const char* item : items) texts.push_back(tr(item));
    return texts;
}

}  // namespace

// Gives null when ProbeReport refuses the report, after its message has been shown; other failures
// leave as exceptions.
std::unique_ptr<TdlgExportWizard> TdlgExportWizard::Create(const WizardEnvironment& environment) {
    std::unique_ptr<TdlgExportWizard> wizard(new TdlgExportWizard(environment));
    // An error here destroys the wizard, which saves its settings as they stand,
    // so a settings file that cannot be read is written anew for the next opening.
    if (!wizard->Initialise()) return nullptr;
    return wizard;
}

TdlgExportWizard::TdlgExportWizard(const WizardEnvironment& environment) : environment_(environment) {
    BuildForm();
}

// The order matters: the connection belongs to what hostSettings_ gives access to, so the pointer
// is cleared before the settings object is released. Saving needs neither, as it reads the
// controls, which still exist while this body runs.
TdlgExportWizard::~TdlgExportWizard() {
    // The host's connection is only given back, never closed.
    hostConnection_ = nullptr;
    hostSettings_.reset();
    // Cancel discards the edits made in the dialog; with any other result they are saved,
    // including when the wizard goes because Initialise failed.
    if (environment_.saveSettingsOnClose && modalResult_ != ModalResult::Cancel) {
        try {
            SaveSettings();
        } catch (const std::exception& error) {
            try {
                ShowErrorReport(error);
            } catch (...) {
                // Nothing may leave a destructor; the settings are only a convenience.
            }
        }
    }
}

// Sets captions, items, defaults and handlers before any settings are read, so LoadSettings finds
// a complete form to write over. Output mode and grid system get no default here and stay at -1
// until the settings or a click choose an item.
void TdlgExportWizard::BuildForm() {
    caption_ = tr("Brindle");

    tsOutput.setCaption(tr("Output"));
    tsGrid.setCaption(tr("Grid"));
    tsNonCompatibleGrids.setCaption(tr("Non-compatible grids"));
    tsNonCompatibleGrids.setTabVisible(false);
    tsRegion.setCaption(tr("Region"));
    // The positions are the page indices that ValidateActivePage and Initialise name by constants,
    // so a change of order must be made there too.
    pcWizard.setPages({&tsOutput, &tsGrid, &tsNonCompatibleGrids, &tsRegion});
    pcWizard.onChanging = [this](bool& allow) { pcWizardChanging(allow); };
    pcWizard.onChange = [this] { pcWizardChange(); };

    rgOutputMode.setCaption(tr("Please select the grid output mode:"));
    // The item order carries meaning: rgOutputModeClick and the saved settings work with the
    // index, 0 for the finest resolution and 1 for aggregation.
    rgOutputMode.setItems(translated({N_("Export all records at the finest grid resolution available"),
                                      N_("Aggregate observation data")}));
    rgOutputMode.onClick = [this] { rgOutputModeClick(); };

    rgSynonymHandling.setCaption(tr("Handling of synonyms:"));
    rgSynonymHandling.setItems(
        translated({N_("Treat synonyms as distinct names and include them separately in the output"),
                    N_("Only use the preferred names in the output")}));
    rgSynonymHandling.setItemIndex(0);

    rgOutputFileFormat.setCaption(tr("Please select the output file format"));
    std::vector<std::string> formats;
    // These are the formats the wizard offers, so an item's index may differ from the format's
    // row; Choices and ApplyChoices convert between the two.
    for (const writers::OutputFormatFacts* format : writers::wizardFormats()) formats.push_back(tr(format->item));
    rgOutputFileFormat.setItems(std::move(formats));
    rgOutputFileFormat.setItemIndex(0);

    Label1.setCaption(tr("Enter the directory to output files to:"));

    lblOutputFinestInstruct.setCaption(
        tr("For non MTB data, please select the grid system and output resolution for the data."));
    lblOutputFinestInstruct.setVisible(false);
    lblOutputAggregatedInstruct.setCaption(
        tr("Please select the default grid system and output resolution that data will be aggregated to where "
           "possible."));
    rgGridSystem.setCaption(tr("Grid system:"));
    std::vector<std::string> grids;
    // The items must keep the order of GridSystemId, because rgGridSystemClick casts the index
    // straight to it.
    for (const GridSystem& grid : gridSystems()) grids.push_back(tr(std::string(grid.name)));
    rgGridSystem.setItems(std::move(grids));
    rgGridSystem.onClick = [this] { rgGridSystemClick(); };

    gbNonCompatibleGrids.setCaption(tr("How should non-compatible grids be handled?"));
    rgNonGermanGridConversion.setCaption(tr("Non-German Grids"));
    rgNonGermanGridConversion.setItems(translated(
        {N_("Convert non German grid system data into the target system"), N_("Discard non-German grid system data")}));
    // Data in non-German grids is discarded unless the settings or the user choose conversion.
    rgNonGermanGridConversion.setItemIndex(1);
    // Of the two German-grid controls in one place, the check boxes show until a
    // grid system with conversions is chosen.
    rgGermanGridConversions.setCaption(tr("German grids"));
    rgGermanGridConversions.setVisible(false);
    gbGermanGridConversions.setCaption(tr("German grids"));
    chkDiscardQYX.setCaption(tr("Discard MTBQYX data"));
    chkDiscardQQQ.setCaption(tr("Discard MTBQQ and MTBQQQ data"));
    rgResolveConflicts.setCaption(tr("Conflict Resolution"));
    rgResolveConflicts.setItems(
        translated({N_("Keep larger grid squares when more recent than smaller grid squares."),
                    N_("Discard larger grid squares even when more recent than smaller grid squares.")}));
    rgResolveConflicts.setItemIndex(0);

    Label4.setCaption(
        tr("By default only Observations that fall into a valid MTB notation (between upper left 0900 and lower "
           "right 8756) will be exported. You can override this by specifying MTB squares to include in the "
           "following box. Each square is a 4 digit number, separated by a semi-colon (;)."));

    lblExportProgress.setCaption(tr("Export Progress"));
    btnCancel.setCaption(tr("Cancel"));
    btnPrev.setCaption(tr("Previous"));
    btnNext.setCaption(tr("Next"));
    btnFinish.setCaption(tr("Finish"));
}

// Brings a built form into use, in an order its steps depend on: settings first, then the host's
// connection, then the probe that reads through it. False means the report does not suit and the
// user has been told.
bool TdlgExportWizard::Initialise() {
    LoadSettings();
    cancelRequested_ = false;

    hostSettings_ = environment_.host.CreateAutoApplicationSettings();
    if (!hostSettings_) throw platform::Error(tr("The records host gave no settings object"));
    if (environment_.addinPath) {
        // A path given by the environment takes the place of the registry's; a missing registry
        // value becomes an empty path.
        addinPath_ = *environment_.addinPath;
    } else {
        addinPath_ = environment_.registry.readString(platform::kHostMachineKey, "Addin Path").value_or("");
    }
    // Borrowed, not owned: the pointer is good only while hostSettings_ lives.
    hostConnection_ = &hostSettings_->GetDataAccess().GetConnection();

    if (!ProbeReport()) return false;

    pcWizard.setActivePageIndex(kOutputPage);
    // Setting the page from code does not run onChange, so the buttons must be brought in line
    // here.
    UpdateButtons();
    return true;
}

bool TdlgExportWizard::ProbeReport() {
    if (const auto kind = run::ProbeReportKind(*hostConnection_)) {
        // Kept for btnFinishClick, which hands it to the export job.
        reportKind_ = *kind;
        return true;
    }
    ShowWizardMessage(tr("The Brindle is only available for reports that include a taxon occurrence key in the data"));
    return false;
}

// --- handlers ---

void TdlgExportWizard::rgOutputModeClick() {
    // Both labels are hidden first, so a mode of -1 shows neither and the tab of the
    // non-compatible grids stays hidden as well.
    lblOutputFinestInstruct.setVisible(false);
    lblOutputAggregatedInstruct.setVisible(false);
    const int mode = rgOutputMode.itemIndex();
    if (mode == 0) lblOutputFinestInstruct.setVisible(true);
    if (mode == 1) lblOutputAggregatedInstruct.setVisible(true);
    tsNonCompatibleGrids.setTabVisible(mode == 1);
}

void TdlgExportWizard::rgGridSystemClick() {
    const int index = rgGridSystem.itemIndex();
    // No selection gives null and is treated below like a grid system without conversions.
    const GridSystem* grid = index >= 0 ? &gridSystem(static_cast<GridSystemId>(index)) : nullptr;
    const bool conversions = grid != nullptr && grid->convertsGermanNotations();
    // The two controls share one place on the page, so their visibility must stay opposite.
    gbGermanGridConversions.setVisible(!conversions);
    rgGermanGridConversions.setVisible(conversions);

    if (conversions)
        rgGermanGridConversions.setItems(translated({grid->convertOtherNotation, grid->discardOtherNotation}));
    else
        rgGermanGridConversions.clearItems();
    // New items leave the group without a selection, so the first is chosen again after each
    // change of grid system; an earlier choice is not carried over.
    if (!rgGermanGridConversions.items().empty()) rgGermanGridConversions.setItemIndex(0);
}

void TdlgExportWizard::btnNextClick() { MovePage(+1); }

void TdlgExportWizard::btnPrevClick() { MovePage(-1); }

// Moves one visible page forward (+1) or back (-1), and stays put at either end. A failed check
// shows its message and keeps the page; exceptions other than EValidation pass through to the
// caller.
void TdlgExportWizard::MovePage(int step) {
    // The page being left is checked in both directions.
    try {
        ValidateActivePage();
    } catch (const EValidation& failed) {
        ShowWizardMessage(failed.what());
        return;
    }
    // With the pages 0 to 3 and the tab of page 2 hidden, Next on page 1 steps to 2, finds it
    // hidden and ends on 3; Previous on 3 ends on 1. The loop cannot leave the range, because
    // inside is false for 0 and 3.
    int page = pcWizard.activePageIndex();
    const int last = pcWizard.pageCount() - 1;
    const auto inside = [&](int index) { return index > 0 && index < last; };
    if (page + step >= 0 && page + step <= last) {
        // Pages whose tab is hidden are passed over; the first and last never are.
        do page += step;
        while (inside(page) && !pcWizard.page(page).tabVisible());
        pcWizard.setActivePageIndex(page);
    }
    UpdateButtons();
}

// Two separate effects: a running export job sees the flag through its sink's cancelRequested, and
// the modal result keeps the destructor from saving the settings.
void TdlgExportWizard::btnCancelClick() {
    cancelRequested_ = true;
    modalResult_ = ModalResult::Cancel;
}

// Called by clickTab before the page changes, so the active page is still the one being left;
// clearing allowChange keeps it active.
void TdlgExportWizard::pcWizardChanging(bool& allowChange) {
    try {
        ValidateActivePage();
    } catch (const EValidation& failed) {
        ShowWizardMessage(failed.what());
        allowChange = false;
    }
}

void TdlgExportWizard::pcWizardChange() { UpdateButtons(); }

void TdlgExportWizard::btnSelectDirClick() {
    // A dialog closed without a choice returns nothing, and the edit keeps its text.
    if (const auto folder = environment_.ui.selectFolderDialog(eOutputDir.text())) eOutputDir.setText(*folder);
}

// Must follow every change of page, since the buttons do not watch pcWizard: Next is off on the
// last page, Previous on the first, and Finish shows on the last alone.
void TdlgExportWizard::UpdateButtons() {
    const int page = pcWizard.activePageIndex();
    const int count = pcWizard.pageCount();
    btnNext.setEnabled(page < count - 1);
    btnPrev.setEnabled(page > 0);
    btnFinish.setVisible(page == count - 1);
}

// --- checks ---

void TdlgExportWizard::ValidateActivePage() {
    switch (pcWizard.activePageIndex()) {
        case kOutputPage: ValidateOutputPage(); break;
        case kGridPage: ValidateGridPage(); break;
        case kRegionPage: ValidateRegionPage(); break;
        default: break;  // leaving Non-compatible grids checks nothing
    }
}

// The rules themselves are in run and see only the values collected by Choices, never the
// controls. btnFinishClick calls this for all pages, since a page may hold values from the
// settings file that nobody has looked at.
void TdlgExportWizard::ValidateAll() { run::ValidateChoices(Choices()); }

void TdlgExportWizard::ValidateOutputPage() { run::ValidateOutputPage(Choices()); }

void TdlgExportWizard::ValidateGridPage() { run::ValidateGridPage(Choices()); }

void TdlgExportWizard::ValidateConversionPage() { run::ValidateConversionPage(Choices()); }

void TdlgExportWizard::ValidateRegionPage() { run::ValidateRegionPage(Choices()); }

// --- settings file ---

void TdlgExportWizard::LoadSettings() {
    // Fills the controls from the settings file or, without one, leaves the form's defaults and
    // proposes the personal folder for the output.
    eOutputDir.setText({});
    const std::filesystem::path& path = environment_.settingsFile;
    std::error_code error;
    // A folder that cannot be created is no error here: the file is then found missing and the
    // defaults apply.
    if (!path.empty() && path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    if (path.empty() || !std::filesystem::exists(path, error)) {
        eOutputDir.setText(GetSpecialFolder(SpecialFolder::Personal));
        return;
    }
    // Starts from the form as it stands, so the file's values are written over the defaults. It is
    // declared outside the try so that the handler can still use what was read before the failure.
    run::ExportChoices choices = Choices();
    try {
        // Errors other than SettingsValueError leave the controls as BuildForm set them.
        ApplySettings(SettingsFile::Read(path), path, choices, writers::wizardFormatRows());
    } catch (const SettingsValueError&) {
        // The controls show what was read up to the value that did not convert,
        // as the settings the destruction then writes anew.
        ApplyChoices(choices);
        throw;
    }
    ApplyChoices(choices);
}

void TdlgExportWizard::ApplyChoices(const run::ExportChoices& choices) {
    // This order lets the output mode and the grid system set up the controls
    // that depend on them before those controls' own values are applied.
    // The settings keep the format's row, which the items skip where a format is the command line's only.
    rgOutputFileFormat.setItemIndex(writers::wizardItemOfFormatRow(choices.outputFileFormat));
    rgOutputMode.setItemIndex(choices.outputMode);
    rgSynonymHandling.setItemIndex(choices.synonymHandling);
    eOutputDir.setText(choices.outputDir);
    // Selecting a different grid system runs rgGridSystemClick, which fills the conversion items
    // and selects the first.
    rgGridSystem.setItemIndex(choices.gridSystem);
    rgNonGermanGridConversion.setItemIndex(choices.nonGermanGridConversion);
    // Depends on the items just filled. A stored 1 applied before the grid system would meet an
    // empty group, be clamped to -1 and then be replaced by 0. For a grid system without
    // conversions the group stays empty and the value ends as -1.
    rgGermanGridConversions.setItemIndex(choices.germanGridConversions);
    rgResolveConflicts.setItemIndex(choices.resolveConflicts);
    chkDiscardQYX.setChecked(choices.discardQyx);
    chkDiscardQQQ.setChecked(choices.discardQqq);
    mmMTBsToInclude.setText(choices.region);
}

// The reverse of ApplyChoices, and the one place where the controls are read for checks, settings
// and run options. Unselected groups pass on their -1, leaving the checks to deal with it.
run::ExportChoices TdlgExportWizard::Choices() const {
    run::ExportChoices choices;
    choices.outputMode = rgOutputMode.itemIndex();
    choices.outputFileFormat = writers::formatRowOfWizardItem(rgOutputFileFormat.itemIndex());
    choices.synonymHandling = rgSynonymHandling.itemIndex();
    choices.outputDir = eOutputDir.text();
    choices.gridSystem = rgGridSystem.itemIndex();
    choices.nonGermanGridConversion = rgNonGermanGridConversion.itemIndex();
    choices.germanGridConversions = rgGermanGridConversions.itemIndex();
    choices.resolveConflicts = rgResolveConflicts.itemIndex();
    choices.discardQyx = chkDiscardQYX.checked();
    choices.discardQqq = chkDiscardQQQ.checked();
    // The lines are joined with nothing between them, so the semicolons must be in the text:
    // "0900;" and "1000" become "0900;1000". Applied again, this fills a single line.
    for (const std::string& line : mmMTBsToInclude.lines()) choices.region += line;
    return choices;
}

SettingsEntries TdlgExportWizard::CurrentSettings() const { return SettingsEntriesOf(Choices()); }

// Writes the present state of the controls to path or, without one, to the default file. The
// parent folder is created for the default file only.
void TdlgExportWizard::SaveSettings(const std::optional<std::filesystem::path>& path) {
    if (path) {
        WriteSettingsFile(*path, CurrentSettings());
        return;
    }
    // This is defaultSettingsFile, while LoadSettings reads settingsFile; where the two differ,
    // the file that was read is not the one written here.
    const std::filesystem::path& file = environment_.defaultSettingsFile;
    std::error_code error;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
    WriteSettingsFile(file, CurrentSettings());
}

// --- the run's options ---

RunOptions TdlgExportWizard::FrozenOptions() const {
    // The output folder and file come from the members that btnFinishClick and StartRunning set,
    // not from the edit. outputFile_ is empty for a format that writes into a folder.
    RunOptions options = run::FreezeChoices(Choices());
    options.outputFolder = outputFolder_;
    options.outputFile = outputFile_;
    return options;
}

// --- services ---

void TdlgExportWizard::SetProgressCaption(const std::string& text) {
    lblExportProgress.setCaption(text);
    // The export runs inside the Finish handler, so the new caption is painted and a click on
    // Cancel is handled only when messages are processed in between.
    environment_.ui.processMessages();
}

void TdlgExportWizard::ShowWizardMessage(const std::string& text) {
    environment_.ui.messageBox(text, tr("Brindle"), platform::MessageIcon::None, platform::MessageButtons::Ok);
}

// An error the user has already been told of is not shown a second time.
void TdlgExportWizard::ShowErrorReport(const platform::Error& error) {
    if (error.told()) return;
    // The cast selects the overload below; without it this function would call itself without end.
    ShowErrorReport(static_cast<const std::exception&>(error));
}

void TdlgExportWizard::ShowErrorReport(const std::exception& error) {
    environment_.ui.messageBox(error.what(), tr("Brindle"), platform::MessageIcon::Error,
                               platform::MessageButtons::Ok);
}

db::Connection& TdlgExportWizard::HostConnection() {
    // The pointer is null until Initialise has set it and again once destruction has begun; a call
    // at such a time ends in an exception instead of a null reference.
    if (hostConnection_ == nullptr) throw std::logic_error("the wizard holds no host connection");
    return *hostConnection_;
}

}  // namespace brindle::wizard
