// Finish: the checks, the output target with its refusals, lock and overwrite
// questions, and the export run with its captions, clean-up, publication and
// outcome messages. Earlier output is never deleted beforehand: the questions
// decide whether it may be replaced, and a complete run replaces it by
// renaming its own files into place. A run only ever replaces files of its
// own names, never the records database nor the add-in folder's files.
#include "wizard/ExportWizard.h"

#include "platform/Folders.h"
#include "platform/I18n.h"
#include "platform/UiServices.h"
#include "preparation/Exclusions.h"
#include "preparation/InterimTable.h"
#include "writers/DbfOutput.h"
#include "writers/OutputFormats.h"
#include "writers/Staging.h"

#include <system_error>

namespace brindle::wizard {
namespace fs = std::filesystem;
namespace {

using platform::tr;

// A fixed German text of the save dialog, not translated.
constexpr const char* kSaveDialogTitle = "Daten speichern";

std::string cannotDeleteFilesMessage() {
    return tr(
        "The existing files cannot be deleted at this point in time, either because they are already open or you "
        "don't have permission.");
}

bool fileExists(const fs::path& file) {
    std::error_code error;
    return fs::exists(fs::symlink_status(file, error));
}

// Whether a run may put its own file in place of this one. A file without
// write permission for its owner counts as read-only and is kept, as the
// read-only attribute keeps a file on the system the formats come from; a
// folder of that name is never replaced.
bool replaceable(const fs::path& file) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(file, error);
    if (!fs::exists(status)) return true;
    if (fs::is_directory(status)) return false;
    return fs::is_symlink(status) || (status.permissions() & fs::perms::owner_write) != fs::perms::none;
}

bool allReplaceable(std::initializer_list<fs::path> files) {
    for (const fs::path& file : files)
        if (!replaceable(file)) return false;
    return true;
}

// A name typed without an extension gets the default one, whether or not the
// dialog in use added it.
std::string withDefaultExtension(const std::string& name, std::string_view extension) {
    if (fs::path(name).extension().empty()) return name + "." + std::string(extension);
    return name;
}

// Whether path is folder or lies below it, however either is spelt.
bool inFolder(const fs::path& path, const fs::path& folder) {
    std::error_code error;
    const fs::path inner = fs::weakly_canonical(path, error);
    if (error) return false;
    const fs::path outer = fs::weakly_canonical(folder, error);
    if (error || outer.empty()) return false;
    auto part = inner.begin();
    for (auto it = outer.begin(); it != outer.end(); ++it, ++part) {
        if (it->empty()) continue;  // the trailing separator
        if (part == inner.end() || *part != *it) return false;
    }
    return true;
}

const writers::OutputFormatFacts& chosenFormat(const RadioGroup& group) {
    const auto formats = writers::outputFormats();
    const int index = group.itemIndex();
    return index >= 0 && index < static_cast<int>(formats.size()) ? formats[index] : formats.front();
}

}  // namespace

void TdlgExportWizard::btnFinishClick() {
    lastOutcome_ = RunOutcome::NotRun;
    // A failed check leaves for the general error report; the dialog stays on its page.
    ValidateAll();
    // Held from the choice of the target to the publication, so a second run
    // into the same output waits for this one instead of mixing with it.
    std::optional<writers::OutputLock> lock;
    if (!ChooseOutputTarget(lock)) {
        lastOutcome_ = RunOutcome::Stopped;
        return;
    }
    // With the output's folder final, and before anything is written.
    ValidateSettingsEntries(CurrentSettings());
    RunExport();
}

// --- phase 1: checks and output target ---

bool TdlgExportWizard::ChooseOutputTarget(std::optional<writers::OutputLock>& lock) {
    outputFolder_ = platform::withTrailingSeparator(eOutputDir.text());
    outputFile_.clear();

    const writers::OutputFormatFacts& format = chosenFormat(rgOutputFileFormat);
    if (format.writesIntoFolder()) return ChooseFolderTarget(lock);
    const auto chosen = AskOutputFile();
    return chosen && ChooseFileTarget(*chosen, lock);
}

void TdlgExportWizard::CheckOutputTarget(const std::string& folder, const std::string& file) const {
    const writers::OutputFormatFacts& format = chosenFormat(rgOutputFileFormat);
    // Another extension would put the output beside the name given (a
    // shapefile) or give it a name that says something else: either way a
    // file of somebody else's could be replaced.
    std::string wanted(".");
    wanted += format.extension;
    if (!format.writesIntoFolder() && fs::path(file).extension() != wanted) {
        throw EValidation(platform::formatText(
            tr("The output file %s does not end in .%s, as a file of the format %s must. Choose a name ending in "
               ".%s."),
            {file, std::string(format.extension), tr(format.item), std::string(format.extension)}));
    }

    preparation::RunOptions target;
    target.format = format.format;
    target.outputFolder = folder;
    target.outputFile = file;
    std::vector<fs::path> files = writers::outputFiles(target);
    files.push_back(writers::settingsCopyFile(target));
    if (environment_.recordsDatabase) {
        for (const fs::path& written : files) {
            std::error_code error;
            if (fs::equivalent(written, *environment_.recordsDatabase, error) && !error)
                throw EValidation(platform::formatText(
                    tr("The export would write %s, which is the records database %s. Choose another output."),
                    {written.string(), environment_.recordsDatabase->string()}));
        }
    }
    if (!addinPath_.empty() && inFolder(folder, addinPath_))
        throw EValidation(platform::formatText(
            tr("The output folder %s lies in the add-in folder %s, whose files Brindle needs. Choose another "
               "folder."),
            {folder, addinPath_.string()}));
}

bool TdlgExportWizard::LockOutput(const fs::path& output, bool intoFolder, std::optional<writers::OutputLock>& lock) {
    try {
        lock.emplace(output, intoFolder);
    } catch (const writers::OutputBusy& busy) {
        ShowErrorReport(busy);
        return false;
    }
    return true;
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
    request.askOverwrite = false;  // the questions below ask, per format
    const auto chosen = environment_.ui.saveFileDialog(request);
    if (!chosen || chosen->empty()) return std::nullopt;
    std::error_code error;
    const fs::path absolute = fs::absolute(withDefaultExtension(*chosen, format.extension), error);
    return error ? withDefaultExtension(*chosen, format.extension) : absolute.string();
}

bool TdlgExportWizard::ChooseFileTarget(const std::string& chosen, std::optional<writers::OutputLock>& lock) {
    CheckOutputTarget(platform::withTrailingSeparator(fs::path(chosen).parent_path()), chosen);
    if (!LockOutput(chosen, false, lock)) return false;
    const bool shape = chosenFormat(rgOutputFileFormat).format == preparation::OutputFormat::Shapefile;
    // An index without its main file is earlier output too.
    const fs::path index = fs::path(chosen).replace_extension(".shx");
    const fs::path table = fs::path(chosen).replace_extension(".dbf");
    if (fileExists(chosen) || (shape && fileExists(index))) {
        const std::string question = shape ? tr("Shape File already exists. Are you sure you want to overwrite it?")
                                           : tr("CSV File already exists. Are you sure you want to overwrite it?");
        if (!environment_.ui.confirm(question, tr("Brindle"))) return false;
        if (!replaceable(chosen) || (shape && !replaceable(index))) {
            ShowWizardMessage(cannotDeleteFilesMessage());
            return false;
        }
    } else if (shape && fileExists(table)) {
        // A lone table may be anybody's: the shapefile writer's own question.
        const std::string question = platform::formatText(
            tr("Database name %s allready exists.  Do you want to replace it with this new shape file database?"),
            {table.filename().string()});
        if (environment_.ui.messageBox(question, tr("Warning"), platform::MessageIcon::Warning,
                                       platform::MessageButtons::OkCancel) != platform::MessageAnswer::Ok)
            return false;
    }
    if (shape && !replaceable(table)) {
        ShowWizardMessage(
            tr("The existing Shape dBase database file cannot be deleted at this point in time, either because it "
               "is already open or you don't have permission."));
        return false;
    }
    // The reference system and code page files go with the shapefile.
    for (const std::string_view extension : chosenFormat(rgOutputFileFormat).companionExtensions) {
        if (!replaceable(fs::path(chosen).replace_extension(extension))) {
            ShowWizardMessage(cannotDeleteFilesMessage());
            return false;
        }
    }
    outputFile_ = chosen;
    TakeFolderOfOutputFile();
    return true;
}

bool TdlgExportWizard::ChooseFolderTarget(std::optional<writers::OutputLock>& lock) {
    CheckOutputTarget(outputFolder_, {});
    if (!LockOutput(outputFolder_, true, lock)) return false;
    const fs::path data = fs::path(outputFolder_) / writers::kDataFile;
    const fs::path taxa = fs::path(outputFolder_) / writers::kTaxaFile;
    if (!fileExists(data) && !fileExists(taxa)) return true;
    if (!environment_.ui.confirm(
            tr("The destination folder already contains exported atlas data. Are you sure you want to overwrite it?"),
            tr("Brindle")))
        return false;
    if (!allReplaceable({data, taxa})) {
        ShowWizardMessage(cannotDeleteFilesMessage());
        return false;
    }
    return true;
}

void TdlgExportWizard::TakeFolderOfOutputFile() {
    const fs::path folder = fs::path(outputFile_).parent_path();
    outputFolder_ = platform::withTrailingSeparator(folder);
    // The edit shows the folder without its trailing separator (but for the root).
    eOutputDir.setText(folder.string());
}

// --- phase 2: the run ---

void TdlgExportWizard::RunExport() {
    modalResult_ = ModalResult::Ok;
    btnFinish.setEnabled(false);
    btnPrev.setEnabled(false);
    pcWizard.setVisible(false);  // uncovers the progress caption and bar

    lastRunOptions_ = FrozenOptions();
    lastExclusions_.reset();
    lastPublished_.clear();
    // Removed with whatever it holds unless the run completes and publishes.
    writers::StagingFolder staging(lastRunOptions_->outputFolder);
    lastRunOptions_->stagingFolder = staging.path();
    preparation::RunContext run({HostConnection(), reportKind_, addinPath_, environment_.registry, environment_.ui},
                                *lastRunOptions_, *this);
    ExportSteps& steps = environment_.steps;
    const preparation::RunOptions& options = run.options();
    const bool intoFolder = writers::outputFormat(options.format).writesIntoFolder();
    const fs::path settingsCopy = writers::settingsCopyFile(options);
    try {
        steps.Prepare(run);
        // A Cancel seen during the preparation stops the run before any file is written.
        if (!cancelRequested_) {
            steps.Write(run);
            SaveSettings(options.writtenPath(settingsCopy));
        }
    } catch (...) {
        // A statement or script stopped by Cancel ends the run as cancelled, not failed.
        if (!cancelRequested_) {
            // The folder output leaves nothing of the run on the connection, also after an error.
            if (intoFolder) {
                try {
                    preparation::DropInterimTable(run);
                } catch (const std::exception&) {
                    // The first error is the one the user must see.
                }
            }
            throw;
        }
    }
    if (intoFolder) preparation::DropInterimTable(run);

    // A Cancel pressed while the last file was written still counts: nothing is published.
    environment_.ui.processMessages();
    if (cancelRequested_) {
        lastOutcome_ = RunOutcome::Cancelled;
        ShowWizardMessage(tr("Export was cancelled"));
        return;
    }
    preparation::ExclusionReport exclusions = steps.LeftOut(run);
    std::vector<fs::path> files = writers::outputFiles(options);
    files.push_back(settingsCopy);
    lastPublished_ = staging.publish(files);
    lastOutcome_ = RunOutcome::Complete;
    ShowWizardMessage(tr("Export complete"));
    if (!runWarnings_.Empty()) ShowWizardMessage(runWarnings_.Text());
    if (exclusions.written() <= 0) {
        const std::string text =
            exclusions.reported() == 0
                ? tr("The report holds no taxon occurrences, so the files hold no rows.")
                : platform::formatText(tr("No row was written: all %s occurrences of the report were left out."),
                                       {std::to_string(exclusions.reported())});
        environment_.ui.messageBox(text, tr("Warning"), platform::MessageIcon::Warning, platform::MessageButtons::Ok);
    }
    lastExclusions_ = std::move(exclusions);
}

}  // namespace brindle::wizard
