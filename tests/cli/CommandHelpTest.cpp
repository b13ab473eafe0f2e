// The help of every brindle command: each option says in words what it does
// and what holds when it is not given, and the settings file's keys stay in
// docs/user-guide.md.
#include "support/GermanCatalogue.h"
#include "support/RunCommand.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The options of a help text, each with its description: the part after
// "Options:", one entry per line that starts with "  -", continued by the more
// deeply indented lines below it.
std::vector<std::string> optionsOf(const std::string& help) {
    std::vector<std::string> options;
    // The newline in front keeps the heading from matching inside a line; the searched text is 10
    // characters long, so section + 10 is the start of the first line after it. A help text
    // without the heading gives an empty list, which the caller's check for at least two options
    // turns into a failure.
    const std::size_t section = help.find("\nOptions:\n");
    if (section == std::string::npos) return options;
    std::size_t start = section + 10;
    // Ends at the first blank line, which closes the options block, or at the end of the text.
    // When the last line has no newline, end is set to the size and start becomes size + 1, so the
    // size is tested before help[start] is read.
    for (std::size_t end; start < help.size() && help[start] != '\n'; start = end + 1) {
        end = help.find('\n', start);
        if (end == std::string::npos) end = help.size();
        const std::string line = help.substr(start, end - start);
        // rfind from position 0 tests for a prefix. A continued line is joined with its
        // indentation and without a newline, so a phrase wrapped between two words has several
        // blanks there and a search for it with one blank fails.
        if (line.rfind("  -", 0) == 0) options.push_back(line);
        else if (!options.empty()) options.back() += line;
    }
    return options;
}

TEST(CommandHelpTest, EveryOptionSaysWhatHoldsWithoutItAndNoSettingsKeyShows) {
    const char* keys[] = {"rgOutputMode", "rgOutputFileFormat", "rgSynonymHandling", "eOutputDir", "rgGridSystem",
                          "rgNonGermanGridConversion", "rgGermanGridConversions", "rgResolveConflicts",
                          "chkDiscardQYX", "chkDiscardQQQ", "mmMTBsToInclude"};
    for (const char* command : {"export", "import", "sample-db", "convert", "centre", "register", "unregister"}) {
        SCOPED_TRACE(command);
        // LC_ALL=C.UTF-8 with an empty LANGUAGE keeps the help in English, as the phrases below
        // are searched literally.
        const brindle_test::CommandResult help =
            brindle_test::runCommand("LANGUAGE= LC_ALL=C.UTF-8 " BRINDLE_BINARY_DIR "/bin/brindle " + std::string(command) + " --help");
        ASSERT_EQ(help.status, 0) << help.output;
        const std::vector<std::string> options = optionsOf(help.output);
        ASSERT_GE(options.size(), 2u) << help.output;
        for (const std::string& option : options) {
            if (option.find("--help") != std::string::npos) continue;
            // An option tells its default, is marked as required by the parser, or is required
            // unless a settings file supplies its value.
            const bool told = option.find("Default: ") != std::string::npos ||
                              option.find("REQUIRED") != std::string::npos ||
                              option.find("Required unless --settings") != std::string::npos;
            EXPECT_TRUE(told) << option;
        }
        for (const char* key : keys) EXPECT_EQ(help.output.find(key), std::string::npos) << key;
    }
}

// Goes into shell commands unquoted, so the build folder's path must hold no blank or other
// character special to the shell.
const std::string kBin = std::string(BRINDLE_BINARY_DIR) + "/bin/";

// A German user's shell: LANG alone chooses the language.
brindle_test::CommandResult inGerman(const std::string& command) {
    // LANGUAGE, LC_ALL and LC_MESSAGES rank above LANG for messages, so whatever the caller has
    // set there is removed. HOME lies in the build tree to keep files of the real home folder out
    // of the run.
    return brindle_test::runCommand("cd " + brindle_test::shellQuote(BRINDLE_BINARY_DIR) +
                                    " && env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=de_DE.UTF-8 HOME=" +
                                    brindle_test::shellQuote(std::string(BRINDLE_BINARY_DIR) + "/Testing") + " " +
                                    command);
}

// Every program's help, the parser's own words and messages, the usage errors
// and the answers the export gives for its user, in German under LANG=de_DE.
TEST(CommandHelpTest, HelpAndTheCommandLinesMessagesAreGermanForAGermanUser) {
    brindle_test::ScratchFolder scratch;
    // Already quoted for the shell, so the cases below paste it into their commands as it stands.
    const std::string records = brindle_test::shellQuote((scratch.path() / "records.db").string());
    ASSERT_EQ(brindle_test::runCommand(kBin + "brindle sample-db --occurrences 30 --out " + records).status, 0);
    const std::string help = brindle_test::german("Print this help message and exit");
    const std::string usage = brindle_test::german("Usage") + ": ";
    // The expected texts are looked up by their English wording and their %s filled in from the
    // inside out: for region 0500 the row 05 goes into the sheet row message, that one together
    // with 0500 into the grid reference message, and the result into the region message, as the
    // tool nests them.
    const struct {
        std::string command;
        std::vector<std::string> shown;
    } cases[] = {
        {kBin + "brindle --help", {help, usage, brindle_test::german("Commands") + ":", brindle_test::german("Options") + ":",
                                   brindle_test::german("Export the taxon occurrences of a records database as atlas data")}},
        {kBin + "brindle export --help",
         {help, brindle_test::german("REQUIRED"), brindle_test::german("PATH"),
          brindle_test::german("Replace earlier output of the same name. Default: keep it, and the export fails")}},
        {kBin + "brindle-wizard --help", {help, usage, brindle_test::german("brindle-wizard: the export wizard over a records database")}},
        {kBin + "brindle-host --help",
         {help, usage, brindle_test::german("brindle-host: a records host for the Brindle add-in over a records database")}},
        {kBin + "brindle export --mode fine",
         {brindle_test::filled(brindle_test::german("%s: %s is none of %s"), {"--mode", "fine", "{finest,aggregated}"}),
          brindle_test::german("Run with --help for more information.")}},
        {kBin + "brindle export --database " + records + " --frobnicate", {brindle_test::filled(brindle_test::german("Not expected on the command line: %s"), {"--frobnicate"})}},
        {kBin + "brindle-host", {brindle_test::filled(brindle_test::german("%s is required"), {"--database"})}},
        {kBin + "brindle export --database " + records + " --format csv --mode finest --grid MTBQ --non-german discard "
                "--out /tmp",
         {brindle_test::german("Error: ") + brindle_test::german("--non-german discard applies to --mode aggregated: a finest export keeps every "
                                     "record given as latitude and longitude or in another grid")}},
        {kBin + "brindle export --database " + records + " --format csv --mode finest --grid MTBQ --region 0500 "
                "--out /tmp",
         {brindle_test::german("Error: ") +
          brindle_test::filled(brindle_test::german("Region MTB Squares are not specified in a valid format: %s"),
                 {brindle_test::filled(brindle_test::german("'%s' is not a valid MTB grid reference: %s"),
                         {"0500", brindle_test::filled(brindle_test::german("the sheet row %s lies outside the MTB sheets, rows 09 to 87"), {"05"})})})}},
        {kBin + "brindle export --database " + records + " --format csv --mode finest --grid MTBQ --region '3920 3921' "
                "--out /tmp",
         {brindle_test::filled(brindle_test::german("--region takes MTB sheets separated by semicolons (;), not by %s: write --region \"%s\""),
                 {brindle_test::german("blanks"), "3920;3921"})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const brindle_test::CommandResult result = inGerman(c.command);
        // A text may stand anywhere in the output, and the exit status is not compared, because
        // the cases mix help with refused command lines.
        for (const std::string& text : c.shown) EXPECT_NE(result.output.find(text), std::string::npos) << text << "\n" << result.output;
    }
}

}  // namespace
