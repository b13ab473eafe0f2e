// The command line's face: messages and warnings go to stderr, a long run
// shows its caption and a progress bar on a terminal, Ctrl-C is Cancel, and
// a question nobody is there to answer stops the export with its text.
#pragma once

#include "run/ExportSink.h"

#include <iosfwd>
#include <string>

namespace brindle::cli {

class Terminal final : public run::ExportSink {
public:
    // err is where everything goes; a progress line is drawn only when it is a terminal.
    Terminal(std::ostream& err, bool terminal);

    void tell(const platform::Message& message) override;
    // Throws platform::Error naming the question: the command line answers
    // only the overwrite question, from --overwrite, through the job's policy.
    bool ask(const platform::Question& question) override;
    void answered(const platform::Question& question, bool ok) override;
    void setCaption(const std::string& text) override;
    void setProgress(int position) override;
    void pump() override {}
    bool cancelRequested() const override { return interrupted(); }
    void setBusy(bool) override {}
    using Feedback::tell;

    // Ends a progress line, so that what follows starts on a line of its own.
    void endProgressLine();

    // Routes SIGINT, SIGTERM and SIGHUP to a flag that cancelRequested reads,
    // each unless the process started with it ignored; call once, first thing
    // in the process, so that a Ctrl-C at any moment of an export is its Cancel.
    static void installInterruptHandler();
    // The signals as the process started with them, for the commands that are
    // no export and for an export that a signal other than Ctrl-C stopped: one
    // that came meanwhile then takes effect, and ends the process.
    static void restoreInterruptHandling();
    static bool interrupted();
    // The first of the signals that came, or 0.
    static int interruptSignal();

private:
    void drawProgress();

    std::ostream& err_;
    bool terminal_;
    std::string caption_;
    int position_ = 0;
    bool lineOpen_ = false;
    std::string shownCaption_;
};

}  // namespace brindle::cli
