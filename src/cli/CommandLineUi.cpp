/*
 * Prints each message with a prefix for its severity and answers it at once, so that code written
 * for dialogs runs unattended. The answers come from the public fields, which the owner sets
 * beforehand. The signal handler only raises a process-wide flag; processMessages later turns that
 * into a call of onInterrupt in ordinary code.
 */
#include "cli/CommandLineUi.h"

#include <csignal>
#include <ostream>

namespace brindle::cli {
namespace {

// The type lets a signal handler write the flag while ordinary code reads it. Nothing here resets
// it, so interrupted() stays true once SIGINT has arrived.
volatile std::sig_atomic_t interruptFlag = 0;

void onSigint(int) { interruptFlag = 1; }

const char* iconPrefix(platform::MessageIcon icon) {
    switch (icon) {
        case platform::MessageIcon::Error: return "Error: ";
        case platform::MessageIcon::Warning: return "Warning: ";
        default: return "";
    }
}

}  // namespace

CommandLineUi::CommandLineUi(std::ostream& err) : err_(err) {}

platform::MessageAnswer CommandLineUi::messageBox(const std::string& text, const std::string&,
                                                  platform::MessageIcon icon,
                                                  platform::MessageButtons buttons) {
    using platform::MessageAnswer;
    using platform::MessageButtons;
    err_ << iconPrefix(icon) << text << '\n';
    switch (buttons) {
        case MessageButtons::Ok: return MessageAnswer::Ok;
        case MessageButtons::OkCancel:
            err_ << (answerYes ? "  -> OK\n" : "  -> Cancel (use --overwrite to answer OK)\n");
            return answerYes ? MessageAnswer::Ok : MessageAnswer::Cancel;
        case MessageButtons::YesNo:
        case MessageButtons::YesNoCancel:
            err_ << (answerYes ? "  -> Yes\n" : "  -> No\n");
            return answerYes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    return MessageAnswer::Cancel;
}

std::optional<std::string> CommandLineUi::saveFileDialog(const platform::SaveFileRequest&) {
    return saveFileAnswer;
}

std::optional<std::string> CommandLineUi::selectFolderDialog(const std::string&) { return folderAnswer; }

void CommandLineUi::processMessages() {
    // The flag stays set, so every later pump calls onInterrupt again; the callback must bear
    // repetition.
    if (interruptFlag != 0 && onInterrupt) onInterrupt();
}

void CommandLineUi::installInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = onSigint;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

bool CommandLineUi::interrupted() { return interruptFlag != 0; }

}  // namespace brindle::cli
