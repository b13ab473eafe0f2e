// The parser's own texts; see CommandLine.h.
#include "platform/CommandLine.h"

#include "platform/AddinFolder.h"
#include "platform/ExitStatus.h"
#include "platform/I18n.h"
#include "platform/Registry.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <regex>
#include <string_view>

namespace brindle::platform {
namespace {

// The value names CLI11 and the programs give, and the headings of --help.
constexpr const char* kParserWords[] = {
    N_("TEXT"), N_("PATH"), N_("FILE"), N_("INT"), N_("UINT"), N_("FLOAT"), N_("SQL"), N_("SHEETS"),
    N_("SYSTEM"), N_("REFERENCE"), N_("LAT"), N_("LONG"), N_("NUMBER"), N_("YEARS"), N_("LETTERS"), N_("CODE"), N_("DIR"), N_("EPSG"), N_("FILE|URI")};
// These texts are also the keys under which CLI11's formatter looks up its labels, so they must
// keep the parser's exact English spelling.
constexpr const char* kLabels[] = {N_("Usage"), N_("OPTIONS"), N_("REQUIRED"), N_("Positionals"), N_("Excludes"),
                                   N_("Needs"), N_("Env"), N_("SUBCOMMAND"), N_("SUBCOMMANDS")};

// One form of the parser's messages, with the translation its parts go into
// (the "%s" in the order of the pattern's groups).
struct MessageForm {
    const char* pattern;
    const char* translation;
};

// The first pattern that matches the whole message wins. Each translation needs one "%s" per
// capturing group; alternatives that are no part of the message use (?:...) so that they don't
// count.
const MessageForm kMessageForms[] = {
    {R"(^(\S+): (.*) not in (\{.*\})$)", N_("%s: %s is none of %s")},
    {R"(^(\S+) is required$)", N_("%s is required")},
    {R"(^A subcommand is required$)", N_("A command is required, such as export")},
    {R"(^The following arguments? (?:was|were) not expected: (.*)$)", N_("Not expected on the command line: %s")},
    {R"(^(\S+) excludes (\S+)$)", N_("%s and %s cannot be given together")},
    {R"(^(\S+) requires (\S+)$)", N_("%s needs %s")},
    {R"(^(\S+): \d+ required (\S+) missing$)", N_("%s needs a value (%s)")},
    {R"(^Expected (?:exactly|at least) (\d+) arguments? to (\S+), got (\d+)$)", N_("%s values are needed for %s, not %s")},
    {R"(^The value (.*) is not an allowed value for (\S+)$)", N_("%s is not a value %s takes")},
    {R"(^Could not convert: (\S+) = (.*)$)", N_("%s does not take %s")},
    {R"(^(\S+): File does not exist: (.*)$)", N_("%s: there is no file %s")},
    {R"(^(\S+): Value (.*) not in range (.*) to (.*)$)", N_("%s: %s lies outside %s to %s")},
};

// The translation with the message's parts in their order.
std::string translated(const MessageForm& form, const std::smatch& parts) {
    std::string text = tr(form.translation);
    std::size_t at = 0;
    // Part 0 is the whole message, so the groups start at 1.
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string part = parts[i].str();
        at = text.find("%s", at);
        // A translation with fewer slots than parts drops the remaining parts.
        if (at == std::string::npos) break;
        text.replace(at, 2, part);
        // Moves past the inserted text, so that a "%s" the user typed is not taken for the next
        // slot. With "--a requires --b", the first part fills position 0, the search resumes at 3
        // and finds the second slot at 10.
        at += part.size();
    }
    return text;
}

// Compares the whole name, so a name outside the table comes back unchanged.
std::string translatedTypeName(const std::string& typeName) {
    for (const char* word : kParserWords)
        if (typeName == word) return tr(word);
    return typeName;
}

void translateOptions(CLI::App& app) {
    for (CLI::Option* option : app.get_options()) {
        // Only CLI11's default group is renamed; a heading a program chose itself stays.
        if (option->get_group() == "Options") option->group(tr("Options"));
        // A value's name, then its validators' after a ":" ("TEXT:{finest,aggregated}").
        const std::string full = option->get_type_name();
        // Without a ":" find gives npos and substr keeps the whole name. Only the bare name is set
        // again, because CLI11 appends the validators' texts itself whenever the name is asked
        // for.
        const std::string bare = full.substr(0, full.find(':'));
        // Flags have type size 0 and take no value, so they get no value name.
        if (!bare.empty() && option->get_type_size() != 0) option->type_name(translatedTypeName(bare));
    }
    if (CLI::Option* help = app.get_help_ptr()) help->description(tr("Print this help message and exit"));
    // The empty filter selects every subcommand; the overload without an argument lists only those
    // already parsed, which are none before parsing.
    for (CLI::App* command : app.get_subcommands({})) {
        if (command->get_group() == "Subcommands") command->group(tr("Commands"));
        translateOptions(*command);
    }
}

// The value of --addin-path on a command line, if it names one.
std::string addinPathOf(int argc, char** argv) {
    // Scans the raw arguments, since no parser exists yet. Both "--addin-path DIR" and
    // "--addin-path=DIR" are understood, and the first one found wins. A flag at the end without a
    // value yields an empty string, the same as no flag.
    constexpr std::string_view kFlag = "--addin-path";
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == kFlag && i + 1 < argc) return argv[i + 1];
        // The size test comes before the index, which keeps it in range; the "=" keeps out longer
        // options that merely start with the same letters.
        if (argument.starts_with(kFlag) && argument.size() > kFlag.size() && argument[kFlag.size()] == '=')
            return std::string(argument.substr(kFlag.size() + 1));
    }
    return {};
}

}  // namespace

void bindCommandLineTranslations(int argc, char** argv) {
    try {
        // The flag goes both into the registry defaults and into the resolution, so the texts come
        // from the folder the flag names, and from the registry's or built one when it is empty.
        const std::string flag = addinPathOf(argc, argv);
        bindTranslations(resolveAddinFolder(flag, hostRegistry(Registry::openDefault(), flag)) / "locale");
    } catch (const std::exception&) {
        // The texts stay English; the command itself says what is wrong with the folder.
    }
}

void translateParser(CLI::App& app) {
    const auto formatter = app.get_formatter();
    for (const char* label : kLabels) formatter->label(label, tr(label));
    translateOptions(app);
}

std::string parserMessage(const CLI::ParseError& error) {
    const std::string message = error.what();
    for (const MessageForm& form : kMessageForms) {
        std::smatch parts;
        if (std::regex_match(message, parts, std::regex(form.pattern))) return translated(form, parts);
    }
    // A message no form covers stays in the parser's English.
    return message;
}

int reportParseError(CLI::App& app, const CLI::ParseError& error) {
    // CLI11 also reports a request for help as a ParseError, but with the exit code Success;
    // app.exit then prints the help and returns 0.
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(error);
    std::cerr << parserMessage(error) << '\n' << tr("Run with --help for more information.") << '\n';
    // Replaces CLI11's own error codes, so that each refusal ends with the same status, 2.
    return kBadUsage;
}

}  // namespace brindle::platform
