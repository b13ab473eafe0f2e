// A UiServices for tests and batch runs: records every message and answers
// every question as it was told beforehand.
#pragma once

#include "platform/ui/UiServices.h"

#include <deque>
#include <functional>

namespace brindle::platform {

struct RecordedMessage {
    std::string text;
    std::string caption;
    MessageIcon icon;
    MessageButtons buttons;
};

class ScriptedUi : public UiServices {
public:
    MessageAnswer messageBox(const std::string& text, const std::string& caption,
                             MessageIcon icon, MessageButtons buttons) override;
    std::optional<std::string> saveFileDialog(const SaveFileRequest& request) override;
    std::optional<std::string> selectFolderDialog(const std::string& startFolder) override;
    void processMessages() override;
    void setBusyCursor(bool busy) override;

    // Answers to the next questions, in order; when none is queued, defaultAnswer.
    void queueAnswer(MessageAnswer answer) { answers_.push_back(answer); }
    MessageAnswer defaultAnswer = MessageAnswer::Ok;
    // Results of the next dialogs, in order; an empty optional cancels. When none
    // is queued the dialog is cancelled.
    void queueSaveFile(std::optional<std::string> result) { saveFiles_.push_back(std::move(result)); }
    void queueFolder(std::optional<std::string> result) { folders_.push_back(std::move(result)); }
    // Called on every processMessages, after the count is raised (e.g. to press Cancel).
    std::function<void(int pumpCount)> onPump;

    std::vector<RecordedMessage> messages;
    std::vector<SaveFileRequest> saveRequests;
    std::vector<std::string> folderRequests;
    int pumpCount = 0;
    bool busy = false;
    int busyChanges = 0;

    // Texts of the recorded messages, in order.
    std::vector<std::string> texts() const;
    void clear();

private:
    std::deque<MessageAnswer> answers_;
    std::deque<std::optional<std::string>> saveFiles_;
    std::deque<std::optional<std::string>> folders_;
};

}  // namespace brindle::platform
