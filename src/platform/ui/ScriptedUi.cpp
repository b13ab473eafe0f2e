/*
 * Stands in for a person at the screen: each message or dialog request is logged first, then
 * answered from the front of a queue filled beforehand, or cancelled or given the default answer
 * when that queue is empty.
 */
#include "platform/ui/ScriptedUi.h"

namespace brindle::platform {

MessageAnswer ScriptedUi::messageBox(const std::string& text, const std::string& caption,
                                     MessageIcon icon, MessageButtons buttons) {
    messages.push_back({text, caption, icon, buttons});
    // Returns before the queue is touched, so a plain notice between two questions does not use up
    // the answer meant for the second.
    if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    if (answers_.empty()) return defaultAnswer;
    const MessageAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

std::optional<std::string> ScriptedUi::saveFileDialog(const SaveFileRequest& request) {
    saveRequests.push_back(request);
    if (saveFiles_.empty()) return std::nullopt;
    auto result = std::move(saveFiles_.front());
    saveFiles_.pop_front();
    return result;
}

std::optional<std::string> ScriptedUi::selectFolderDialog(const std::string& startFolder) {
    folderRequests.push_back(startFolder);
    if (folders_.empty()) return std::nullopt;
    auto result = std::move(folders_.front());
    folders_.pop_front();
    return result;
}

void ScriptedUi::processMessages() {
    ++pumpCount;
    if (onPump) onPump(pumpCount);
}

void ScriptedUi::setBusyCursor(bool value) {
    busy = value;
    ++busyChanges;
}

std::vector<std::string> ScriptedUi::texts() const {
    std::vector<std::string> result;
    result.reserve(messages.size());
    for (const auto& m : messages) result.push_back(m.text);
    return result;
}

// Leaves defaultAnswer, onPump and busy as they are, so an object used again keeps its fallback
// answer and callback, but needs new replies queued.
void ScriptedUi::clear() {
    messages.clear();
    saveRequests.clear();
    folderRequests.clear();
    answers_.clear();
    saveFiles_.clear();
    folders_.clear();
    pumpCount = 0;
    busyChanges = 0;
}

}  // namespace brindle::platform
