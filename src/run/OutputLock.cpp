// The lock of an output; see OutputLock.h.
#include "run/OutputLock.h"

#include "platform/I18n.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

namespace brindle::run {
namespace fs = std::filesystem;
namespace {

constexpr std::chrono::milliseconds kRetryInterval{100};

// Closes a descriptor unless it is handed on.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

[[noreturn]] void cannotWriteInto(const fs::path& folder, int error) {
    throw platform::Error(platform::formatText(platform::tr("The output cannot be written into the folder %s: %s"),
                                               {folder.string(), std::strerror(error)}),
                          folder, platform::RunStep::Target);
}

// The process id the holder wrote into the lock file; 0 when there is none yet.
pid_t holderOf(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    return end != text && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// Whether the locked descriptor is still the file of that name: a run that
// ends removes its lock file, and a waiter that locked the removed file must
// start again on the new one.
bool stillNamed(int fd, const fs::path& file) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(file.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

}  // namespace

fs::path OutputLock::lockFileOf(const fs::path& output, bool intoFolder) {
    if (intoFolder) return output / ".brindle.lock";
    std::string name(".");
    name += output.filename().string();
    name += ".lock";
    return output.parent_path() / name;
}

OutputLock::OutputLock(const fs::path& output, bool intoFolder, std::chrono::milliseconds patience)
    : file_(lockFileOf(output, intoFolder)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        // No link is followed: the lock file is ours or nobody's.
        Descriptor fd(::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
        if (fd.get() < 0) cannotWriteInto(file_.parent_path(), errno);
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
            if (!stillNamed(fd.get(), file_)) continue;
            const std::string pid = std::to_string(::getpid()) + "\n";
            if (::ftruncate(fd.get(), 0) != 0 || ::pwrite(fd.get(), pid.data(), pid.size(), 0) < 0)
                cannotWriteInto(file_.parent_path(), errno);
            descriptor_ = fd.release();
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) cannotWriteInto(file_.parent_path(), errno);
        const pid_t holder = holderOf(fd.get());
        if (std::chrono::steady_clock::now() >= deadline) {
            const std::string message =
                holder > 0 ? platform::formatText(platform::tr("Another export (process %s) is writing %s. Try again "
                                                               "when it has finished, or choose another output."),
                                                  {std::to_string(holder), output.string()})
                           : platform::formatText(platform::tr("Another export is writing %s. Try again when it has "
                                                               "finished, or choose another output."),
                                                  {output.string()});
            throw OutputBusy(message, output, holder);
        }
        std::this_thread::sleep_for(kRetryInterval);
    }
}

OutputLock::~OutputLock() {
    // Removed while still held, so no other run can have taken this file meanwhile.
    ::unlink(file_.c_str());
    ::close(descriptor_);
}

}  // namespace brindle::run
