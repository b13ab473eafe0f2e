/*
 * Stands in for a user interface by storing what it is told in lists and counters, while answers
 * and a pump hook set beforehand steer the run.
 */
#include "platform/RecordingFeedback.h"

namespace brindle::platform {

void RecordingFeedback::tell(const Message& message) {
    // A told message has no question kind, so Other merely fills the field.
    messages.push_back({message.text, message.caption, message.icon, false, QuestionKind::Other});
}

bool RecordingFeedback::ask(const Question& question) {
    messages.push_back({question.text, question.caption, question.icon, true, question.kind});
    if (answers_.empty()) return defaultAnswer;
    const bool answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void RecordingFeedback::setCaption(const std::string& text) {
    // Recorded before the pump, so that onPump already finds the new caption.
    captions_.push_back(text);
    pump();
}

void RecordingFeedback::pump() {
    ++pumpCount;
    if (onPump) onPump(pumpCount);
}

void RecordingFeedback::setBusy(bool value) {
    busy = value;
    ++busyChanges;
}

std::vector<std::string> RecordingFeedback::texts() const {
    std::vector<std::string> result;
    result.reserve(messages.size());
    for (const auto& message : messages) result.push_back(message.text);
    return result;
}

// The pump count, the busy state and its count, a requested cancel, defaultAnswer and onPump carry
// over.
void RecordingFeedback::clear() {
    messages.clear();
    answers_.clear();
    warnings_.Clear();
    captions_.clear();
    progress_.clear();
}

}  // namespace brindle::platform
