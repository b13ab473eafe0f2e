// The help of every brindle command: each option says in words what it does
// and what holds when it is not given, and the settings file's keys stay in
// docs/user-guide.md.
#include "support/RunCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The options of a help text, each with its description: the part after
// "Options:", one entry per line that starts with "  -", continued by the more
// deeply indented lines below it.
std::vector<std::string> optionsOf(const std::string& help) {
    std::vector<std::string> options;
    const std::size_t section = help.find("\nOptions:\n");
    if (section == std::string::npos) return options;
    std::size_t start = section + 10;
    for (std::size_t end; start < help.size() && help[start] != '\n'; start = end + 1) {
        end = help.find('\n', start);
        if (end == std::string::npos) end = help.size();
        const std::string line = help.substr(start, end - start);
        if (line.rfind("  -", 0) == 0) options.push_back(line);
        else if (!options.empty()) options.back() += line;
    }
    return options;
}

TEST(CommandHelpTest, EveryOptionSaysWhatHoldsWithoutItAndNoSettingsKeyShows) {
    const char* keys[] = {"rgOutputMode", "rgOutputFileFormat", "rgSynonymHandling", "eOutputDir", "rgGridSystem",
                          "rgNonGermanGridConversion", "rgGermanGridConversions", "rgResolveConflicts",
                          "chkDiscardQYX", "chkDiscardQQQ", "mmMTBsToInclude"};
    for (const char* command : {"export", "sample-db", "convert", "centre", "register", "unregister"}) {
        SCOPED_TRACE(command);
        const brindle_test::CommandResult help =
            brindle_test::runCommand(BRINDLE_BINARY_DIR "/bin/brindle " + std::string(command) + " --help");
        ASSERT_EQ(help.status, 0) << help.output;
        const std::vector<std::string> options = optionsOf(help.output);
        ASSERT_GE(options.size(), 2u) << help.output;
        for (const std::string& option : options) {
            if (option.find("--help") != std::string::npos) continue;
            const bool told = option.find("Default: ") != std::string::npos ||
                              option.find("REQUIRED") != std::string::npos ||
                              option.find("Required unless --settings") != std::string::npos;
            EXPECT_TRUE(told) << option;
        }
        for (const char* key : keys) EXPECT_EQ(help.output.find(key), std::string::npos) << key;
    }
}

}  // namespace
