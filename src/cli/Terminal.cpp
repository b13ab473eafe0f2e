// The command line's face; see Terminal.h.
#include "cli/Terminal.h"

#include "platform/Error.h"
#include "platform/I18n.h"

#include <csignal>
#include <iterator>
#include <ostream>

namespace brindle::cli {
namespace {

// The first signal that asked the run to stop, or 0.
volatile std::sig_atomic_t interruptFlag = 0;

void onStopSignal(int signal) {
    if (interruptFlag == 0) interruptFlag = signal;
}

// Ctrl-C, and the requests to stop of a service manager or a closed terminal.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kStopSignalCount = std::size(kStopSignals);

// What each did when the process started; given back to the tools that are no export.
struct sigaction firstDisposition[kStopSignalCount] = {};
bool handlerInstalled[kStopSignalCount] = {};

std::string iconPrefix(platform::MessageIcon icon) {
    switch (icon) {
        case platform::MessageIcon::Error: return platform::tr("Error: ");
        case platform::MessageIcon::Warning: return platform::tr("Warning: ");
        default: return "";
    }
}

// The width of the bar in characters.
constexpr int kBarWidth = 30;

}  // namespace

Terminal::Terminal(std::ostream& err, bool terminal) : err_(err), terminal_(terminal) {}

void Terminal::tell(const platform::Message& message) {
    endProgressLine();
    err_ << iconPrefix(message.icon) << message.text << '\n';
}

bool Terminal::ask(const platform::Question& question) {
    throw platform::Error(platform::formatText(
        platform::tr("The export asks a question that only a person can answer, so it stops here: %s"),
        {question.text}));
}

void Terminal::answered(const platform::Question& question, bool ok) {
    endProgressLine();
    err_ << iconPrefix(question.icon) << question.text << '\n'
         << (ok ? platform::tr("  -> OK") : platform::tr("  -> Cancel (use --overwrite to answer OK)")) << '\n';
}

void Terminal::setCaption(const std::string& text) {
    caption_ = text;
    drawProgress();
}

void Terminal::setProgress(int position) {
    if (position == position_) return;
    position_ = position;
    drawProgress();
}

void Terminal::drawProgress() {
    if (!terminal_) return;
    if (lineOpen_ && caption_ != shownCaption_) endProgressLine();
    const int filled = position_ * kBarWidth / 100;
    err_ << '\r' << caption_ << " [" << std::string(filled, '#') << std::string(kBarWidth - filled, ' ') << "] "
         << position_ << "%" << std::flush;
    lineOpen_ = true;
    shownCaption_ = caption_;
}

void Terminal::endProgressLine() {
    if (!lineOpen_) return;
    err_ << '\n';
    lineOpen_ = false;
    shownCaption_.clear();
}

void Terminal::installInterruptHandler() {
    sigset_t stops;
    sigemptyset(&stops);
    for (std::size_t i = 0; i < kStopSignalCount; ++i) {
        sigaction(kStopSignals[i], nullptr, &firstDisposition[i]);
        // A background job's shell ignores Ctrl-C for it, nohup a closed
        // terminal, and so does the job.
        if (firstDisposition[i].sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(kStopSignals[i], &action, nullptr);
        handlerInstalled[i] = true;
        sigaddset(&stops, kStopSignals[i]);
    }
    // One that came before the program's own code ran is taken now.
    sigprocmask(SIG_UNBLOCK, &stops, nullptr);
}

void Terminal::restoreInterruptHandling() {
    for (std::size_t i = 0; i < kStopSignalCount; ++i) {
        if (!handlerInstalled[i]) continue;
        sigaction(kStopSignals[i], &firstDisposition[i], nullptr);
        handlerInstalled[i] = false;
    }
    if (interruptFlag != 0) std::raise(interruptFlag);
}

int Terminal::interruptSignal() { return interruptFlag; }

bool Terminal::interrupted() { return interruptFlag != 0; }

}  // namespace brindle::cli
