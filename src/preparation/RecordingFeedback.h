// Run feedback for tests, benchmarks and batch use: records every caption,
// message, warning and progress value, and reports cancel when asked to.
#pragma once

#include "preparation/RunContext.h"
#include "preparation/RunWarnings.h"

#include <functional>
#include <string>
#include <vector>

namespace brindle::platform { class UiServices; }

namespace brindle::preparation {

class RecordingFeedback final : public RunFeedback {
public:
    // Pumps ui at every caption, as the wizard does; none pumps nothing.
    explicit RecordingFeedback(platform::UiServices* ui = nullptr) : ui_(ui) {}

    bool cancelRequested() const override { return cancelRequested_; }
    void addRunWarning(const std::string& text) override { warnings_.Add(text); }
    void setProgressCaption(const std::string& text) override;
    void showWizardMessage(const std::string& text) override { messages_.push_back(text); }
    void setProgress(int position) override { progress_.push_back(position); }

    void requestCancel() { cancelRequested_ = true; }
    // Forgets what was recorded, so a test sees only what the next step does.
    void clear() {
        warnings_.Clear();
        captions_.clear();
        messages_.clear();
        progress_.clear();
    }

    // Sorted without regard to letter case, no duplicates.
    const std::vector<std::string>& runWarnings() const { return warnings_.Texts(); }
    const std::vector<std::string>& captions() const { return captions_; }
    const std::vector<std::string>& messages() const { return messages_; }
    const std::vector<int>& progress() const { return progress_; }

private:
    platform::UiServices* ui_;
    bool cancelRequested_ = false;
    RunWarnings warnings_;
    std::vector<std::string> captions_;
    std::vector<std::string> messages_;
    std::vector<int> progress_;
};

}  // namespace brindle::preparation
