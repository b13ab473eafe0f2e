// The command line's face: what it prints for the job, and that it answers
// no question a person would have to.
#include "cli/Terminal.h"

#include "platform/Error.h"

#include <gtest/gtest.h>

#include <sstream>

namespace brindle::cli {
namespace {

TEST(Terminal, AQuestionOnlyAPersonCanAnswerStopsTheExportNamingIt) {
    std::ostringstream err;
    Terminal terminal(err, false);
    try {
        terminal.ask({"Go on without the table?", "Brindle"});
        FAIL() << "the question was answered";
    } catch (const platform::Error& stopped) {
        EXPECT_NE(std::string(stopped.what()).find("Go on without the table?"), std::string::npos) << stopped.what();
    }
    // The overwrite policy's answers are shown as the question and its answer.
    terminal.answered({"CSV File already exists. Are you sure you want to overwrite it?", "Brindle"}, false);
    terminal.answered({"Database name x.dbf allready exists.", "Warning", platform::MessageIcon::Warning}, true);
    EXPECT_EQ(err.str(),
              "CSV File already exists. Are you sure you want to overwrite it?\n"
              "  -> Cancel (use --overwrite to answer OK)\n"
              "Warning: Database name x.dbf allready exists.\n"
              "  -> OK\n");
}

TEST(Terminal, TheProgressLineIsDrawnOnATerminalOnlyAndEndsBeforeAMessage) {
    for (const bool onTerminal : {false, true}) {
        std::ostringstream err;
        Terminal terminal(err, onTerminal);
        terminal.setCaption("Reading the report");
        terminal.setProgress(50);
        terminal.setProgress(50);  // an unchanged bar draws nothing
        terminal.setCaption("Exporting csv data table");
        terminal.tellError("disk full");
        const std::string bar = std::string(15, '#') + std::string(15, ' ');
        EXPECT_EQ(err.str(), onTerminal ? "\rReading the report [" + std::string(30, ' ') + "] 0%" +
                                              "\rReading the report [" + bar + "] 50%\n" +
                                              "\rExporting csv data table [" + bar + "] 50%\n" + "Error: disk full\n"
                                        : "Error: disk full\n");
    }
}

}  // namespace
}  // namespace brindle::cli
