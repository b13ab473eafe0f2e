// Zip members through libzip; see ZipSource.h.
#include "dwc/ZipSource.h"

#include "platform/Error.h"
#include "platform/I18n.h"

#include <zip.h>

#include <fstream>

namespace brindle::dwc {

// Lists, finds and streams the members of a zip archive. The constructor opens the archive
// read-only into the handle, and open() turns a member's name into an index for a source that
// decompresses as read() is called. Each source borrows the handle's zip_t, which the handle's
// destructor discards.
struct ZipArchive::Handle {
    zip_t* archive = nullptr;
    ~Handle() {
        // Null when zip_open failed: the constructor throws with the handle already built.
        if (archive) zip_discard(archive);
    }
};

namespace {

struct MemberCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

class MemberSource final : public ByteSource {
public:
    MemberSource(zip_t* archive, zip_uint64_t index, std::string name) : name_(std::move(name)) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // Without a size from libzip, size_ stays 0, so 0 can mean unknown as well as empty.
        if (zip_stat_index(archive, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) size_ = stat.size;
        file_.reset(zip_fopen_index(archive, index, 0));
        if (!file_)
            throw platform::Error(platform::formatText(platform::tr("%s cannot be read from the archive: %s"),
                                                       {name_, zip_strerror(archive)}));
    }
    std::size_t read(char* buffer, std::size_t size) override {
        const zip_int64_t got = zip_fread(file_.get(), buffer, size);
        // Checked before the cast, which would turn -1 into a huge byte count; 0 is the member's
        // end.
        if (got < 0)
            throw platform::Error(platform::formatText(platform::tr("%s cannot be read from the archive: %s"),
                                                       {name_, zip_file_strerror(file_.get())}));
        return static_cast<std::size_t>(got);
    }
    std::uint64_t size() const override { return size_; }
    const std::string& name() const override { return name_; }

private:
    std::unique_ptr<zip_file_t, MemberCloser> file_;
    std::string name_;
    std::uint64_t size_ = 0;
};

}  // namespace

ZipArchive::ZipArchive(const std::filesystem::path& file) : handle_(std::make_unique<Handle>()), name_(file.string()) {
    int error = 0;
    handle_->archive = zip_open(file.c_str(), ZIP_RDONLY, &error);
    if (!handle_->archive) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, error);
        // Copied because zip_error_fini frees the text that reason owns.
        const std::string text = zip_error_strerror(&reason);
        zip_error_fini(&reason);
        throw platform::Error(
            platform::formatText(platform::tr("The archive %s cannot be opened: %s"), {name_, text}), file);
    }
}

// Defined here because unique_ptr needs the complete Handle to delete it.
ZipArchive::~ZipArchive() = default;

std::vector<std::string> ZipArchive::fileNames() const {
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(handle_->archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(handle_->archive, static_cast<zip_uint64_t>(i), 0);
        // The empty test must precede back(), which is undefined on an empty view. "data/" is
        // skipped, "data/a.txt" kept.
        if (name && *name && std::string_view(name).back() != '/') names.emplace_back(name);
    }
    return names;
}

bool ZipArchive::contains(const std::string& member) const {
    // Flags of 0 compare the whole path, case included.
    return zip_name_locate(handle_->archive, member.c_str(), 0) >= 0;
}

std::unique_ptr<ByteSource> ZipArchive::open(const std::string& member) const {
    const zip_int64_t index = zip_name_locate(handle_->archive, member.c_str(), 0);
    if (index < 0)
        throw platform::Error(platform::formatText(platform::tr("The archive %s holds no file %s"), {name_, member}),
                              name_);
    return std::make_unique<MemberSource>(handle_->archive, static_cast<zip_uint64_t>(index), name_ + ":" + member);
}

bool ZipArchive::looksLikeZip(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    // A file shorter than four bytes fails the read and gives false, as does an empty archive,
    // which starts with its end record instead.
    return in.read(magic, 4) && magic[0] == 'P' && magic[1] == 'K' && magic[2] == '\x03' && magic[3] == '\x04';
}

}  // namespace brindle::dwc
