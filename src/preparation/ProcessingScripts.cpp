// The processing scripts; see ProcessingScripts.h.
#include "preparation/ProcessingScripts.h"

#include "db/Connection.h"
#include "db/Statements.h"
#include "platform/Error.h"
#include "platform/I18n.h"
#include "preparation/RunContext.h"

#include <fstream>
#include <stdexcept>

namespace brindle::preparation {

namespace {

// The search resumes behind the inserted value, so a value that itself held the placeholder is not
// replaced again and the loop ends. The placeholder must not be empty, since an empty one is found
// at every position.
void replaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

// The number goes in after the translation, so the lookup uses the constant text. A translation
// without %d is shown as it stands.
std::string scriptFailedMessage(int number) {
    std::string message = platform::tr(N_("Error during processing of script %d"));
    const auto at = message.find("%d");
    if (at != std::string::npos) message.replace(at, 2, std::to_string(number));
    return message;
}

}  // namespace

// Binary mode leaves the line ends to this loop: "a\r\n" and "a\n" both come out as "a\r\n", and a
// last line without an end gets one too. An empty file gives an empty text.
std::string readProcessingScript(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw platform::Error("Cannot open file " + fileName);
    std::string text;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        text += line;
        text += "\r\n";
    }
    // The loop ends at the end of the file and on a read error alike; this check keeps a half-read
    // script from being run.
    if (in.bad()) throw platform::Error("Cannot read file " + fileName);
    return text;
}

std::string prepareProcessingScript(std::string text, int outputPrecision, bool discardConflicts,
                                    const std::string& targetRefSystem) {
    replaceAll(text, "#outputprecision#", std::to_string(outputPrecision));
    replaceAll(text, "#discardconflicts#", discardConflicts ? "1" : "0");
    replaceAll(text, "#targetrefsystem#", targetRefSystem);
    return text;
}

void ShowProcessingScriptError(RunContext& run, int number, const db::DatabaseError& error,
                               const std::string& description) {
    run.showWizardMessage(scriptFailedMessage(number));
    run.showWizardMessage(description.empty() ? error.what() : description);
}

// Each file is read just before it runs, so a file that cannot be read stops the run after the
// earlier scripts have taken effect. That error arises outside the try and passes on without the
// two messages.
void RunProcessingScripts(RunContext& run) {
    run.setProgressCaption(platform::tr(N_("Aggregating data")));
    run.setProgress(0);
    auto& connection = run.connection();
    const GridSystem& target = run.options().gridSystem();
    for (int n = 1; n <= kProcessingScriptCount; ++n) {
        const auto file = run.addinPath() / "Brindle" / db::processingScriptName(connection.dialect(), n);
        const std::string script = prepareProcessingScript(
            readProcessingScript(file.string()), target.precision,
            run.options().conflicts == ConflictResolution::DiscardLarger, std::string(target.refSystem));
        // Multiplying before dividing gives the steps 16, 33, 50, 66, 83 and 100; dividing first
        // would give 0 up to the last script.
        run.expectProgress(n * 100 / kProcessingScriptCount);
        try {
            connection.executeScript(script);
        } catch (const db::Interrupted&) {
            throw;  // the user's cancel, not a fault of the script
        } catch (const db::DatabaseError& error) {
            ShowProcessingScriptError(run, n, error, connection.firstErrorDescription());
            // The bare throw passes on the original exception object, keeping its derived type for
            // the caller.
            throw;
        }
        run.setProgress(n * 100 / kProcessingScriptCount);
    }
}

}  // namespace brindle::preparation
