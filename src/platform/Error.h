// The one base of Brindle's errors. what() is the message a user can act on;
// beside it the error carries what a caller decides on: the file it is
// about, the step of an export it arose in, and whether the person running
// the export has been told already, so that no face shows it twice.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace brindle::platform {

// Where in an export an error arose. An error of Options is the user's to
// mend before anything runs (a command line exits with its usage status);
// the others are failures.
enum class RunStep {
    None,         // outside an export, or not yet known
    Options,      // the choices or the output target given are refused
    Target,       // taking the target: its lock, earlier output, the staging folder
    Preparation,  // the records made ready on the host's connection
    Writing,      // the files written
    Publishing,   // the files put in place
};

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, std::filesystem::path file = {}, RunStep step = RunStep::None)
        : std::runtime_error(message), file_(std::move(file)), step_(step) {}

    // Empty when the error is about no one file.
    const std::filesystem::path& file() const { return file_; }
    RunStep step() const { return step_; }
    bool told() const { return told_; }

    // The run marks an error on its way out: the step it passed, unless one is
    // set already, and that its message has been told.
    void passStep(RunStep step) {
        if (step_ == RunStep::None) step_ = step;
    }
    void markTold() { told_ = true; }

private:
    std::filesystem::path file_;
    RunStep step_;
    bool told_ = false;
};

}  // namespace brindle::platform
