// Why a file cannot be read or written; see FileErrors.h.
#include "platform/FileErrors.h"

#include "platform/I18n.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace brindle::platform {

std::string whyNoFile(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // Tested before the type, because a loop leaves no usable type and would otherwise end in the
    // general message below.
    if (error && error.value() == ELOOP) return tr("is a symbolic link that leads round in a loop");
    // The type is judged before the remaining errors, as a missing file may set an error too.
    switch (status.type()) {
        case fs::file_type::regular: return {};
        case fs::file_type::directory: return tr("is a folder, not a file");
        case fs::file_type::character:
        case fs::file_type::block: return tr("is a device, not a file");
        case fs::file_type::fifo: return tr("is a named pipe (FIFO), not a file");
        case fs::file_type::socket: return tr("is a socket, not a file");
        case fs::file_type::not_found:
            // status follows links and so reports a dangling one as not found; symlink_status
            // looks at the link itself and tells the two cases apart.
            return fs::is_symlink(fs::symlink_status(path, error)) ? tr("is a symbolic link to nothing")
                                                                  : tr("does not exist");
        default: break;
    }
    // Reached when the type could not be determined, for instance when a parent folder denies
    // access.
    if (error) return formatText(tr("cannot be reached: %s"), {error.message()});
    return tr("is not a file");
}

std::string whyWriteFailed(int error) {
    switch (error) {
        case ENOSPC: return tr("the disk is full");
        case EDQUOT: return tr("the disk quota is used up");
        case EFBIG: return tr("the file has reached the largest size allowed for it");
        case EROFS: return tr("the disk can only be read");
        default: return std::strerror(error);
    }
}

bool diskIsFull(const std::filesystem::path& folder) {
    // Less than a megabyte: the pages a library writes at once no longer fit.
    constexpr unsigned long long kRoomForAWrite = 1 << 20;
    struct statvfs room {};
    // If the file system can't be asked, the answer is false, so a full disk is not claimed
    // without evidence.
    if (statvfs(folder.c_str(), &room) != 0) return false;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. With 4096-byte
    // units, 255 blocks are 1,044,480 bytes and count as full, while 256 are exactly 1,048,576 and
    // do not.
    return static_cast<unsigned long long>(room.f_bavail) * room.f_frsize < kRoomForAWrite;
}

}  // namespace brindle::platform
