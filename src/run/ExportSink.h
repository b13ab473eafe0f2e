// What a face gives the export job: where the job's messages, questions and
// progress go, and whether Cancel was pressed. The dialog shows them to a
// person, the command line prints them and answers from its flags, a test
// records them. The job keeps the run's warnings itself and tells them at the
// end, so a face never sees warn().
#pragma once

#include "platform/Feedback.h"

namespace brindle::run {

class ExportSink : public platform::Feedback {
public:
    // The run begins: the checks and questions are past and nothing was
    // refused, so the preparation starts (a dialog hides its pages now).
    virtual void runStarting() {}
    // A question the overwrite policy answered without asking, shown for the
    // record with the answer given.
    virtual void answered(const platform::Question& question, bool ok) {
        (void)question;
        (void)ok;
    }
    void warn(const std::string&) override {}
};

}  // namespace brindle::run
