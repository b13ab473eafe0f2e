// Feedback for tests, benchmarks and unattended use: records every message,
// question, warning, caption and progress value, answers questions as it was
// told beforehand, and reports Cancel when asked to.
#pragma once

#include "platform/Feedback.h"
#include "platform/RunWarnings.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace brindle::platform {

// A message told or a question asked.
struct FeedbackEntry {
    std::string text;
    std::string caption;
    MessageIcon icon;
    bool question;  // asked, not told
    QuestionKind kind;
};

class RecordingFeedback final : public Feedback {
public:
    void tell(const Message& message) override;
    bool ask(const Question& question) override;
    void warn(const std::string& text) override { warnings_.Add(text); }
    // Pumps too, as a caption lets a face repaint.
    void setCaption(const std::string& text) override;
    void setProgress(int position) override { progress_.push_back(position); }
    void pump() override;
    bool cancelRequested() const override { return cancelRequested_; }
    void setBusy(bool value) override;
    using Feedback::tell;

    // Answers to the next questions, in order; when none is queued, defaultAnswer.
    void queueAnswer(bool ok) { answers_.push_back(ok); }
    bool defaultAnswer = true;
    void requestCancel() { cancelRequested_ = true; }
    // Called at every pump after the count is raised (e.g. to press Cancel).
    std::function<void(int pumpCount)> onPump;

    // Told and asked, in order.
    std::vector<FeedbackEntry> messages;
    int pumpCount = 0;
    bool busy = false;
    int busyChanges = 0;

    // The texts of the messages, in order.
    std::vector<std::string> texts() const;
    // Sorted without regard to letter case, no duplicates.
    const std::vector<std::string>& runWarnings() const { return warnings_.Texts(); }
    const std::vector<std::string>& captions() const { return captions_; }
    const std::vector<int>& progress() const { return progress_; }
    // Forgets what was recorded and the queued answers, so a test sees only what comes next.
    void clear();

private:
    std::deque<bool> answers_;
    bool cancelRequested_ = false;
    RunWarnings warnings_;
    std::vector<std::string> captions_;
    std::vector<int> progress_;
};

}  // namespace brindle::platform
