// One run at a time per output: an advisory lock (flock) on a small lock file
// beside the output, held from the choice of the target to the publication,
// so two exports to the same place cannot mix their files. The lock dies with
// its process, so a lock file a killed run left behind holds nothing up.
#pragma once

#include "platform/Error.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace brindle::run {

// Another run holds the lock of the output.
class OutputBusy : public platform::Error {
public:
    OutputBusy(const std::string& message, std::filesystem::path output, pid_t holder)
        : platform::Error(message, std::move(output), platform::RunStep::Target), holder_(holder) {}
    const std::filesystem::path& output() const { return file(); }
    // 0 when the other run had not yet written its process id.
    pid_t holder() const { return holder_; }

private:
    pid_t holder_;
};

// How long a run waits for another one into the same output before it gives up.
inline constexpr std::chrono::milliseconds kOutputLockPatience{3000};

class OutputLock {
public:
    // The lock file of an output: ".brindle.lock" in the folder an output
    // goes into (intoFolder), else ".<file name>.lock" beside the output file.
    static std::filesystem::path lockFileOf(const std::filesystem::path& output, bool intoFolder);

    // Takes the lock of output, waiting up to patience while another run holds
    // it, and writes this process's id into the lock file. Throws OutputBusy
    // naming the other run's process and the output when it is still held
    // then, and platform::Error naming the folder when no lock file can be
    // made there.
    OutputLock(const std::filesystem::path& output, bool intoFolder,
               std::chrono::milliseconds patience = kOutputLockPatience);
    // Removes the lock file and releases the lock; never throws.
    ~OutputLock();
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    int descriptor_ = -1;
};

}  // namespace brindle::run
