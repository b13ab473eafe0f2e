// brindle export: the export wizard run from the command line. Each flag sets
// the control it names, so the same checks, questions, settings copy and
// outcome messages follow as in the dialog.
#include "cli/Commands.h"

#include "cli/AddinFolder.h"
#include "cli/CommandLineUi.h"
#include "cli/ExcludedFile.h"
#include "cli/Host.h"
#include "db/Connection.h"
#include "platform/I18n.h"
#include "platform/Registry.h"
#include "preparation/GridSystem.h"
#include "wizard/ExportWizard.h"
#include "wizard/PipelineSteps.h"
#include "writers/OutputFormats.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <iostream>
#include <algorithm>
#include <vector>
#include <memory>
#include <optional>
#include <string>

namespace brindle::cli {
namespace {

namespace fs = std::filesystem;
using wizard::TdlgExportWizard;

struct ExportOptions {
    std::string database;
    std::string report;
    std::string reportSql;
    std::string format, mode, grid, out;
    std::string synonyms, nonGerman, german, conflicts;
    bool discardQyx = false, discardQqq = false;
    std::optional<std::string> region;
    std::string settings;
    std::string addinPath;
    bool overwrite = false;
    std::string excluded;
};


// The command line's UI with a progress line on a terminal, which follows the
// wizard's progress caption and bar as they change. The save dialog answers
// --out, or the proposed name in its folder when --out named none.
class ExportUi final : public CommandLineUi {
public:
    ExportUi() : CommandLineUi(std::cerr), terminal_(isatty(STDERR_FILENO) == 1) {}

    // Shows the wizard's progress from now on, while the wizard lives.
    void follow(TdlgExportWizard& wizard) {
        wizard_ = &wizard;
        auto redraw = [this](wizard::ControlChange) { drawProgress(); };
        subscriptions_.clear();
        for (wizard::Control* control :
             std::initializer_list<wizard::Control*>{&wizard.lblExportProgress, &wizard.ProgressBar, &wizard.pcWizard})
            subscriptions_.push_back(control->subscribe(redraw));
    }

    std::optional<std::string> saveFileDialog(const platform::SaveFileRequest& request) override {
        if (saveFileAnswer) return saveFileAnswer;
        return (fs::path(request.initialFolder) / request.fileName).string();
    }
    platform::MessageAnswer messageBox(const std::string& text, const std::string& caption,
                                       platform::MessageIcon icon, platform::MessageButtons buttons) override {
        endProgressLine();
        return CommandLineUi::messageBox(text, caption, icon, buttons);
    }
    void endProgressLine() {
        if (!lineOpen_) return;
        std::cerr << '\n';
        lineOpen_ = false;
        shownCaption_.clear();
    }

private:
    void drawProgress() {
        if (!terminal_ || wizard_ == nullptr || wizard_->pcWizard.visible()) return;
        const std::string& caption = wizard_->lblExportProgress.caption();
        if (lineOpen_ && caption != shownCaption_) endProgressLine();
        constexpr int kWidth = 30;
        const int position = wizard_->ProgressBar.position();
        const int filled = position * kWidth / 100;
        std::cerr << '\r' << caption << " [" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] "
                  << position << "%" << std::flush;
        lineOpen_ = true;
        shownCaption_ = caption;
    }

    bool terminal_;
    const TdlgExportWizard* wizard_ = nullptr;
    std::vector<wizard::Subscription> subscriptions_;
    bool lineOpen_ = false;
    std::string shownCaption_;
};

// The item of a choice: its position among the names, which the flag's check
// has already restricted to them.
int itemOf(const std::vector<std::string>& names, const std::string& value) {
    return static_cast<int>(std::find(names.begin(), names.end(), value) - names.begin());
}

std::vector<std::string> formatKeys() {
    std::vector<std::string> keys;
    for (const auto& format : writers::outputFormats()) keys.emplace_back(format.key);
    return keys;
}

std::vector<std::string> gridNames() {
    std::vector<std::string> names;
    for (const auto& grid : preparation::gridSystems()) names.emplace_back(grid.name);
    return names;
}

// "A, B and C": the grids that convert German notations, or those that do not.
std::string gridNamesWhere(bool convertsGermanNotations) {
    std::vector<std::string> names;
    for (const auto& grid : preparation::gridSystems())
        if (grid.convertsGermanNotations() == convertsGermanNotations) names.emplace_back(grid.name);
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

const std::vector<std::string> kModes = {"finest", "aggregated"};
const std::vector<std::string> kSynonyms = {"distinct", "preferred"};
const std::vector<std::string> kConvertDiscard = {"convert", "discard"};
const std::vector<std::string> kConflicts = {"keep", "discard"};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sets the controls from the flags, in the order the dialog's dependencies
// need: the grid system refills the German-grid choices before they are set.
void applyFlags(const ExportOptions& options, TdlgExportWizard& w, ExportUi& ui) {
    if (!options.format.empty()) w.rgOutputFileFormat.click(itemOf(formatKeys(), options.format));
    if (!options.mode.empty()) w.rgOutputMode.click(itemOf(kModes, options.mode));
    if (!options.synonyms.empty()) w.rgSynonymHandling.click(itemOf(kSynonyms, options.synonyms));
    if (!options.grid.empty()) w.rgGridSystem.click(itemOf(gridNames(), options.grid));
    if (!options.nonGerman.empty()) w.rgNonGermanGridConversion.click(itemOf(kConvertDiscard, options.nonGerman));
    if (!options.german.empty()) {
        if (w.rgGermanGridConversions.items().empty())
            throw UsageError("--german applies to the grid systems " + gridNamesWhere(true) +
                             "; use --discard-qyx or --discard-qqq with " + gridNamesWhere(false));
        w.rgGermanGridConversions.click(itemOf(kConvertDiscard, options.german));
    }
    if (options.discardQyx) w.chkDiscardQYX.setChecked(true);
    if (options.discardQqq) w.chkDiscardQQQ.setChecked(true);
    if (!options.conflicts.empty()) w.rgResolveConflicts.click(itemOf(kConflicts, options.conflicts));
    if (options.region) w.mmMTBsToInclude.setText(*options.region);

    if (options.out.empty()) return;
    std::error_code error;
    const fs::path out = fs::absolute(options.out, error);
    // dBase output goes into a folder; CSV and shape output into a file, whose
    // folder the save dialog starts in. A folder given for them takes the
    // proposed file name inside it.
    const auto formats = writers::outputFormats();
    const int format = w.rgOutputFileFormat.itemIndex();
    const bool intoFolder = format >= 0 && format < static_cast<int>(formats.size()) && formats[format].writesIntoFolder();
    if (intoFolder || fs::is_directory(out, error)) {
        w.eOutputDir.setText(out.string());
    } else {
        w.eOutputDir.setText(out.parent_path().string());
        ui.saveFileAnswer = out.string();
    }
}

void fillReport(const ExportOptions& options, db::Connection& connection) {
    if (!options.reportSql.empty())
        fillReportOutputFromQuery(connection, options.reportSql);
    else
        fillReportOutputAll(connection);
}

// The files a finished run left, for the closing lines on stdout.
void printOutputFiles(const TdlgExportWizard& w) {
    if (!w.LastRunOptions()) return;
    std::vector<fs::path> files = writers::outputFiles(*w.LastRunOptions());
    files.push_back(writers::settingsCopyFile(*w.LastRunOptions()));
    for (const fs::path& file : files)
        if (fs::exists(file)) std::cout << file.string() << '\n';
}

// The summary of what the run left out on stderr, and the list of it in the
// --excluded file; false when that file cannot be written.
bool reportExclusions(const TdlgExportWizard& w, const std::string& excludedFile, ExportUi& ui) {
    if (!w.LastExclusions()) return true;
    std::cerr << w.LastExclusions()->summaryText() << '\n';
    if (excludedFile.empty()) return true;
    try {
        writeExcludedFile(excludedFile, *w.LastExclusions());
    } catch (const std::exception& error) {
        ui.showError(error.what());
        return false;
    }
    return true;
}

int runExport(const ExportOptions& options) {
    const platform::Registry registry = hostRegistry(platform::Registry::openDefault(), options.addinPath);
    const fs::path addinFolder = resolveAddinFolder(options.addinPath, registry);
    platform::bindTranslations(addinFolder / "locale");

    ExportUi ui;
    if (!options.settings.empty() && !fs::is_regular_file(options.settings)) {
        ui.showError(platform::formatText(platform::tr("The settings file %s does not exist"), {options.settings}));
        return kBadUsage;
    }
    if (options.settings.empty()) {
        const std::pair<const char*, const std::string*> needed[] = {
            {"--format", &options.format}, {"--mode", &options.mode}, {"--grid", &options.grid}, {"--out", &options.out}};
        for (const auto& [flag, value] : needed) {
            if (!value->empty()) continue;
            ui.showError(platform::formatText(platform::tr("%s is required without --settings"), {flag}));
            return kBadUsage;
        }
    }

    const std::unique_ptr<db::Connection> connection = openRecordsDatabase(options.database);
    fillReport(options, *connection);

    RecordsHost host(*connection);
    wizard::PipelineSteps steps(ui);
    wizard::WizardEnvironment environment(ui, host, registry, steps);
    // A batch run starts from the form or from --settings, and leaves the
    // user's own settings file to the dialog.
    environment.settingsFile = options.settings;
    environment.saveSettingsOnClose = false;
    environment.addinPath = addinFolder;
    ui.answerYes = options.overwrite;

    std::unique_ptr<TdlgExportWizard> w;
    try {
        w = TdlgExportWizard::Create(environment);
    } catch (const wizard::SettingsValueError& error) {
        ui.showError(error.what());
        return kBadUsage;
    }
    if (!w) return kFailed;  // the report was refused with its message
    ui.follow(*w);

    try {
        applyFlags(options, *w, ui);
    } catch (const UsageError& error) {
        ui.showError(error.what());
        return kBadUsage;
    }

    CommandLineUi::installInterruptHandler();
    ui.onInterrupt = [&w] { w->btnCancelClick(); };
    try {
        w->btnFinishClick();
    } catch (const wizard::EValidation& failed) {
        w->ShowErrorReport(failed);
        return kBadUsage;
    } catch (const std::exception& error) {
        ui.endProgressLine();
        w->ShowErrorReport(error);
        return kFailed;
    }
    ui.endProgressLine();
    switch (w->LastOutcome()) {
        case wizard::RunOutcome::Complete:
            printOutputFiles(*w);
            return reportExclusions(*w, options.excluded, ui) ? kComplete : kFailed;
        case wizard::RunOutcome::Cancelled: return kCancelled;
        default: return kFailed;
    }
}

CLI::Option* choice(CLI::App* command, const char* name, std::string& value, const std::vector<std::string>& items,
                    const char* help) {
    return command->add_option(name, value, help)->check(CLI::IsMember(items));
}

}  // namespace

void setupExportCommand(CLI::App& app, CommandRun& run) {
    auto options = std::make_shared<ExportOptions>();
    CLI::App* command = app.add_subcommand("export", "Export the taxon occurrences of a records database as atlas data");
    command->add_option("--database", options->database, "The records database (SQLite)")
        ->required()
        ->check(CLI::ExistingFile);
    auto* report = command->add_option("--report", options->report, "The report: all taxon occurrences")
                       ->check(CLI::IsMember({"all"}));
    command->add_option("--report-sql", options->reportSql,
                        "A query giving Taxon_Occurrence_Key, or Occurrence_Key and Type")
        ->excludes(report);
    choice(command, "--format", options->format, formatKeys(), "Output format (rgOutputFileFormat)");
    choice(command, "--mode", options->mode, kModes, "Output mode (rgOutputMode)");
    choice(command, "--grid", options->grid, gridNames(), "Target grid system (rgGridSystem)");
    command->add_option("--out", options->out, "The folder for dbf output, the file for csv and shp output");
    choice(command, "--synonyms", options->synonyms, kSynonyms, "Handling of synonyms (rgSynonymHandling)");
    choice(command, "--non-german", options->nonGerman, kConvertDiscard,
           "Non-German grids (rgNonGermanGridConversion)");
    choice(command, "--german", options->german, kConvertDiscard,
           "German grids for MTBQQ, MTBQQQ, MTBQYX (rgGermanGridConversions)");
    command->add_flag("--discard-qyx", options->discardQyx, "Discard MTBQYX data (chkDiscardQYX)");
    command->add_flag("--discard-qqq", options->discardQqq, "Discard MTBQQ and MTBQQQ data (chkDiscardQQQ)");
    choice(command, "--conflicts", options->conflicts, kConflicts, "Conflict resolution (rgResolveConflicts)");
    command->add_option("--region", options->region, "MTB sheets to include, \"1234;5678\" (mmMTBsToInclude)");
    command->add_option("--settings", options->settings,
                        "Start from a settings file (the copy beside an earlier output); flags override it");
    command->add_option("--addin-path", options->addinPath, "The add-in folder");
    command->add_flag("--overwrite", options->overwrite, "Answer OK when asked to overwrite earlier output");
    command->add_option("--excluded", options->excluded,
                        "Write the occurrences the export leaves out, with the step and the reason, to this CSV file");
    command->callback([&run, options] { run = [options] { return runExport(*options); }; });
}

}  // namespace brindle::cli
