// The command-line parser's own texts in the user's language: the headings and
// value names of --help, and the messages of a command line it refuses. Every
// program of Brindle parses its command line with CLI11 through these.
#pragma once

#include <string>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

namespace brindle::platform {

// Binds the translations of the add-in folder a command line names with
// --addin-path (else of the registry's or the built one) before its options
// are described, so that --help and the parser's messages are translated too.
// A folder that cannot be found leaves the texts untranslated: the run names
// the fault later, in words.
void bindCommandLineTranslations(int argc, char** argv);

// Translates what the parser itself writes, for app and its subcommands: call
// once all options are added.
void translateParser(CLI::App& app);

// The parser's message for a command line it refuses, translated.
std::string parserMessage(const CLI::ParseError& error);

// Prints the help a command line asked for (status 0), or the refusal with
// the hint to --help on standard error (status 2).
int reportParseError(CLI::App& app, const CLI::ParseError& error);

}  // namespace brindle::platform
