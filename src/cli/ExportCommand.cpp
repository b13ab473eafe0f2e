// brindle export: the export job from the command line. The flags build the
// same choices the dialog's controls hold, with the same page checks and
// messages, and the same settings copy; --overwrite answers the overwrite
// question, and only it.
#include "cli/Commands.h"

#include "cli/Terminal.h"
#include "db/Connection.h"
#include "db/RecordsReport.h"
#include "platform/AddinFolder.h"
#include "platform/Error.h"
#include "platform/FileErrors.h"
#include "platform/Folders.h"
#include "platform/I18n.h"
#include "platform/Registry.h"
#include "preparation/GridSystem.h"
#include "run/ExportChoices.h"
#include "run/ExportJob.h"
#include "run/Validation.h"
#include "wizard/SettingsFile.h"
#include "writers/OutputFormats.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brindle::cli {
namespace {

namespace fs = std::filesystem;

// The command line as parsed, before any of it reaches the choices. An empty string means the flag
// was not given. The optional members also tell an empty value from an absent flag, so --region ""
// still replaces the region of a settings file.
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
    std::optional<std::string> periods, ringStatus, projection;
    std::optional<int> jobs;
};

// The item of a choice: its position among the names, which the flag's check
// has already restricted to them (in their own letter case).
int itemOf(const std::vector<std::string>& names, const std::string& value) {
    // The position is the number the choices store, so "aggregated" in kModes gives 1. A value
    // outside the names would give names.size(), which is no item.
    return static_cast<int>(std::find(names.begin(), names.end(), value) - names.begin());
}

// The order must stay that of outputFormats(): applyFlags stores a position in this list as
// outputFileFormat, and chosenFormat looks the format up again by that number.
std::vector<std::string> formatKeys() {
    std::vector<std::string> keys;
    for (const auto& format : writers::outputFormats()) keys.emplace_back(format.key);
    return keys;
}

// Positions in this list go to SelectGridSystem as the grid's item, so the order of gridSystems()
// must be kept here too.
std::vector<std::string> gridNames() {
    std::vector<std::string> names;
    for (const auto& grid : preparation::gridSystems()) names.emplace_back(grid.name);
    return names;
}

// "A, B and C": the grids that convert German notations, or those that do not.
std::string gridNamesWhere(bool convertsGermanNotations) {
    // The names are gathered first because the joining below has to know which one is last.
    std::vector<std::string> names;
    for (const auto& grid : preparation::gridSystems())
        if (grid.convertsGermanNotations() == convertsGermanNotations) names.emplace_back(grid.name);
    std::string text;
    // Nothing stands before the first name, " and " before the last, a comma before those between.
    // Three names give "A, B and C", two give "A and B", and one stands alone.
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? platform::tr(" and ") : ", ") + names[i];
    return text;
}

// The order in these four lists carries meaning, since itemOf turns a position into the stored
// setting. Finest is 0 and aggregated 1, and applyFlags tests outputMode against 0; reordering a
// list would change what a flag selects.
const std::vector<std::string> kModes = {"finest", "aggregated"};
const std::vector<std::string> kSynonyms = {"distinct", "preferred"};
const std::vector<std::string> kConvertDiscard = {"convert", "discard"};
const std::vector<std::string> kConflicts = {"keep", "discard"};

// A flag the command line refuses before anything is opened.
class UsageError : public platform::Error {
public:
    // The Options step marks the error as one of usage: the last handler in runExport returns
    // kBadUsage for that step and kFailed for others.
    explicit UsageError(const std::string& message) : platform::Error(message, {}, platform::RunStep::Options) {}
};

// A region list of four-digit sheets joined by something other than the
// semicolon ("3920,3921", "3920 3921") is refused with the separator it
// wants; any other fault is left to the dialog's own check of the list.
void checkRegionSeparators(const std::string& region) {
    // A list that is already valid, blocks of sheets included, needs no advice.
    if (run::IsValidMtbList(region)) return;
    // The text is cut into alternating runs of digits and other characters. For "3920,3921" sheets
    // becomes 3920 and 3921, and wrong becomes the comma between them.
    std::vector<std::string> sheets;
    std::string wrong;
    for (std::size_t i = 0; i < region.size();) {
        const std::size_t start = i;
        // The cast keeps bytes above 127 from reaching isdigit as negative values, for which its
        // behaviour is undefined.
        const bool digits = std::isdigit(static_cast<unsigned char>(region[i])) != 0;
        while (i < region.size() && (std::isdigit(static_cast<unsigned char>(region[i])) != 0) == digits) ++i;
        const std::string run = region.substr(start, i - start);
        if (digits) {
            sheets.push_back(run);
            continue;
        }
        // Letters mean that this is more than a list with the wrong separator, as in "3920 and
        // 3921", so no corrected list is proposed.
        if (std::any_of(run.begin(), run.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
            return;
        // Only the first run without a semicolon is remembered, and only when digits stand on both
        // sides of it. A leading or trailing mark separates nothing.
        if (wrong.empty() && run.find(';') == std::string::npos && !sheets.empty() && i < region.size())
            wrong = run;
    }
    // With a number of another length, as in "392,3921", the example would itself be refused, so
    // the list is passed on without a message from here.
    if (wrong.empty() || std::any_of(sheets.begin(), sheets.end(), [](const std::string& s) { return s.size() != 4; }))
        return;
    // Blanks around the mark are skipped so that the message names the mark itself: " , " is
    // reported as a comma. A run of nothing but blanks has no such mark and is named in words.
    const std::size_t mark = wrong.find_first_not_of(" \t\r\n");
    const std::string named = mark == std::string::npos ? platform::tr("blanks") : "\"" + wrong.substr(mark, 1) + "\"";
    std::string example;
    // Joins the same sheets with the right separator, so the user can copy the text: "3920 3921"
    // is answered with "3920;3921".
    for (const std::string& sheet : sheets) example += (example.empty() ? "" : ";") + sheet;
    throw UsageError(platform::formatText(
        platform::tr("--region takes MTB sheets separated by semicolons (;), not by %s: write --region \"%s\""),
        {named, example}));
}

// Sets the choices from the flags, in the order the dialog's dependencies
// need: the grid system settles the German-grid choices before they are set.
const writers::OutputFormatFacts& chosenFormat(const run::ExportChoices& choices) {
    // Looks at the choices rather than the --format flag, so a format taken from a settings file
    // counts as well. Call it only once the format has been settled.
    return writers::outputFormatOfItem(choices.outputFileFormat);
}

// Refuses map flags for a format that draws no maps, then copies those given. It must run after
// the format is set, which is why applyFlags calls it last.
void applyMapFlags(const ExportOptions& options, run::ExportChoices& choices) {
    // Each option is paired with its flag so that the refusal can name the one at fault; the first
    // in this order is reported.
    const std::pair<const std::optional<std::string>*, const char*> flags[] = {
        {&options.periods, "--periods"}, {&options.ringStatus, "--ring-status"}, {&options.projection, "--projection"}};
    // Presence is what counts, not content: an empty --periods is refused for csv as well. All
    // three are tested before the first is stored.
    for (const auto& [value, name] : flags)
        if (*value && !chosenFormat(choices).drawsMaps)
            throw UsageError(platform::formatText(platform::tr("%s applies to the distribution maps: --format pdf, "
                                                               "png or svg"),
                                                  {name}));
    if (options.periods) choices.mapPeriods = *options.periods;
    if (options.ringStatus) choices.mapRingStatus = *options.ringStatus;
    if (options.projection) choices.mapProjection = *options.projection;
}

// Writes only the flags that were given over choices already filled with defaults or from a
// settings file. A contradiction throws UsageError part way through, so the choices must not be
// used after that.
void applyFlags(const ExportOptions& options, run::ExportChoices& choices) {
    // Format and mode come early because later checks read them from the choices. With a settings
    // file in finest mode, --mode aggregated --non-german discard is accepted, as the mode has
    // changed by the time of that check.
    if (!options.format.empty()) choices.outputFileFormat = itemOf(formatKeys(), options.format);
    if (!options.mode.empty()) choices.outputMode = itemOf(kModes, options.mode);
    if (!options.synonyms.empty()) choices.synonymHandling = itemOf(kSynonyms, options.synonyms);
    // Goes through SelectGridSystem instead of a plain assignment, because the German-grid choices
    // depend on the grid. Set after --german or the discard flags, it could undo them.
    if (!options.grid.empty()) run::SelectGridSystem(choices, itemOf(gridNames(), options.grid));
    if (!options.nonGerman.empty()) {
        // A finest export converts every record in a non-German grid into the chosen one.
        if (options.nonGerman == "discard" && choices.outputMode == 0)
            throw UsageError(platform::tr("--non-german discard applies to --mode aggregated: a finest export keeps "
                                          "every record given as latitude and longitude or in another grid"));
        choices.nonGermanGridConversion = itemOf(kConvertDiscard, options.nonGerman);
    }
    if (!options.german.empty()) {
        // Zero items means that the chosen grid offers no convert-or-discard choice. The grid may
        // come from the settings file, so the test reads the choices and not --grid.
        if (run::germanConversionItems(choices.gridSystem) == 0)
            throw UsageError(platform::formatText(
                platform::tr("--german applies to the grid systems %s; use --discard-qyx or --discard-qqq with %s"),
                {gridNamesWhere(true), gridNamesWhere(false)}));
        choices.germanGridConversions = itemOf(kConvertDiscard, options.german);
    }
    // These flags can only switch a choice on. Left out, they keep what the settings file says,
    // even when that is true.
    if (options.discardQyx) choices.discardQyx = true;
    if (options.discardQqq) choices.discardQqq = true;
    if (!options.conflicts.empty()) choices.resolveConflicts = itemOf(kConflicts, options.conflicts);
    if (options.region) {
        // Checked on the text as typed, before joinedLines reworks it, so that the separator named
        // in the message is the user's own.
        checkRegionSeparators(*options.region);
        choices.region = run::joinedLines(*options.region);
    }
    applyMapFlags(options, choices);
}

// The output file --out names, or the folder it names into choices; a
// missing folder is named, rather than met by the check's request for a
// valid one. Without --out, a settings copy names the output it belongs to.
// Returns the file, when one was named.
std::optional<std::string> applyOutput(const ExportOptions& options, run::ExportChoices& choices) {
    // The format decides whether a path means a folder or a file, so applyFlags has to come first.
    const writers::OutputFormatFacts& format = chosenFormat(choices);
    if (options.out.empty()) {
        // runExport has already refused a command line with neither --out nor --settings, so this
        // only keeps the function complete for other callers.
        if (options.settings.empty()) return std::nullopt;
        std::error_code error;
        const auto output = writers::outputOfSettingsCopy(fs::absolute(options.settings, error), format);
        // When no output can be told from the name of the settings file, the output folder it gave
        // stays in force and outputFileOf adds the proposed name.
        if (!output) return std::nullopt;
        // An empty result tells the caller that outputDir is the whole answer. For a format that
        // writes one file, the folder and the file are both passed on.
        if (format.writesIntoFolder()) {
            choices.outputDir = output->string();
            return std::nullopt;
        }
        choices.outputDir = output->parent_path().string();
        return output->string();
    }
    std::error_code error;
    // Made absolute so that a bare name such as atlas.csv has a parent folder to check and store.
    const fs::path out = fs::absolute(options.out, error);
    // dBase output goes into a folder; the other formats into a file. A folder
    // given for them takes the proposed file name inside it.
    const bool intoFolder = format.writesIntoFolder() || fs::is_directory(out, error);
    // For csv, /data/atlas.csv is checked for the folder /data and returned as the file. If
    // /data/atlas is an existing folder, it becomes outputDir and no file is returned. A missing
    // /data/new/ has /data/new as its parent and is refused below.
    const fs::path folder = intoFolder ? out : out.parent_path();
    if (!fs::exists(folder, error))
        throw UsageError(platform::formatText(platform::tr("The folder %s does not exist."), {folder.string()}));
    // No file is returned here; for a file format outputFileOf later joins this folder and the
    // proposed name.
    if (intoFolder) {
        choices.outputDir = out.string();
        return std::nullopt;
    }
    choices.outputDir = out.parent_path().string();
    return out.string();
}

// The output file of a format that writes one: the one named, else the
// format's proposed name in the output folder, with the format's extension.
std::string outputFileOf(const std::optional<std::string>& named, const run::ExportChoices& choices,
                         const writers::OutputFormatFacts& format) {
    // Both sources pass through withFormatExtension, so a name given without an extension and the
    // proposed name are treated alike.
    const std::string file = writers::withFormatExtension(
        named ? *named : platform::withTrailingSeparator(choices.outputDir) + std::string(format.proposedFileName),
        format);
    std::error_code error;
    const fs::path absolute = fs::absolute(file, error);
    // If the path cannot be made absolute, the name is used as it stands instead of failing here.
    return error ? file : absolute.string();
}

// Ctrl-C stops a long report query too; false then.
bool fillReport(const ExportOptions& options, db::Connection& connection) {
    // The connection polls this while the query runs, so Ctrl-C ends the query with
    // db::Interrupted instead of waiting for its last row.
    connection.setInterruptCheck([] { return Terminal::interrupted(); });
    try {
        db::fillReportOutputFromQuery(connection, options.reportSql);
    } catch (const db::Interrupted&) {
        // Removed both here and after success, so that later work on the same connection does not
        // inherit the check.
        connection.setInterruptCheck({});
        return false;
    }
    connection.setInterruptCheck({});
    return true;
}

// Records given as latitude and longitude are a third of many a data set; the
// default that leaves them out is the dialog's own, so the run says how to keep them.
std::string keepingHint(const preparation::ExclusionReport& exclusions) {
    // Only records dropped by the non-German choice give a hint, since --non-german convert would
    // bring those back. The empty text returned otherwise tells reportResult to print no line.
    for (const preparation::ExclusionCount& entry : exclusions.counts())
        if (entry.cause == preparation::ExclusionCause::NonGermanDiscarded && entry.count > 0)
            return platform::formatText(
                platform::tr("To keep the %s records given as latitude and longitude or in another grid, export with "
                             "--non-german convert (in the dialog: \"%s\")."),
                {std::to_string(entry.count),
                 platform::tr("Convert non German grid system data into the target system")});
    return {};
}

// The files a finished run put in place on stdout, and the summary of what it
// left out on stderr, with how to keep what the default left out.
// The list of files goes first and at once, so that a failure to write it is
// seen with its reason (stderr flushes stdout before it writes).
void reportResult(const run::ExportResult& result) {
    // Standard output carries nothing but the paths, one to a line, so a script can read them; the
    // summary and the hint go to stderr.
    for (const fs::path& file : result.published) std::cout << file.string() << '\n';
    // Cleared so that a failed flush is not explained by an error number left over from earlier
    // work.
    errno = 0;
    std::cout.flush();
    // The handler in runExport reports this, and the run then ends with a failing status although
    // the files are in place; a script must not take a cut-off list for a whole one.
    if (!std::cout)
        throw platform::Error(platform::formatText(
            platform::tr("The files are in place, but their list could not be written to standard output: %s"),
            {platform::whyWriteFailed(errno)}));
    // The number of squares is passed only for an aggregated run. result.options is tested first
    // because it may be empty.
    std::cerr << result.exclusions.summaryText(result.options && result.options->aggregated() ? std::optional<long>(result.squares)
                                                                           : std::nullopt)
              << '\n';
    if (const std::string hint = keepingHint(result.exclusions); !hint.empty()) std::cerr << hint << '\n';
}

int exitStatusOf(const run::ExportResult& result) {
    switch (result.outcome) {
        case run::ExportOutcome::Complete: return kComplete;
        case run::ExportOutcome::Cancelled: return kCancelled;
        case run::ExportOutcome::Stopped: return kFailed;
    }
    // Reached only by a value outside the enumeration. With no default case, the compiler can warn
    // when an outcome is added without a status.
    return kFailed;
}

// A file named on the command line that holds no setting at all is the wrong
// file, or one in an encoding the settings file never has; applying it would
// only leave each choice at the dialog's first.
void applySettingsFile(const fs::path& file, run::ExportChoices& choices) {
    // The file is read and tested before the choices are touched, so a refused file leaves them as
    // they were.
    const wizard::SettingsFile settings = wizard::SettingsFile::Read(file);
    if (!wizard::HoldsAnySetting(settings))
        throw UsageError(platform::formatText(
            platform::tr("The settings file %s holds none of the settings, such as a line rgOutputMode=0. It is in "
                         "Windows-1252 or UTF-8; one saved as UTF-16 must be saved again in one of those."),
            {file.string()}));
    wizard::ApplySettings(settings, file, choices);
}

// Runs the export in stages, each returning its own status: flags that must be there, then the
// database and the report, then the choices, then the job. The cheap checks stand first, so a
// forgotten --grid ends in kBadUsage without a database being opened.
int runExport(const ExportOptions& options) {
    const platform::Registry registry = platform::hostRegistry(platform::Registry::openDefault(), options.addinPath);
    const fs::path addinFolder = platform::resolveAddinFolder(options.addinPath, registry);
    // Bound before the messages below are composed, so that tr can find their translations in the
    // add-in folder.
    platform::bindTranslations(addinFolder / "locale");

    // Progress and messages use stderr because stdout is kept for the list of files; hence it is
    // stderr that is asked whether it is a terminal.
    Terminal terminal(std::cerr, isatty(STDERR_FILENO) == 1);
    if (!options.settings.empty()) {
        // An empty answer means that the file can be used; otherwise it is the reason, worded to
        // complete the sentence below.
        if (const std::string why = platform::whyNoFile(options.settings); !why.empty()) {
            terminal.tellError(platform::formatText(platform::tr("The settings file %s %s."), {options.settings, why}));
            return kBadUsage;
        }
    }
    if (options.settings.empty()) {
        // With a settings file these four may stay open, since the file can supply them. Without
        // one, the first missing flag in this order is reported.
        const std::pair<const char*, const std::string*> needed[] = {
            {"--format", &options.format}, {"--mode", &options.mode}, {"--grid", &options.grid}, {"--out", &options.out}};
        for (const auto& [flag, value] : needed) {
            if (!value->empty()) continue;
            terminal.tellError(platform::formatText(platform::tr("%s is required without --settings"), {flag}));
            return kBadUsage;
        }
    }

    const std::unique_ptr<db::Connection> connection = db::openRecordsDatabase(options.database);
    // Every occurrence the run reads from the records itself, in parts side by side.
    std::optional<preparation::ReportKind> reportKind = preparation::ReportKind::AllOccurrences;
    // Without a query the kind is known beforehand and the database only needs checking. With one,
    // the report is filled first and ProbeReportKind then works out the kind, which may turn out
    // empty.
    if (options.reportSql.empty()) {
        db::checkAllOccurrences(*connection);
    } else {
        if (!fillReport(options, *connection)) {
            terminal.tellError(platform::tr("Export was cancelled"));
            return kCancelled;
        }
        reportKind = run::ProbeReportKind(*connection);
    }
    // The job further down dereferences reportKind, so an empty one has to stop the run here.
    if (!reportKind) {
        terminal.tell(platform::tr(
            "The Brindle is only available for reports that include a taxon occurrence key in the data"));
        return kFailed;
    }

    // A batch run starts from the dialog's first choices or from --settings,
    // and leaves the user's own settings file to the dialog.
    run::ExportChoices choices;
    // Declared outside the try block because the job's request below still needs it. It stays
    // empty when only a folder is known.
    std::optional<std::string> outputFile;
    // The order gives the precedence: defaults or the settings file first, then the flags over
    // them, then the output, which depends on the final format.
    try {
        if (options.settings.empty())
            choices.outputDir = wizard::GetSpecialFolder(wizard::SpecialFolder::Personal);
        else
            applySettingsFile(options.settings, choices);
        applyFlags(options, choices);
        outputFile = applyOutput(options, choices);
    } catch (const wizard::SettingsValueError& error) {
        // A bad value in the settings file and a refused flag count alike as wrong usage, and the
        // job is not started.
        terminal.tellError(error.what());
        return kBadUsage;
    } catch (const UsageError& error) {
        terminal.tellError(error.what());
        return kBadUsage;
    }

    try {
        // Checks the merged choices, so a conflict between a flag and a value from the settings
        // file is found as well.
        run::ValidateChoices(choices);
        const writers::OutputFormatFacts& format = chosenFormat(choices);
        run::ExportRequest request;
        if (format.writesIntoFolder()) {
            request.target.output = choices.outputDir;
        } else {
            // The name is completed here, extension included, and the folder is then taken from
            // the result. With outputDir /data and no file named, the target is the proposed name
            // in /data and outputDir remains /data.
            const std::string file = outputFileOf(outputFile, choices, format);
            request.target.output = file;
            choices.outputDir = fs::path(file).parent_path().string();
        }
        if (!options.excluded.empty()) request.target.excludedList = options.excluded;
        // Taken only after outputDir is final, so that the settings copy records the folder the
        // output goes to. The entries are validated before their text is made.
        const wizard::SettingsEntries settings = wizard::SettingsEntriesOf(choices);
        wizard::ValidateSettingsEntries(settings);
        request.options = run::FreezeChoices(choices);
        request.settingsCopy = wizard::SettingsFileText(settings);
        // Settled by the flag alone. The request carries the policy with it, so the run does not
        // depend on someone being there to answer.
        request.overwrite = options.overwrite ? run::OverwritePolicy::Replace : run::OverwritePolicy::Keep;

        // The host borrows the open connection and a callback that opens more for parallel parts.
        // The callback holds options by reference, which is sound because the job ends before this
        // function returns.
        const run::ExportHost host{*connection, *reportKind, addinFolder, registry, fs::path(options.database),
                                   [&options] { return db::openRecordsDatabase(options.database); },
                                   options.jobs.value_or(run::DefaultJobs(registry))};
        // The request is moved into the job and must not be read afterwards.
        run::ExportJob job(host, std::move(request), terminal);
        const run::ExportResult result = job.run();
        // Ends the progress line first, so that the summary or an error message starts on a line
        // of its own; the handler below does the same.
        terminal.endProgressLine();
        // Only a complete run lists its files; a cancelled or stopped one reports through its
        // status.
        if (result.outcome == run::ExportOutcome::Complete) reportResult(result);
        return exitStatusOf(result);
    } catch (platform::Error& error) {
        terminal.endProgressLine();
        // An error already shown during the run is marked as told and is not printed a second
        // time.
        if (!error.told()) terminal.tellError(error.what());
        return error.step() == platform::RunStep::Options ? kBadUsage : kFailed;
    }
}

// An option with one of the names as its value, in any letter case; the value
// kept is the name as written here.
CLI::Option* choice(CLI::App* command, const char* name, std::string& value, const std::vector<std::string>& items,
                    const std::string& help) {
    // The transform replaces what the user typed with the listed name: --mode AGGREGATED is stored
    // as "aggregated". itemOf relies on this, as it compares letter for letter.
    return command->add_option(name, value, help)->transform(CLI::IsMember(items, CLI::ignore_case));
}

}  // namespace

// Declares the flags and binds them to one ExportOptions object. The parser writes into its fields
// after this function has returned, so the object is shared with the callback, which keeps it
// alive.
void setupExportCommand(CLI::App& app, CommandRun& run) {
    auto options = std::make_shared<ExportOptions>();
    CLI::App* command = app.add_subcommand("export", platform::tr("Export the taxon occurrences of a records database as atlas data"));
    command->footer(
        platform::tr("Without --settings, --format, --mode, --grid and --out are required and the other options have "
                     "the defaults shown. With --settings, the settings file gives every value no option gives. "
                     "Option values may be written in any letter case."));
    command->add_option("--database", options->database, platform::tr("The records database: an SQLite file, or a PostgreSQL database as "
                                           "postgresql://user@host/name; it is only read"))
        ->required()
        ->check(CLI::Validator(db::recordsDatabaseProblem, platform::tr("FILE|URI")));
    // Accepts the single value all, which names what runExport does whenever no query is given.
    // Together with --report-sql it is refused by the parser.
    auto* report = command->add_option("--report", options->report,
                                       platform::tr("all: every taxon occurrence of the database. Default: all, unless "
                                       "--report-sql is given"))
                       ->transform(CLI::IsMember({"all"}, CLI::ignore_case));
    command->add_option("--report-sql", options->reportSql,
                        platform::tr("The report as a query giving Taxon_Occurrence_Key, or Occurrence_Key and Type: a single "
                        "statement that changes nothing. Default: every taxon occurrence"))
        ->type_name("SQL")
        ->excludes(report)
        // An empty value once exported every occurrence, as if the option were not there.
        ->check(CLI::Validator(
            [](const std::string& sql) -> std::string {
                // An empty text returned by a check means that the value is accepted. A query of
                // blanks alone is refused, since runExport reads an empty reportSql as a request
                // for every occurrence.
                if (sql.find_first_not_of(" \t\r\n") != std::string::npos) return {};
                return platform::tr("The report query is empty. Give the query, or leave --report-sql out to "
                                    "export every taxon occurrence.");
            },
            "SQL"));
    // The names come from formatKeys, so a format added to outputFormats() is accepted here at
    // once, but its description in the help text has to be added by hand.
    choice(command, "--format", options->format, formatKeys(),
           platform::tr("dbf: two dBase III tables, DATA.DBF and TAXA.DBF; csv: comma-separated text; shp: an ESRI point "
           "shapefile; gpkg: a GeoPackage; geojson: a GeoJSON file; pdf: an atlas of distribution maps, a page "
           "per taxon; png, svg: a folder with a distribution map per taxon (PNG with a world file); dwca: a "
           "Darwin Core Archive (zip) for GBIF and other portals. Required unless --settings gives it"));
    choice(command, "--mode", options->mode, kModes,
           platform::tr("finest: every record at the finest resolution it has; aggregated: the records gathered into the "
           "squares of --grid. Required unless --settings gives it"));
    choice(command, "--grid", options->grid, gridNames(),
           platform::tr("The target grid: MTB sheets, their quadrants (MTBQ), quarters of quadrants (MTBQQ), sixteenths of "
           "quadrants (MTBQQQ) or minute fields (MTBQYX). Required unless --settings gives it"));
    command->add_option("--out", options->out,
                        platform::tr("Where the output goes: the folder for dbf, png and svg, the file for the other formats, ending in their "
                        "extension or given without one (given a folder, they take their usual file name in it); "
                        "never the records database nor the add-in folder. Required unless --settings gives it"))
        ->type_name("PATH");
    choice(command, "--synonyms", options->synonyms, kSynonyms,
           platform::tr("distinct: names in languages other than Latin become their preferred (or recommended) name, Latin "
           "synonyms stay names of their own; preferred: every name does. Default: distinct"));
    choice(command, "--non-german", options->nonGerman, kConvertDiscard,
           platform::tr("Aggregated mode, records in spatial systems other than the German grids: convert them into the target "
           "grid by their latitude and longitude, or discard them (but those of systems listed in "
           "Brindle/coordsys.ini). Default: discard; finest mode always converts them"));
    choice(command, "--german", options->german, kConvertDiscard,
           platform::tr("Aggregated mode with MTBQQ, MTBQQQ or MTBQYX, German references finer than a quadrant in the other "
           "notation (minute fields, or quarters and sixteenths of quadrants): convert them, some becoming "
           "imprecise, or discard them. Default: convert"));
    command->add_flag("--discard-qyx", options->discardQyx,
                      platform::tr("Aggregated mode with MTB or MTBQ: leave out minute-field (MTBQYX) references finer than a "
                      "quadrant. Default: they are kept"));
    command->add_flag("--discard-qqq", options->discardQqq,
                      platform::tr("Aggregated mode with MTB or MTBQ: leave out MTBQQ and MTBQQQ references. Default: they are "
                      "kept"));
    choice(command, "--conflicts", options->conflicts, kConflicts,
           platform::tr("Aggregated mode: keep a larger grid square when it is more recent than the smaller squares in it, or "
           "discard it even then. Default: keep"));
    // Taken as free text here. applyFlags looks at the separators, and the list as a whole is
    // judged with the other choices before the job starts.
    command->add_option("--region", options->region,
                        platform::tr("The MTB sheets to include: four-digit sheet numbers separated by semicolons, e.g. "
                        "\"3920;3921\", and blocks of sheets given by two opposite corners, e.g. \"3920-4122\" "
                        "(rows 39 to 41, columns 20 to 22). Default: every sheet from 0900 to 8756"))
        ->type_name("SHEETS");
    command->add_option("--settings", options->settings,
                        platform::tr("Start from a settings file, such as the copy beside an earlier output; the options given "
                        "override its values. Default: none, the export dialog's first choices"))
        ->type_name("FILE");
    command->add_option("--addin-path", options->addinPath,
                        platform::tr("The add-in folder (definitions, processing scripts, geodetic library). Default: the "
                        "registry's \"Addin Path\", else the build's add-in folder"))
        ->type_name("DIR");
    command->add_flag("--overwrite", options->overwrite,
                      platform::tr("Replace earlier output of the same name. Default: keep it, and the export fails"));
    command->add_option("--excluded", options->excluded,
                        platform::tr("Write the occurrences the export leaves out, with the step and the reason, to this UTF-8 "
                        "CSV file. Default: none; the summary on standard error still counts them"))
        ->type_name("FILE");
    // Both bounds are included, so 0 and 65 are refused while parsing. When the flag is left out
    // the optional stays empty and runExport asks DefaultJobs.
    command->add_option("--jobs", options->jobs,
                        platform::tr("How many parts of the work run side by side, each on a connection of its own; "
                                     "the files are the same whatever the number. Default: the host setting "
                                     "\"Brindle Jobs\", else the machine's cores, at most 16"))
        ->type_name("N")
        ->check(CLI::Range(1, 64));
    command->add_option("--periods", options->periods,
                        platform::tr("Maps: the first years of the periods after the first, ascending, at most four: 1950,1980 "
                        "colours each square's latest record as before 1950, 1950 to 1979 or from 1980. Default: "
                        "1950,1980"))
        ->type_name("YEARS");
    command->add_option("--ring-status", options->ringStatus,
                        platform::tr("Maps: the status letters whose latest record draws its square as a ring, not a dot. "
                        "Default: ESUKA (established alien, synanthropic, casual, cultivated, planted)"))
        ->type_name("LETTERS");
    command->add_option("--projection", options->projection,
                        platform::tr("Maps: EPSG:25832 (ETRS89 / UTM zone 32N) or EPSG:31467 (Gauss-Krueger zone 3). Default: "
                        "EPSG:25832"))
        ->type_name("EPSG");
    // Parsing only stores the work in run; the caller starts it afterwards. The inner function
    // holds its own share of the options, while run is held by reference and must outlive the
    // parsing.
    command->callback([&run, options] { run = [options] { return runExport(*options); }; });
}

}  // namespace brindle::cli
