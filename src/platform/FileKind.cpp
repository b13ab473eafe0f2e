// What stands at a path; see FileKind.h.
#include "platform/FileKind.h"

#include "platform/I18n.h"

#include <cerrno>
#include <system_error>

namespace brindle::platform {

std::string whyNoFile(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // A link loop yields an error but no file type that names it, so it is tested before the
    // switch; the default case would lead to the vaguer "cannot be reached".
    if (error && error.value() == ELOOP) return tr("is a symbolic link that leads round in a loop");
    switch (status.type()) {
        case fs::file_type::regular: return {};
        case fs::file_type::directory: return tr("is a folder, not a file");
        case fs::file_type::character:
        case fs::file_type::block: return tr("is a device, not a file");
        case fs::file_type::fifo: return tr("is a named pipe (FIFO), not a file");
        case fs::file_type::socket: return tr("is a socket, not a file");
        case fs::file_type::not_found:
            // status() follows links, so a dangling link looks like a missing file;
            // symlink_status() examines the link itself and tells the two apart.
            return fs::is_symlink(fs::symlink_status(path, error)) ? tr("is a symbolic link to nothing")
                                                                  : tr("does not exist");
        default: break;
    }
    // No type could be determined, for instance because a parent folder denies access.
    if (error) return formatText(tr("cannot be reached: %s"), {error.message()});
    return tr("is not a file");
}

}  // namespace brindle::platform
