// Scratch files in the temporary folder; see ScratchFile.h.
#include "platform/ScratchFile.h"

#include "platform/Error.h"
#include "platform/I18n.h"

#include <unistd.h>

#include <string>

namespace brindle::platform {

ScratchFile::ScratchFile(std::string_view stem) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("brindle-" + std::string(stem) + "-XXXXXX")).string();
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0) throw Error(formatText(tr("Cannot create a scratch file in %s"), {pattern}));
    ::close(descriptor);
    path_ = pattern;
    // The name is reserved; its owner creates the file.
    std::filesystem::remove(path_);
}

ScratchFile::~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

}  // namespace brindle::platform
