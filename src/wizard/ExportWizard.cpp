// The wizard's form, construction, handlers, page checks, settings file and
// the run's options. Finish and the export run are in ExportRun.cpp.
#include "wizard/ExportWizard.h"

#include "db/Connection.h"
#include "db/Statements.h"
#include "platform/I18n.h"
#include "platform/Regional.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "preparation/GridSystem.h"
#include "writers/OutputFormats.h"
#include "writers/ShapeOutput.h"

#include <algorithm>
#include <system_error>

namespace brindle::wizard {
namespace {

using platform::tr;
using namespace preparation;

std::vector<std::string> translated(std::initializer_list<const char*> items) {
    std::vector<std::string> texts;
    for (const char* item : items) texts.push_back(tr(item));
    return texts;
}

std::string indexText(const RadioGroup& group) { return std::to_string(group.itemIndex()); }

// Item 1 of a two-item radio group chooses the second value; no selection the first.
template <typename Choice>
Choice choiceOf(const RadioGroup& group, Choice first, Choice second) {
    return group.itemIndex() == 1 ? second : first;
}

}  // namespace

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

TdlgExportWizard::~TdlgExportWizard() {
    // The host's connection is only given back, never closed.
    hostConnection_ = nullptr;
    hostSettings_.reset();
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

void TdlgExportWizard::BuildForm() {
    caption_ = tr("Brindle");

    tsOutput.setCaption(tr("Output"));
    tsGrid.setCaption(tr("Grid"));
    tsNonCompatibleGrids.setCaption(tr("Non-compatible grids"));
    tsNonCompatibleGrids.setTabVisible(false);
    tsRegion.setCaption(tr("Region"));
    pcWizard.setPages({&tsOutput, &tsGrid, &tsNonCompatibleGrids, &tsRegion});
    pcWizard.onChanging = [this](bool& allow) { pcWizardChanging(allow); };
    pcWizard.onChange = [this] { pcWizardChange(); };

    rgOutputMode.setCaption(tr("Please select the grid output mode:"));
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
    for (const writers::OutputFormatFacts& format : writers::outputFormats()) formats.push_back(tr(format.item));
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
    for (const GridSystem& grid : gridSystems()) grids.push_back(tr(std::string(grid.name)));
    rgGridSystem.setItems(std::move(grids));
    rgGridSystem.onClick = [this] { rgGridSystemClick(); };

    gbNonCompatibleGrids.setCaption(tr("How should non-compatible grids be handled?"));
    rgNonGermanGridConversion.setCaption(tr("Non-German Grids"));
    rgNonGermanGridConversion.setItems(translated(
        {N_("Convert non German grid system data into the target system"), N_("Discard non-German grid system data")}));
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

    pcWizard.setActivePageIndex(kOutputPage);
    UpdateButtons();
    return true;
}

bool TdlgExportWizard::ProbeReport() {
    const auto& sql = db::statementCatalogue(hostConnection_->dialect()).report;
    try {
        hostConnection_->query(sql.probeOccurrenceKeyAndType).eof();
        reportKind_ = preparation::ReportKind::OccurrenceKeyAndType;
        return true;
    } catch (const db::DatabaseError&) {
    }
    try {
        hostConnection_->query(sql.probeTaxonOccurrenceKey).eof();
        reportKind_ = preparation::ReportKind::TaxonOccurrenceKey;
        return true;
    } catch (const db::DatabaseError&) {
    }
    ShowWizardMessage(tr("The Brindle is only available for reports that include a taxon occurrence key in the data"));
    return false;
}

// --- handlers ---

void TdlgExportWizard::rgOutputModeClick() {
    lblOutputFinestInstruct.setVisible(false);
    lblOutputAggregatedInstruct.setVisible(false);
    const int mode = rgOutputMode.itemIndex();
    if (mode == 0) lblOutputFinestInstruct.setVisible(true);
    if (mode == 1) lblOutputAggregatedInstruct.setVisible(true);
    tsNonCompatibleGrids.setTabVisible(mode == 1);
}

void TdlgExportWizard::rgGridSystemClick() {
    const int index = rgGridSystem.itemIndex();
    const GridSystem* grid = index >= 0 ? &gridSystem(static_cast<GridSystemId>(index)) : nullptr;
    const bool conversions = grid != nullptr && grid->convertsGermanNotations();
    gbGermanGridConversions.setVisible(!conversions);
    rgGermanGridConversions.setVisible(conversions);

    if (conversions)
        rgGermanGridConversions.setItems(translated({grid->convertOtherNotation, grid->discardOtherNotation}));
    else
        rgGermanGridConversions.clearItems();
    if (!rgGermanGridConversions.items().empty()) rgGermanGridConversions.setItemIndex(0);
}

void TdlgExportWizard::btnNextClick() { MovePage(+1); }

void TdlgExportWizard::btnPrevClick() { MovePage(-1); }

void TdlgExportWizard::MovePage(int step) {
    // The page being left is checked in both directions.
    try {
        ValidateActivePage();
    } catch (const EValidation& failed) {
        ShowWizardMessage(failed.what());
        return;
    }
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

void TdlgExportWizard::btnCancelClick() {
    cancelRequested_ = true;
    modalResult_ = ModalResult::Cancel;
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
    if (const auto folder = environment_.ui.selectFolderDialog(eOutputDir.text())) eOutputDir.setText(*folder);
}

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

void TdlgExportWizard::ValidateAll() {
    ValidateOutputPage();
    ValidateGridPage();
    if (rgOutputMode.itemIndex() == 1) ValidateConversionPage();
    ValidateRegionPage();
}

void TdlgExportWizard::ValidateOutputPage() {
    if (rgOutputMode.itemIndex() < 0) throw EValidation(tr("Please select an output mode"));
    if (rgSynonymHandling.itemIndex() < 0) throw EValidation(tr("Please select how synonyms are handled"));
    std::error_code error;
    if (eOutputDir.text().empty() || !std::filesystem::is_directory(eOutputDir.text(), error))
        throw EValidation(tr("Please specify a valid directory to output data into"));
    if (rgOutputFileFormat.itemIndex() < 0) throw EValidation(tr("Please select an output file format"));
}

void TdlgExportWizard::ValidateGridPage() {
    if (rgGridSystem.itemIndex() < 0) throw EValidation(tr("Please select a grid system"));
}

void TdlgExportWizard::ValidateConversionPage() {
    if (rgNonGermanGridConversion.itemIndex() < 0)
        throw EValidation(tr("Please select how non-German grids are handled"));
}

void TdlgExportWizard::ValidateRegionPage() {
    if (!IsValidMtbList(mmMTBsToInclude.text()))
        throw EValidation(tr("Region MTB Squares are not specified in a valid format"));
}

// --- settings file ---

void TdlgExportWizard::LoadSettings() {
    eOutputDir.setText({});
    const std::filesystem::path& path = environment_.settingsFile;
    std::error_code error;
    if (!path.empty() && path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    if (path.empty() || !std::filesystem::exists(path, error)) {
        eOutputDir.setText(GetSpecialFolder(SpecialFolder::Personal));
        return;
    }
    const SettingsFile file = SettingsFile::Read(path);
    // This order lets the output mode and the grid system set up the controls
    // that depend on them before those controls' own values are applied.
    ApplyRadioSetting(file, rgOutputFileFormat);
    ApplyRadioSetting(file, rgOutputMode);
    ApplyRadioSetting(file, rgSynonymHandling);
    if (auto value = file.Value(eOutputDir.name())) eOutputDir.setText(*value);
    ApplyRadioSetting(file, rgGridSystem);
    ApplyRadioSetting(file, rgNonGermanGridConversion);
    ApplyRadioSetting(file, rgGermanGridConversions);
    ApplyRadioSetting(file, rgResolveConflicts);
    ApplyCheckSetting(file, chkDiscardQYX);
    ApplyCheckSetting(file, chkDiscardQQQ);
    if (auto value = file.Value(mmMTBsToInclude.name())) mmMTBsToInclude.setText(*value);
}

namespace {

[[noreturn]] void settingDoesNotConvert(const std::filesystem::path& file, const std::string& key,
                                        const platform::ConversionError& error) {
    throw SettingsValueError(platform::formatText(tr("The setting %s in the settings file %s cannot be read: %s"),
                                                  {key, file.string(), error.what()}));
}

}  // namespace

void TdlgExportWizard::ApplyRadioSetting(const SettingsFile& file, RadioGroup& group) {
    const auto value = file.Value(group.name());
    if (!value) return;
    try {
        group.setItemIndex(SettingToInt(*value));
    } catch (const platform::ConversionError& error) {
        settingDoesNotConvert(environment_.settingsFile, group.name(), error);
    }
}

void TdlgExportWizard::ApplyCheckSetting(const SettingsFile& file, CheckBox& box) {
    const auto value = file.Value(box.name());
    if (!value) return;
    try {
        box.setChecked(SettingToBool(*value));
    } catch (const platform::ConversionError& error) {
        settingDoesNotConvert(environment_.settingsFile, box.name(), error);
    }
}

SettingsEntries TdlgExportWizard::CurrentSettings() const {
    std::string region;
    for (const std::string& line : mmMTBsToInclude.lines()) region += line;
    // Blanks at the ends mean nothing to the list, and reading the file drops them.
    region.erase(0, std::min(region.find_first_not_of(" \t"), region.size()));
    region.erase(region.find_last_not_of(" \t") + 1);
    return {
        {rgOutputMode.name(), indexText(rgOutputMode)},
        {rgOutputFileFormat.name(), indexText(rgOutputFileFormat)},
        {rgSynonymHandling.name(), indexText(rgSynonymHandling)},
        {eOutputDir.name(), eOutputDir.text()},
        {rgGridSystem.name(), indexText(rgGridSystem)},
        {rgNonGermanGridConversion.name(), indexText(rgNonGermanGridConversion)},
        {rgGermanGridConversions.name(), indexText(rgGermanGridConversions)},
        {rgResolveConflicts.name(), indexText(rgResolveConflicts)},
        {chkDiscardQYX.name(), chkDiscardQYX.checked() ? "-1" : "0"},
        {chkDiscardQQQ.name(), chkDiscardQQQ.checked() ? "-1" : "0"},
        {mmMTBsToInclude.name(), region},
    };
}

void TdlgExportWizard::SaveSettings(const std::optional<std::filesystem::path>& path) {
    if (path) {
        WriteSettingsFile(*path, CurrentSettings());
        return;
    }
    const std::filesystem::path& file = environment_.defaultSettingsFile;
    std::error_code error;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
    WriteSettingsFile(file, CurrentSettings());
}

// --- the run's options ---

RunOptions TdlgExportWizard::FrozenOptions() const {
    RunOptions options;
    options.mode = choiceOf(rgOutputMode, OutputMode::Finest, OutputMode::Aggregated);
    const auto formats = writers::outputFormats();
    const int format = rgOutputFileFormat.itemIndex();
    // No selection writes dBase, as the dialog's first item.
    options.format = format >= 0 && format < static_cast<int>(formats.size()) ? formats[format].format
                                                                             : formats.front().format;
    options.synonyms = choiceOf(rgSynonymHandling, SynonymHandling::DistinctNames, SynonymHandling::PreferredOnly);
    const int grid = rgGridSystem.itemIndex();
    if (grid < 0 || grid >= static_cast<int>(gridSystems().size()))
        throw std::logic_error("no grid system chosen for the run");
    options.grid = static_cast<GridSystemId>(grid);
    options.nonGermanGrids = choiceOf(rgNonGermanGridConversion, GridHandling::Convert, GridHandling::Discard);
    options.otherGermanNotation = choiceOf(rgGermanGridConversions, GridHandling::Convert, GridHandling::Discard);
    options.discardQyx = chkDiscardQYX.checked();
    options.discardQqq = chkDiscardQQQ.checked();
    options.conflicts = choiceOf(rgResolveConflicts, ConflictResolution::KeepLarger, ConflictResolution::DiscardLarger);
    std::string region;
    for (const std::string& line : mmMTBsToInclude.lines()) region += line;
    options.regionSheets = splitMtbList(CleanMtbList(region));
    options.outputFolder = outputFolder_;
    options.outputFile = outputFile_;
    return options;
}

// --- services ---

void TdlgExportWizard::SetProgressCaption(const std::string& text) {
    lblExportProgress.setCaption(text);
    environment_.ui.processMessages();
}

void TdlgExportWizard::ShowWizardMessage(const std::string& text) {
    environment_.ui.messageBox(text, tr("Brindle"), platform::MessageIcon::None, platform::MessageButtons::Ok);
}

void TdlgExportWizard::ShowErrorReport(const std::exception& error) {
    // The shapefile writer has shown its own boxes already.
    if (const auto* shape = dynamic_cast<const writers::ShapeWriteError*>(&error); shape && shape->shownToUser())
        return;
    environment_.ui.messageBox(error.what(), tr("Brindle"), platform::MessageIcon::Error,
                               platform::MessageButtons::Ok);
}

db::Connection& TdlgExportWizard::HostConnection() {
    if (hostConnection_ == nullptr) throw std::logic_error("the wizard holds no host connection");
    return *hostConnection_;
}

}  // namespace brindle::wizard
