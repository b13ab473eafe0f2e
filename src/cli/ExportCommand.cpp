// brindle export: the export wizard run from the command line. Each flag sets
// the control it names, so the same checks, questions, settings copy and
// outcome messages follow as in the dialog.
#include "cli/Commands.h"

#include "cli/AddinFolder.h"
#include "cli/CommandLineUi.h"
#include "cli/Host.h"
#include "db/Connection.h"
#include "platform/I18n.h"
#include "platform/Registry.h"
#include "wizard/ExportWizard.h"
#include "wizard/PipelineSteps.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <iostream>
#include <map>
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
};

// The tool as the records host: its settings object hands out the connection
// to the records database.
class ToolHost final : public wizard::IHostApplication, public wizard::IRecorder2000, public wizard::IHostDataAccess {
public:
    explicit ToolHost(db::Connection& connection) : connection_(connection) {}
    std::shared_ptr<wizard::IRecorder2000> CreateAutoApplicationSettings() override {
        return std::shared_ptr<wizard::IRecorder2000>(this, [](wizard::IRecorder2000*) {});
    }
    wizard::IHostDataAccess& GetDataAccess() override { return *this; }
    db::Connection& GetConnection() override { return connection_; }

private:
    db::Connection& connection_;
};

// The command line's UI with a progress line on a terminal. The save dialog
// answers --out, or the proposed name in its folder when --out named none.
class ExportUi final : public CommandLineUi {
public:
    ExportUi() : CommandLineUi(std::cerr), terminal_(isatty(STDERR_FILENO) == 1) {}

    const TdlgExportWizard* wizard = nullptr;

    std::optional<std::string> saveFileDialog(const platform::SaveFileRequest& request) override {
        if (saveFileAnswer) return saveFileAnswer;
        return (fs::path(request.initialFolder) / request.fileName).string();
    }
    platform::MessageAnswer messageBox(const std::string& text, const std::string& caption,
                                       platform::MessageIcon icon, platform::MessageButtons buttons) override {
        endProgressLine();
        return CommandLineUi::messageBox(text, caption, icon, buttons);
    }
    void processMessages() override {
        drawProgress();
        CommandLineUi::processMessages();
    }
    void endProgressLine() {
        if (!lineOpen_) return;
        std::cerr << '\n';
        lineOpen_ = false;
        shownCaption_.clear();
    }

private:
    void drawProgress() {
        if (!terminal_ || wizard == nullptr || wizard->pcWizard.Visible) return;
        const std::string& caption = wizard->lblExportProgress.Caption;
        if (lineOpen_ && caption != shownCaption_) endProgressLine();
        constexpr int kWidth = 30;
        const int position = wizard->ProgressBar.Position;
        const int filled = position * kWidth / 100;
        std::cerr << '\r' << caption << " [" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] "
                  << position << "%" << std::flush;
        lineOpen_ = true;
        shownCaption_ = caption;
    }

    bool terminal_;
    bool lineOpen_ = false;
    std::string shownCaption_;
};

// A value that a flag's check has already restricted to the map's keys.
int itemOf(const std::map<std::string, int>& items, const std::string& value) { return items.at(value); }

const std::map<std::string, int> kFormats = {{"dbf", 0}, {"csv", 1}, {"shp", 2}};
const std::map<std::string, int> kModes = {{"finest", 0}, {"aggregated", 1}};
const std::map<std::string, int> kGrids = {{"MTB", 0}, {"MTBQ", 1}, {"MTBQQ", 2}, {"MTBQQQ", 3}, {"MTBQYX", 4}};
const std::map<std::string, int> kSynonyms = {{"distinct", 0}, {"preferred", 1}};
const std::map<std::string, int> kConvertDiscard = {{"convert", 0}, {"discard", 1}};
const std::map<std::string, int> kConflicts = {{"keep", 0}, {"discard", 1}};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sets the controls from the flags, in the order the dialog's dependencies
// need: the grid system refills the German-grid choices before they are set.
void applyFlags(const ExportOptions& options, TdlgExportWizard& w, ExportUi& ui) {
    if (!options.format.empty()) w.rgOutputFileFormat.Click(itemOf(kFormats, options.format));
    if (!options.mode.empty()) w.rgOutputMode.Click(itemOf(kModes, options.mode));
    if (!options.synonyms.empty()) w.rgSynonymHandling.Click(itemOf(kSynonyms, options.synonyms));
    if (!options.grid.empty()) w.rgGridSystem.Click(itemOf(kGrids, options.grid));
    if (!options.nonGerman.empty()) w.rgNonGermanGridConversion.Click(itemOf(kConvertDiscard, options.nonGerman));
    if (!options.german.empty()) {
        if (w.rgGermanGridConversions.Items().empty())
            throw UsageError("--german applies to the grid systems MTBQQ, MTBQQQ and MTBQYX; use --discard-qyx or "
                             "--discard-qqq with MTB and MTBQ");
        w.rgGermanGridConversions.Click(itemOf(kConvertDiscard, options.german));
    }
    if (options.discardQyx) w.chkDiscardQYX.Checked = true;
    if (options.discardQqq) w.chkDiscardQQQ.Checked = true;
    if (!options.conflicts.empty()) w.rgResolveConflicts.Click(itemOf(kConflicts, options.conflicts));
    if (options.region) w.mmMTBsToInclude.SetText(*options.region);

    if (options.out.empty()) return;
    std::error_code error;
    const fs::path out = fs::absolute(options.out, error);
    // dBase output goes into a folder; CSV and shape output into a file, whose
    // folder the save dialog starts in. A folder given for them takes the
    // proposed file name inside it.
    if (w.rgOutputFileFormat.ItemIndex() == 0 || fs::is_directory(out, error)) {
        w.eOutputDir.Text = out.string();
    } else {
        w.eOutputDir.Text = out.parent_path().string();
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
    const auto& values = w.values();
    std::vector<fs::path> files;
    if (w.rgOutputFileFormat.ItemIndex() == 0) {
        files = {fs::path(values.outputFolder) / "DATA.DBF", fs::path(values.outputFolder) / "TAXA.DBF",
                 fs::path(values.outputFolder) / "settings.ini"};
    } else {
        const fs::path file = values.outputFile;
        files.push_back(file);
        if (w.rgOutputFileFormat.ItemIndex() == 2) {
            files.push_back(fs::path(file).replace_extension(".shx"));
            files.push_back(fs::path(file).replace_extension(".dbf"));
        }
        files.push_back(file.string() + ".settings.ini");
    }
    for (const fs::path& file : files)
        if (fs::exists(file)) std::cout << file.string() << '\n';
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

    db::Connection connection = openRecordsDatabase(options.database);
    fillReport(options, connection);

    ToolHost host(connection);
    wizard::TPipelineSteps steps(ui);
    wizard::TWizardEnvironment environment(ui, host, registry, steps);
    // A batch run starts from the form or from --settings, and leaves the
    // user's own settings file to the dialog.
    environment.settingsFile = options.settings;
    environment.saveSettingsOnClose = false;
    environment.addinPath = addinFolder;
    ui.answerYes = options.overwrite;

    std::unique_ptr<TdlgExportWizard> w;
    try {
        w = TdlgExportWizard::Create(environment);
    } catch (const wizard::ESettingsValue& error) {
        ui.showError(error.what());
        return kBadUsage;
    }
    if (!w) return kFailed;  // the report was refused with its message
    ui.wizard = w.get();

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
        case wizard::TRunOutcome::Complete: printOutputFiles(*w); return kComplete;
        case wizard::TRunOutcome::Cancelled: return kCancelled;
        default: return kFailed;
    }
}

template <class Map>
CLI::Option* choice(CLI::App* command, const char* name, std::string& value, const Map& items, const char* help) {
    std::vector<std::string> names;
    for (const auto& item : items) names.push_back(item.first);
    return command->add_option(name, value, help)->check(CLI::IsMember(names));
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
    choice(command, "--format", options->format, kFormats, "Output format (rgOutputFileFormat)");
    choice(command, "--mode", options->mode, kModes, "Output mode (rgOutputMode)");
    choice(command, "--grid", options->grid, kGrids, "Target grid system (rgGridSystem)");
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
    command->callback([&run, options] { run = [options] { return runExport(*options); }; });
}

}  // namespace brindle::cli
