/*
 * Records captions in order and, where a UI was given, pumps its messages each time.
 */
#include "preparation/RecordingFeedback.h"

#include "platform/UiServices.h"

namespace brindle::preparation {

void RecordingFeedback::setProgressCaption(const std::string& text) {
    captions_.push_back(text);
    if (ui_ != nullptr) ui_->processMessages();
}

}  // namespace brindle::preparation
