// A face of the export job for its tests: it records what the job tells and
// asks and how the job's policy answered; Cancel is pressed through its
// record, or from another thread through cancelPressed.
#pragma once

#include "platform/RecordingFeedback.h"
#include "run/ExportSink.h"

#include <atomic>
#include <string>
#include <vector>

namespace brindle_test {

class RecordingSink final : public brindle::run::ExportSink {
public:
    void tell(const brindle::platform::Message& message) override { record.tell(message); }
    bool ask(const brindle::platform::Question& question) override { return record.ask(question); }
    void answered(const brindle::platform::Question& question, bool ok) override {
        answers.push_back(question.text + (ok ? " -> OK" : " -> Cancel"));
    }
    void setCaption(const std::string& text) override { record.setCaption(text); }
    void setProgress(int position) override { record.setProgress(position); }
    void pump() override { record.pump(); }
    bool cancelRequested() const override { return record.cancelRequested() || cancelPressed; }
    void setBusy(bool busy) override { record.setBusy(busy); }
    void runStarting() override { ++starts; }
    using Feedback::tell;

    brindle::platform::RecordingFeedback record;
    std::vector<std::string> answers;
    int starts = 0;
    std::atomic<bool> cancelPressed = false;
};

}  // namespace brindle_test
