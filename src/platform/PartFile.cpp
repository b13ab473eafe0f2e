// Files built under a part's name; see PartFile.h.
#include "platform/PartFile.h"

#include "platform/Error.h"
#include "platform/I18n.h"

namespace brindle::platform {

void checkNewFile(const std::filesystem::path& file, const char* what) {
    // An empty name would build ".part" in the working folder and then fail to rename it.
    if (file.empty()) throw Error(formatText(tr("No file name was given for %s"), {tr(what)}));
    if (std::filesystem::exists(file))
        throw Error(formatText(tr("%s already exists; choose another name or remove it first"), {file.string()}),
                    file);
    const auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    if (!std::filesystem::is_directory(folder))
        throw Error(formatText(tr("The folder %s does not exist"), {folder.string()}), folder);
}

PartFile::PartFile(const std::filesystem::path& file) : file_(file), part_(file) {
    part_ += ".part";
    std::filesystem::remove(part_);
}

PartFile::~PartFile() {
    if (published_) return;
    std::error_code ignored;
    std::filesystem::remove(part_, ignored);
}

void PartFile::publish() {
    std::filesystem::rename(part_, file_);
    published_ = true;
}

}  // namespace brindle::platform
