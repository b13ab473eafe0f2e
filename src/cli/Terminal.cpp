// The command line's face; see Terminal.h.
#include "cli/Terminal.h"

#include "platform/Error.h"
#include "platform/I18n.h"

#include <csignal>
#include <ostream>

namespace brindle::cli {
namespace {

volatile std::sig_atomic_t interruptFlag = 0;

void onSigint(int) { interruptFlag = 1; }

// What SIGINT did when the process started; given back to the tools that are no export.
struct sigaction firstDisposition {};
bool handlerInstalled = false;

const char* iconPrefix(platform::MessageIcon icon) {
    switch (icon) {
        case platform::MessageIcon::Error: return "Error: ";
        case platform::MessageIcon::Warning: return "Warning: ";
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
         << (ok ? "  -> OK\n" : "  -> Cancel (use --overwrite to answer OK)\n");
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
    sigaction(SIGINT, nullptr, &firstDisposition);
    // A background job's shell ignores Ctrl-C for it, and so does the job.
    if (firstDisposition.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = onSigint;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    handlerInstalled = true;
    // One that came before the program's own code ran is taken now.
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
}

void Terminal::restoreInterruptHandling() {
    if (!handlerInstalled) return;
    sigaction(SIGINT, &firstDisposition, nullptr);
    handlerInstalled = false;
    if (interruptFlag != 0) std::raise(SIGINT);
}

bool Terminal::interrupted() { return interruptFlag != 0; }

}  // namespace brindle::cli
