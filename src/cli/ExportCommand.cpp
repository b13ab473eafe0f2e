// brindle export: the export wizard run from the command line. Each flag sets
// the control it names, so the same checks, questions, settings copy and
// outcome messages follow as in the dialog.
#include "cli/DatabaseOption.h"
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
#include "wizard/WizardValidation.h"
#include "writers/OutputFormats.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <iostream>
#include <algorithm>
#include <cctype>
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
// has already restricted to them (in their own letter case).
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

// A region list of four-digit sheets joined by something other than the
// semicolon ("3920,3921", "3920 3921") is refused with the separator it
// wants; any other fault is left to the dialog's own check of the list.
void checkRegionSeparators(const std::string& region) {
    if (wizard::IsValidMtbList(region)) return;
    std::vector<std::string> sheets;
    std::string wrong;
    for (std::size_t i = 0; i < region.size();) {
        const std::size_t start = i;
        const bool digits = std::isdigit(static_cast<unsigned char>(region[i])) != 0;
        while (i < region.size() && (std::isdigit(static_cast<unsigned char>(region[i])) != 0) == digits) ++i;
        const std::string run = region.substr(start, i - start);
        if (digits) {
            sheets.push_back(run);
            continue;
        }
        if (std::any_of(run.begin(), run.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
            return;
        if (wrong.empty() && run.find(';') == std::string::npos && !sheets.empty() && i < region.size())
            wrong = run;
    }
    if (wrong.empty() || std::any_of(sheets.begin(), sheets.end(), [](const std::string& s) { return s.size() != 4; }))
        return;
    const std::size_t mark = wrong.find_first_not_of(" \t\r\n");
    const std::string named = mark == std::string::npos ? "blanks" : "\"" + wrong.substr(mark, 1) + "\"";
    std::string example;
    for (const std::string& sheet : sheets) example += (example.empty() ? "" : ";") + sheet;
    throw UsageError("--region takes MTB sheets separated by semicolons (;), not by " + named + ": write --region \"" +
                     example + "\"");
}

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
    if (options.region) {
        checkRegionSeparators(*options.region);
        w.mmMTBsToInclude.setText(*options.region);
    }

    if (options.out.empty()) return;
    std::error_code error;
    const fs::path out = fs::absolute(options.out, error);
    // dBase output goes into a folder; CSV and shape output into a file, whose
    // folder the save dialog starts in. A folder given for them takes the
    // proposed file name inside it.
    const auto formats = writers::outputFormats();
    const int format = w.rgOutputFileFormat.itemIndex();
    const bool intoFolder = format >= 0 && format < static_cast<int>(formats.size()) && formats[format].writesIntoFolder();
    // A missing folder is named, rather than met by the dialog's request for a valid one.
    const fs::path folder = intoFolder || fs::is_directory(out, error) ? out : out.parent_path();
    if (!fs::exists(folder, error))
        throw UsageError(platform::formatText(platform::tr("The folder %s does not exist."), {folder.string()}));
    if (intoFolder || fs::is_directory(out, error)) {
        w.eOutputDir.setText(out.string());
    } else {
        w.eOutputDir.setText(out.parent_path().string());
        ui.saveFileAnswer = out.string();
    }
}

// Ctrl-C stops a long report query too; false then.
bool fillReport(const ExportOptions& options, db::Connection& connection) {
    connection.setInterruptCheck([] { return CommandLineUi::interrupted(); });
    try {
        if (!options.reportSql.empty())
            fillReportOutputFromQuery(connection, options.reportSql);
        else
            fillReportOutputAll(connection);
    } catch (const db::Interrupted&) {
        connection.setInterruptCheck({});
        return false;
    }
    connection.setInterruptCheck({});
    return true;
}

// The files a finished run put in place, for the closing lines on stdout.
void printOutputFiles(const TdlgExportWizard& w) {
    for (const fs::path& file : w.LastPublishedFiles()) std::cout << file.string() << '\n';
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

    CommandLineUi::installInterruptHandler();
    const std::unique_ptr<db::Connection> connection = openRecordsDatabase(options.database);
    if (!fillReport(options, *connection)) {
        ui.showError(platform::tr("Export was cancelled"));
        return kCancelled;
    }

    RecordsHost host(*connection);
    wizard::PipelineSteps steps(ui);
    wizard::WizardEnvironment environment(ui, host, registry, steps);
    // A batch run starts from the form or from --settings, and leaves the
    // user's own settings file to the dialog.
    environment.settingsFile = options.settings;
    environment.saveSettingsOnClose = false;
    environment.addinPath = addinFolder;
    environment.recordsDatabase = options.database;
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

// An option with one of the names as its value, in any letter case; the value
// kept is the name as written here.
CLI::Option* choice(CLI::App* command, const char* name, std::string& value, const std::vector<std::string>& items,
                    const char* help) {
    return command->add_option(name, value, help)->transform(CLI::IsMember(items, CLI::ignore_case));
}

}  // namespace

void setupExportCommand(CLI::App& app, CommandRun& run) {
    auto options = std::make_shared<ExportOptions>();
    CLI::App* command = app.add_subcommand("export", "Export the taxon occurrences of a records database as atlas data");
    command->footer(
        "Without --settings, --format, --mode, --grid and --out are required and the other options have the "
        "defaults shown. With --settings, the settings file gives every value no option gives. Option values may "
        "be written in any letter case.");
    command->add_option("--database", options->database, "The records database: an SQLite file, or a PostgreSQL database as "
                                           "postgresql://user@host/name; it is only read")
        ->required()
        ->check(existingRecordsDatabase());
    auto* report = command->add_option("--report", options->report,
                                       "all: every taxon occurrence of the database. Default: all, unless "
                                       "--report-sql is given")
                       ->transform(CLI::IsMember({"all"}, CLI::ignore_case));
    command->add_option("--report-sql", options->reportSql,
                        "The report as a query giving Taxon_Occurrence_Key, or Occurrence_Key and Type: a single "
                        "statement that changes nothing. Default: every taxon occurrence")
        ->type_name("SQL")
        ->excludes(report);
    choice(command, "--format", options->format, formatKeys(),
           "dbf: two dBase III tables, DATA.DBF and TAXA.DBF; csv: comma-separated text; shp: an ESRI point "
           "shapefile. Required unless --settings gives it");
    choice(command, "--mode", options->mode, kModes,
           "finest: every record at the finest resolution it has; aggregated: the records gathered into the "
           "squares of --grid. Required unless --settings gives it");
    choice(command, "--grid", options->grid, gridNames(),
           "The target grid: MTB sheets, their quadrants (MTBQ), quarters of quadrants (MTBQQ), sixteenths of "
           "quadrants (MTBQQQ) or minute fields (MTBQYX). Required unless --settings gives it");
    command->add_option("--out", options->out,
                        "Where the output goes: the folder for dbf, the file for the other formats, ending in their "
                        "extension or given without one (given a folder, they take their usual file name in it); "
                        "never the records database nor the add-in folder. Required unless --settings gives it")
        ->type_name("PATH");
    choice(command, "--synonyms", options->synonyms, kSynonyms,
           "distinct: names in languages other than Latin become their preferred (or recommended) name, Latin "
           "synonyms stay names of their own; preferred: every name does. Default: distinct");
    choice(command, "--non-german", options->nonGerman, kConvertDiscard,
           "Aggregated mode, records in spatial systems other than the German grids: convert them into the target "
           "grid by their latitude and longitude, or discard them (but those of systems listed in "
           "Brindle/coordsys.ini). Default: discard; finest mode always converts them");
    choice(command, "--german", options->german, kConvertDiscard,
           "Aggregated mode with MTBQQ, MTBQQQ or MTBQYX, German references finer than a quadrant in the other "
           "notation (minute fields, or quarters and sixteenths of quadrants): convert them, some becoming "
           "imprecise, or discard them. Default: convert");
    command->add_flag("--discard-qyx", options->discardQyx,
                      "Aggregated mode with MTB or MTBQ: leave out minute-field (MTBQYX) references finer than a "
                      "quadrant. Default: they are kept");
    command->add_flag("--discard-qqq", options->discardQqq,
                      "Aggregated mode with MTB or MTBQ: leave out MTBQQ and MTBQQQ references. Default: they are "
                      "kept");
    choice(command, "--conflicts", options->conflicts, kConflicts,
           "Aggregated mode: keep a larger grid square when it is more recent than the smaller squares in it, or "
           "discard it even then. Default: keep");
    command->add_option("--region", options->region,
                        "The MTB sheets to include: four-digit sheet numbers separated by semicolons, e.g. "
                        "\"3920;3921\". Default: every sheet from 0900 to 8756")
        ->type_name("SHEETS");
    command->add_option("--settings", options->settings,
                        "Start from a settings file, such as the copy beside an earlier output; the options given "
                        "override its values. Default: none, the export dialog's first choices")
        ->type_name("FILE");
    command->add_option("--addin-path", options->addinPath,
                        "The add-in folder (definitions, processing scripts, geodetic library). Default: the "
                        "registry's \"Addin Path\", else the build's add-in folder")
        ->type_name("DIR");
    command->add_flag("--overwrite", options->overwrite,
                      "Replace earlier output of the same name. Default: keep it, and the export fails");
    command->add_option("--excluded", options->excluded,
                        "Write the occurrences the export leaves out, with the step and the reason, to this UTF-8 "
                        "CSV file. Default: none; the summary on standard error still counts them")
        ->type_name("FILE");
    command->callback([&run, options] { run = [options] { return runExport(*options); }; });
}

}  // namespace brindle::cli
