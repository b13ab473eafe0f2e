// UiServices for the command line: messages go to stderr, questions are answered
// from the flags, dialogs return what the flags named, and Ctrl-C becomes a
// cancel request seen at the next message pump.
#pragma once

#include "platform/UiServices.h"

#include <functional>
#include <iosfwd>

namespace brindle::cli {

class CommandLineUi : public platform::UiServices {
public:
    explicit CommandLineUi(std::ostream& err);

    platform::MessageAnswer messageBox(const std::string& text, const std::string& caption,
                                       platform::MessageIcon icon,
                                       platform::MessageButtons buttons) override;
    std::optional<std::string> saveFileDialog(const platform::SaveFileRequest& request) override;
    std::optional<std::string> selectFolderDialog(const std::string& startFolder) override;
    void processMessages() override;
    void setBusyCursor(bool) override {}

    // Answer to every OK/Cancel or Yes/No question: OK/Yes when true, else Cancel/No.
    bool answerYes = false;
    // What the save and folder dialogs return; empty cancels them.
    std::optional<std::string> saveFileAnswer;
    std::optional<std::string> folderAnswer;
    // Called at a pump after Ctrl-C was pressed.
    std::function<void()> onInterrupt;

    // Routes SIGINT to a flag the pump reads; call once per process.
    static void installInterruptHandler();
    static bool interrupted();

private:
    std::ostream& err_;
};

}  // namespace brindle::cli
