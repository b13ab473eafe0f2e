// The wizard's form, construction, handlers, page checks and settings file.
// Finish and the export run are in ExportRun.cpp.
#include "wizard/ExportWizard.h"

#include "db/Connection.h"
#include "platform/I18n.h"
#include "platform/Regional.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <system_error>

namespace brindle::wizard {
namespace {

using platform::tr;

// The report table's key columns, one probe per report kind (SQLite forms of
// "SELECT TOP 1 ... FROM #Report_Output").
constexpr const char* kProbeOccurrenceKeyAndType = "SELECT Occurrence_Key, Type FROM [#Report_Output] LIMIT 1";
constexpr const char* kProbeTaxonOccurrenceKey = "SELECT Taxon_Occurrence_Key FROM [#Report_Output] LIMIT 1";

void setItems(TRadioGroup& group, std::initializer_list<const char*> items) {
    group.ClearItems();
    for (const char* item : items) group.AddItem(tr(item));
}

std::string indexText(const TRadioGroup& group) { return std::to_string(group.ItemIndex()); }

}  // namespace

std::unique_ptr<TdlgExportWizard> TdlgExportWizard::Create(const TWizardEnvironment& environment) {
    std::unique_ptr<TdlgExportWizard> wizard(new TdlgExportWizard(environment));
    // An error here destroys the wizard, which saves its settings as they stand,
    // so a settings file that cannot be read is written anew for the next opening.
    if (!wizard->Initialise()) return nullptr;
    return wizard;
}

TdlgExportWizard::TdlgExportWizard(const TWizardEnvironment& environment) : environment_(environment) {
    BuildForm();
}

TdlgExportWizard::~TdlgExportWizard() {
    // The host's connection is only given back, never closed.
    hostConnection_ = nullptr;
    hostSettings_.reset();
    if (environment_.saveSettingsOnClose && ModalResult != TModalResult::Cancel) {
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

void TdlgExportWizard::BuildForm() {
    Caption = tr("Brindle");

    tsOutput = {{"tsOutput", tr("Output")}};
    tsGrid = {{"tsGrid", tr("Grid")}};
    tsNonCompatibleGrids = {{"tsNonCompatibleGrids", tr("Non-compatible grids")}};
    tsNonCompatibleGrids.TabVisible = false;
    tsRegion = {{"tsRegion", tr("Region")}};
    pcWizard.Name = "pcWizard";
    pcWizard.Pages = {&tsOutput, &tsGrid, &tsNonCompatibleGrids, &tsRegion};
    pcWizard.OnChanging = [this](bool& allow) { pcWizardChanging(allow); };
    pcWizard.OnChange = [this] { pcWizardChange(); };

    rgOutputMode.Name = "rgOutputMode";
    rgOutputMode.Caption = tr("Please select the grid output mode:");
    setItems(rgOutputMode, {N_("Export all records at the finest grid resolution available"),
                            N_("Aggregate observation data")});
    rgOutputMode.OnClick = [this] { rgOutputModeClick(); };

    rgSynonymHandling.Name = "rgSynonymHandling";
    rgSynonymHandling.Caption = tr("Handling of synonyms:");
    setItems(rgSynonymHandling, {N_("Treat synonyms as distinct names and include them separately in the output"),
                                 N_("Only use the preferred names in the output")});
    rgSynonymHandling.SetItemIndex(0);

    rgOutputFileFormat.Name = "rgOutputFileFormat";
    rgOutputFileFormat.Caption = tr("Please select the output file format");
    setItems(rgOutputFileFormat,
             {N_("dBase 3 (dbf)"), N_("Comma separated text (csv)"), N_("ESRI Shape File (shp)")});
    rgOutputFileFormat.SetItemIndex(0);

    Label1 = {"Label1", tr("Enter the directory to output files to:")};
    eOutputDir.Name = "eOutputDir";
    btnSelectDir = {"btnSelectDir", "..."};

    lblOutputFinestInstruct = {"lblOutputFinestInstruct",
                               tr("For non MTB data, please select the grid system and output resolution for the data."),
                               false};
    lblOutputAggregatedInstruct = {"lblOutputAggregatedInstruct",
                                   tr("Please select the default grid system and output resolution that data will be "
                                      "aggregated to where possible.")};
    rgGridSystem.Name = "rgGridSystem";
    rgGridSystem.Caption = tr("Grid system:");
    setItems(rgGridSystem, {N_("MTB"), N_("MTBQ"), N_("MTBQQ"), N_("MTBQQQ"), N_("MTBQYX")});
    rgGridSystem.OnClick = [this] { rgGridSystemClick(); };

    gbNonCompatibleGrids = {"gbNonCompatibleGrids", tr("How should non-compatible grids be handled?")};
    rgNonGermanGridConversion.Name = "rgNonGermanGridConversion";
    rgNonGermanGridConversion.Caption = tr("Non-German Grids");
    setItems(rgNonGermanGridConversion, {N_("Convert non German grid system data into the target system"),
                                         N_("Discard non-German grid system data")});
    rgNonGermanGridConversion.SetItemIndex(1);
    // Of the two German-grid controls in one place, the check boxes show until a
    // grid system with conversions is chosen.
    rgGermanGridConversions.Name = "rgGermanGridConversions";
    rgGermanGridConversions.Caption = tr("German grids");
    rgGermanGridConversions.Visible = false;
    gbGermanGridConversions = {"gbGermanGridConversions", tr("German grids")};
    chkDiscardQYX.Name = "chkDiscardQYX";
    chkDiscardQYX.Caption = tr("Discard MTBQYX data");
    chkDiscardQQQ.Name = "chkDiscardQQQ";
    chkDiscardQQQ.Caption = tr("Discard MTBQQ and MTBQQQ data");
    rgResolveConflicts.Name = "rgResolveConflicts";
    rgResolveConflicts.Caption = tr("Conflict Resolution");
    setItems(rgResolveConflicts,
             {N_("Keep larger grid squares when more recent than smaller grid squares."),
              N_("Discard larger grid squares even when more recent than smaller grid squares.")});
    rgResolveConflicts.SetItemIndex(0);

    Label4 = {"Label4",
              tr("By default only Observations that fall into a valid MTB notation (between upper left 0900 and lower "
                 "right 8756) will be exported. You can override this by specifying MTB squares to include in the "
                 "following box. Each square is a 4 digit number, separated by a semi-colon (;).")};
    mmMTBsToInclude.Name = "mmMTBsToInclude";

    lblExportProgress = {"lblExportProgress", tr("Export Progress")};
    ProgressBar.Name = "ProgressBar";
    btnCancel = {"btnCancel", tr("Cancel")};
    btnPrev = {"btnPrev", tr("Previous")};
    btnNext = {"btnNext", tr("Next")};
    btnFinish = {"btnFinish", tr("Finish")};
}

bool TdlgExportWizard::Initialise() {
    LoadSettings();
    cancelRequested_ = false;
    runWarnings_.Clear();

    hostSettings_ = environment_.host.CreateAutoApplicationSettings();
    if (!hostSettings_) throw std::runtime_error(tr("The records host gave no settings object"));
    if (environment_.addinPath) {
        addinPath_ = *environment_.addinPath;
    } else {
        addinPath_ = environment_.registry.readString(platform::kHostMachineKey, "Addin Path").value_or("");
    }
    hostConnection_ = &hostSettings_->GetDataAccess().GetConnection();

    if (!ProbeReport()) return false;

    pcWizard.SetActivePageIndex(kOutputPage);
    UpdateButtons();
    return true;
}

bool TdlgExportWizard::ProbeReport() {
    try {
        hostConnection_->query(kProbeOccurrenceKeyAndType).eof();
        reportKind_ = preparation::ReportKind::OccurrenceKeyAndType;
        return true;
    } catch (const db::DatabaseError&) {
    }
    try {
        hostConnection_->query(kProbeTaxonOccurrenceKey).eof();
        reportKind_ = preparation::ReportKind::TaxonOccurrenceKey;
        return true;
    } catch (const db::DatabaseError&) {
    }
    ShowWizardMessage(tr("The Brindle is only available for reports that include a taxon occurrence key in the data"));
    return false;
}

// --- handlers ---

void TdlgExportWizard::rgOutputModeClick() {
    lblOutputFinestInstruct.Visible = false;
    lblOutputAggregatedInstruct.Visible = false;
    const int mode = rgOutputMode.ItemIndex();
    if (mode == 0) lblOutputFinestInstruct.Visible = true;
    if (mode == 1) lblOutputAggregatedInstruct.Visible = true;
    tsNonCompatibleGrids.TabVisible = mode == 1;
}

void TdlgExportWizard::rgGridSystemClick() {
    const int grid = rgGridSystem.ItemIndex();
    const bool conversions = grid >= 2;
    gbGermanGridConversions.Visible = !conversions;
    rgGermanGridConversions.Visible = conversions;

    rgGermanGridConversions.ClearItems();
    if (grid == 2 || grid == 3) {
        rgGermanGridConversions.AddItem(tr("Convert MTBQYX data resulting in some imprecise data"));
        rgGermanGridConversions.AddItem(tr("Discard MTBQYX data"));
    } else if (grid == 4) {
        rgGermanGridConversions.AddItem(tr("Convert MTBQQ and MTBQQQ data resulting in some imprecise data"));
        rgGermanGridConversions.AddItem(tr("Discard MTBQQ and MTBQQQ data"));
    }
    if (!rgGermanGridConversions.Items().empty()) rgGermanGridConversions.SetItemIndex(0);
}

void TdlgExportWizard::btnNextClick() {
    try {
        ValidateActivePage();
    } catch (const EValidation& failed) {
        ShowWizardMessage(failed.what());
        return;
    }
    int page = pcWizard.ActivePageIndex();
    const int last = pcWizard.PageCount() - 1;
    if (page < last) {
        do ++page;
        while (page < last && !pcWizard.Pages[page]->TabVisible);
        pcWizard.SetActivePageIndex(page);
    }
    UpdateButtons();
}

void TdlgExportWizard::btnPrevClick() {
    try {
        ValidateActivePage();
    } catch (const EValidation& failed) {
        ShowWizardMessage(failed.what());
        return;
    }
    int page = pcWizard.ActivePageIndex();
    if (page > 0) {
        do --page;
        while (page > 0 && !pcWizard.Pages[page]->TabVisible);
        pcWizard.SetActivePageIndex(page);
    }
    UpdateButtons();
}

void TdlgExportWizard::btnCancelClick() {
    cancelRequested_ = true;
    ModalResult = TModalResult::Cancel;
}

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
    if (const auto folder = environment_.ui.selectFolderDialog(eOutputDir.Text)) eOutputDir.Text = *folder;
}

void TdlgExportWizard::UpdateButtons() {
    const int page = pcWizard.ActivePageIndex();
    const int count = pcWizard.PageCount();
    btnNext.Enabled = page < count - 1;
    btnPrev.Enabled = page > 0;
    btnFinish.Visible = page == count - 1;
}

// --- checks ---

void TdlgExportWizard::ValidateActivePage() {
    switch (pcWizard.ActivePageIndex()) {
        case kOutputPage: ValidateOutputPage(); break;
        case kGridPage: ValidateGridPage(); break;
        case kRegionPage: ValidateRegionPage(); break;
        default: break;  // leaving Non-compatible grids checks nothing
    }
}

void TdlgExportWizard::ValidateAll() {
    ValidateOutputPage();
    ValidateGridPage();
    if (rgOutputMode.ItemIndex() == 1) ValidateConversionPage();
    ValidateRegionPage();
}

void TdlgExportWizard::ValidateOutputPage() {
    if (rgOutputMode.ItemIndex() < 0) throw EValidation(tr("Please select an output mode"));
    if (rgSynonymHandling.ItemIndex() < 0) throw EValidation(tr("Please select how synonyms are handled"));
    std::error_code error;
    if (eOutputDir.Text.empty() || !std::filesystem::is_directory(eOutputDir.Text, error))
        throw EValidation(tr("Please specify a valid directory to output data into"));
    if (rgOutputFileFormat.ItemIndex() < 0) throw EValidation(tr("Please select an output file format"));
}

void TdlgExportWizard::ValidateGridPage() {
    if (rgGridSystem.ItemIndex() < 0) throw EValidation(tr("Please select a grid system"));
}

void TdlgExportWizard::ValidateConversionPage() {
    if (rgNonGermanGridConversion.ItemIndex() < 0)
        throw EValidation(tr("Please select how non-German grids are handled"));
}

void TdlgExportWizard::ValidateRegionPage() {
    if (!IsValidMtbList(mmMTBsToInclude.Text()))
        throw EValidation(tr("Region MTB Squares are not specified in a valid format"));
}

// --- settings file ---

void TdlgExportWizard::LoadSettings() {
    eOutputDir.Text.clear();
    const std::filesystem::path& path = environment_.settingsFile;
    std::error_code error;
    if (!path.empty() && path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    if (path.empty() || !std::filesystem::exists(path, error)) {
        eOutputDir.Text = GetSpecialFolder(TSpecialFolder::Personal);
        return;
    }
    const TSettingsFile file = TSettingsFile::Read(path);
    // This order lets the output mode and the grid system set up the controls
    // that depend on them before those controls' own values are applied.
    ApplyRadioSetting(file, rgOutputFileFormat);
    ApplyRadioSetting(file, rgOutputMode);
    ApplyRadioSetting(file, rgSynonymHandling);
    if (auto value = file.Value(eOutputDir.Name)) eOutputDir.Text = *value;
    ApplyRadioSetting(file, rgGridSystem);
    ApplyRadioSetting(file, rgNonGermanGridConversion);
    ApplyRadioSetting(file, rgGermanGridConversions);
    ApplyRadioSetting(file, rgResolveConflicts);
    ApplyCheckSetting(file, chkDiscardQYX);
    ApplyCheckSetting(file, chkDiscardQQQ);
    if (auto value = file.Value(mmMTBsToInclude.Name)) mmMTBsToInclude.SetText(*value);
}

namespace {

[[noreturn]] void settingDoesNotConvert(const std::filesystem::path& file, const std::string& key,
                                        const platform::ConversionError& error) {
    throw ESettingsValue(platform::formatText(tr("The setting %s in the settings file %s cannot be read: %s"),
                                              {key, file.string(), error.what()}));
}

}  // namespace

void TdlgExportWizard::ApplyRadioSetting(const TSettingsFile& file, TRadioGroup& group) {
    const auto value = file.Value(group.Name);
    if (!value) return;
    try {
        group.SetItemIndex(SettingToInt(*value));
    } catch (const platform::ConversionError& error) {
        settingDoesNotConvert(environment_.settingsFile, group.Name, error);
    }
}

void TdlgExportWizard::ApplyCheckSetting(const TSettingsFile& file, TCheckBox& box) {
    const auto value = file.Value(box.Name);
    if (!value) return;
    try {
        box.Checked = SettingToBool(*value);
    } catch (const platform::ConversionError& error) {
        settingDoesNotConvert(environment_.settingsFile, box.Name, error);
    }
}

TSettingsEntries TdlgExportWizard::SettingsEntries() const {
    std::string region;
    for (const std::string& line : mmMTBsToInclude.Lines) region += line;
    return {
        {"rgOutputMode", indexText(rgOutputMode)},
        {"rgOutputFileFormat", indexText(rgOutputFileFormat)},
        {"rgSynonymHandling", indexText(rgSynonymHandling)},
        {"eOutputDir", eOutputDir.Text},
        {"rgGridSystem", indexText(rgGridSystem)},
        {"rgNonGermanGridConversion", indexText(rgNonGermanGridConversion)},
        {"rgGermanGridConversions", indexText(rgGermanGridConversions)},
        {"rgResolveConflicts", indexText(rgResolveConflicts)},
        {"chkDiscardQYX", chkDiscardQYX.Checked ? "-1" : "0"},
        {"chkDiscardQQQ", chkDiscardQQQ.Checked ? "-1" : "0"},
        {"mmMTBsToInclude", region},
    };
}

void TdlgExportWizard::SaveSettings(const std::optional<std::filesystem::path>& path) {
    if (path) {
        WriteSettingsFile(*path, SettingsEntries());
        return;
    }
    const std::filesystem::path& file = environment_.defaultSettingsFile;
    std::error_code error;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
    WriteSettingsFile(file, SettingsEntries());
}

// --- services ---

void TdlgExportWizard::SetProgressCaption(const std::string& text) {
    lblExportProgress.Caption = text;
    environment_.ui.processMessages();
}

void TdlgExportWizard::ShowWizardMessage(const std::string& text) {
    environment_.ui.messageBox(text, tr("Brindle"), platform::MessageIcon::None, platform::MessageButtons::Ok);
}

void TdlgExportWizard::ShowErrorReport(const std::exception& error) {
    environment_.ui.messageBox(error.what(), tr("Brindle"), platform::MessageIcon::Error,
                               platform::MessageButtons::Ok);
}

db::Connection& TdlgExportWizard::hostConnection() {
    if (hostConnection_ == nullptr) throw std::logic_error("the wizard holds no host connection");
    return *hostConnection_;
}

const preparation::RunOptions& TdlgExportWizard::options() const {
    runOptions_.outputMode = rgOutputMode.ItemIndex();
    runOptions_.outputFileFormat = rgOutputFileFormat.ItemIndex();
    runOptions_.synonymHandling = rgSynonymHandling.ItemIndex();
    runOptions_.outputDir = eOutputDir.Text;
    runOptions_.gridSystem = rgGridSystem.ItemIndex();
    runOptions_.nonGermanGridConversion = rgNonGermanGridConversion.ItemIndex();
    runOptions_.germanGridConversions = rgGermanGridConversions.ItemIndex();
    runOptions_.discardQYX = chkDiscardQYX.Checked;
    runOptions_.discardQQQ = chkDiscardQQQ.Checked;
    runOptions_.resolveConflicts = rgResolveConflicts.ItemIndex();
    runOptions_.mtbsToInclude = mmMTBsToInclude.Lines;
    return runOptions_;
}

void TdlgExportWizard::setProgress(int position) { ProgressBar.Position = std::clamp(position, 0, 100); }

}  // namespace brindle::wizard
