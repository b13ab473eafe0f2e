// Finish: the checks, the output target with its overwrite questions, and the
// export run with its captions, clean-up and outcome messages.
#include "wizard/ExportWizard.h"

#include "platform/Folders.h"
#include "platform/I18n.h"
#include "platform/UiServices.h"

#include <system_error>

namespace brindle::wizard {
namespace fs = std::filesystem;
namespace {

using platform::tr;

// Fixed German texts of the save dialog, not translated.
constexpr const char* kSaveDialogTitle = "Daten speichern";
constexpr const char* kShapeFilter = "Esri shp file";
constexpr const char* kCsvFilter = "Komma getrennter Text (csv)";

constexpr const char* kDataFile = "DATA.DBF";
constexpr const char* kTaxaFile = "TAXA.DBF";
constexpr const char* kDbfSettingsCopy = "settings.ini";
constexpr const char* kFileSettingsCopySuffix = ".settings.ini";

const char* const kGridSystems[] = {"MTB", "MTBQ", "MTBQQ", "MTBQQQ", "MTBQYX"};

std::string cannotDeleteFilesMessage() {
    return tr(
        "The existing files cannot be deleted at this point in time, either because they are already open or you "
        "don't have permission.");
}

bool fileExists(const fs::path& file) {
    std::error_code error;
    return fs::exists(fs::symlink_status(file, error));
}

// Deletes a file if it exists; false when it exists and cannot be deleted. A
// file without write permission for its owner counts as read-only and is kept,
// as the read-only attribute keeps a file on the system the formats come from;
// a folder of that name is never removed.
bool deleteIfExists(const fs::path& file) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(file, error);
    if (!fs::exists(status)) return true;
    if (fs::is_directory(status)) return false;
    if (!fs::is_symlink(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none) return false;
    return fs::remove(file, error) && !error;
}

// A name typed without an extension gets the default one, whether or not the
// dialog in use added it.
std::string withDefaultExtension(const std::string& name, const std::string& extension) {
    if (fs::path(name).extension().empty()) return name + "." + extension;
    return name;
}

std::string withExtension(const std::string& file, const char* extension) {
    return fs::path(file).replace_extension(extension).string();
}

}  // namespace

void TdlgExportWizard::btnFinishClick() {
    lastOutcome_ = TRunOutcome::NotRun;
    // A failed check leaves for the general error report; the dialog stays on its page.
    ValidateAll();
    if (!ChooseOutputTarget()) {
        lastOutcome_ = TRunOutcome::Stopped;
        return;
    }
    RunExport();
}

// --- phase 1: checks and output target ---

bool TdlgExportWizard::ChooseOutputTarget() {
    std::string folder = eOutputDir.Text;
    if (folder.empty() || folder.back() != '/') folder += '/';
    runValues_.outputFolder = folder;
    runValues_.outputFile.clear();

    switch (rgOutputFileFormat.ItemIndex()) {
        case 2: {
            const auto chosen = AskOutputFile(kShapeFilter, "*.shp", "shp", "Brindle.shp");
            return chosen && ChooseShapeTarget(*chosen);
        }
        case 1: {
            const auto chosen = AskOutputFile(kCsvFilter, "*.csv", "csv", "Brindle.csv");
            return chosen && ChooseCsvTarget(*chosen);
        }
        default: return ChooseDbfTarget();
    }
}

std::optional<std::string> TdlgExportWizard::AskOutputFile(const std::string& filter, const std::string& pattern,
                                                           const std::string& extension,
                                                           const std::string& proposed) {
    platform::SaveFileRequest request;
    request.title = kSaveDialogTitle;
    request.initialFolder = runValues_.outputFolder;
    request.filters = {{filter, pattern}};
    request.filterIndex = 0;
    request.defaultExtension = extension;
    request.fileName = proposed;
    request.askOverwrite = false;  // the questions below ask, per format
    const auto chosen = environment_.ui.saveFileDialog(request);
    if (!chosen || chosen->empty()) return std::nullopt;
    std::error_code error;
    const fs::path absolute = fs::absolute(withDefaultExtension(*chosen, extension), error);
    return error ? withDefaultExtension(*chosen, extension) : absolute.string();
}

bool TdlgExportWizard::ChooseShapeTarget(const std::string& chosen) {
    const std::string index = withExtension(chosen, ".shx");
    const std::string table = withExtension(chosen, ".dbf");
    // An index without its main file is earlier output too; a lone .dbf may be
    // anybody's table and is only removed together with them.
    if (fileExists(chosen) || fileExists(index)) {
        if (!environment_.ui.confirm(tr("Shape File already exists. Are you sure you want to overwrite it?"),
                                     tr("Brindle")))
            return false;
        if (!deleteIfExists(chosen) || !deleteIfExists(index)) {
            ShowWizardMessage(cannotDeleteFilesMessage());
            return false;
        }
        if (!deleteIfExists(table)) {
            ShowWizardMessage(
                tr("The existing Shape dBase database file cannot be deleted at this point in time, either because it "
                   "is already open or you don't have permission."));
            return false;
        }
    }
    runValues_.outputFile = chosen;
    TakeFolderOfOutputFile();
    return true;
}

bool TdlgExportWizard::ChooseCsvTarget(const std::string& chosen) {
    if (fileExists(chosen)) {
        if (!environment_.ui.confirm(tr("CSV File already exists. Are you sure you want to overwrite it?"),
                                     tr("Brindle")))
            return false;
        if (!deleteIfExists(chosen)) {
            ShowWizardMessage(cannotDeleteFilesMessage());
            return false;
        }
    }
    runValues_.outputFile = chosen;
    TakeFolderOfOutputFile();
    return true;
}

bool TdlgExportWizard::ChooseDbfTarget() {
    const fs::path data = fs::path(runValues_.outputFolder) / kDataFile;
    const fs::path taxa = fs::path(runValues_.outputFolder) / kTaxaFile;
    if (!fileExists(data) && !fileExists(taxa)) return true;
    if (!environment_.ui.confirm(
            tr("The destination folder already contains exported atlas data. Are you sure you want to overwrite it?"),
            tr("Brindle")))
        return false;
    if (!deleteIfExists(data) || !deleteIfExists(taxa) || fileExists(data) || fileExists(taxa)) {
        ShowWizardMessage(cannotDeleteFilesMessage());
        return false;
    }
    return true;
}

void TdlgExportWizard::TakeFolderOfOutputFile() {
    const fs::path folder = fs::path(runValues_.outputFile).parent_path();
    runValues_.outputFolder = platform::withTrailingSeparator(folder);
    // The edit shows the folder without its trailing separator (but for the root).
    eOutputDir.Text = folder.string();
}

// --- phase 2: the run ---

void TdlgExportWizard::SetRunValues() {
    const int grid = rgGridSystem.ItemIndex();
    if (grid < 0 || grid > 4) throw std::logic_error("no grid system chosen for the run");
    runValues_.targetGridSystem = kGridSystems[grid];
    runValues_.targetRefSystem = runValues_.targetGridSystem == "MTBQYX" ? "QYX" : "QQQ";
    runValues_.outputPrecision = static_cast<int>(runValues_.targetGridSystem.size()) - 3;
}

void TdlgExportWizard::RunExport() {
    ModalResult = TModalResult::Ok;
    btnFinish.Enabled = false;
    btnPrev.Enabled = false;
    pcWizard.Visible = false;  // uncovers the progress caption and bar

    SetRunValues();
    TExportSteps& steps = environment_.steps;
    steps.Prepare(*this);

    const bool aggregated = rgOutputMode.ItemIndex() == 1;
    switch (rgOutputFileFormat.ItemIndex()) {
        case 1:
            SetProgressCaption(tr("Exporting csv data table"));
            steps.WriteCsv(*this, aggregated);
            SaveSettings(runValues_.outputFile + kFileSettingsCopySuffix);
            break;
        case 2:
            SetProgressCaption(tr("Exporting Shape Data"));
            steps.WriteShape(*this, aggregated);
            SaveSettings(runValues_.outputFile + kFileSettingsCopySuffix);
            break;
        default: RunDbfOutput(aggregated); break;
    }

    if (cancelRequested_) {
        lastOutcome_ = TRunOutcome::Cancelled;
        ShowWizardMessage(tr("Export was cancelled"));
        return;
    }
    lastOutcome_ = TRunOutcome::Complete;
    ShowWizardMessage(tr("Export complete"));
    if (!runWarnings_.Empty()) ShowWizardMessage(runWarnings_.Text());
}

void TdlgExportWizard::RunDbfOutput(bool aggregated) {
    try {
        // The dBase output is freed at the end of this block, before #interim goes.
        const std::unique_ptr<TDbfOutput> output = environment_.steps.OpenDbfOutput(*this);
        SetProgressCaption(tr("Exporting data table"));
        output->WriteDataTable(aggregated);
        SetProgressCaption(tr("Exporting taxon table"));
        output->WriteTaxaTable();
        output->Close();
        SaveSettings((fs::path(runValues_.outputFolder) / kDbfSettingsCopy));
    } catch (...) {
        try {
            DropInterimTable();
        } catch (const std::exception&) {
            // The first error is the one the user must see.
        }
        throw;
    }
    DropInterimTable();
}

void TdlgExportWizard::DropInterimTable() { environment_.steps.DropInterim(*this); }

}  // namespace brindle::wizard
