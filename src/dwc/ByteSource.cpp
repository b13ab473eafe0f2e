// Bytes of a file on disk; see ByteSource.h.
#include "dwc/ByteSource.h"

#include "platform/Error.h"
#include "platform/I18n.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace brindle::dwc {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

class FileSource final : public ByteSource {
public:
    explicit FileSource(const std::filesystem::path& file) : name_(file.string()) {
        // Binary mode keeps line ends and byte counts as they are on disk; the reader handles the
        // line ends itself.
        file_.reset(std::fopen(file.c_str(), "rb"));
        if (!file_)
            throw platform::Error(platform::formatText(platform::tr("The file %s cannot be read: %s"),
                                                       {name_, std::strerror(errno)}),
                                  file);
        // A size that cannot be found is no error: it becomes 0, which stands for unknown, and
        // only the progress suffers.
        std::error_code ignored;
        size_ = std::filesystem::file_size(file, ignored);
        if (ignored) size_ = 0;
    }

    std::size_t read(char* buffer, std::size_t size) override {
        const std::size_t got = std::fread(buffer, 1, size, file_.get());
        // fread gives 0 both at the end and on failure, and ferror tells them apart. Bytes that
        // arrived before a failure are still returned.
        if (got == 0 && std::ferror(file_.get()))
            throw platform::Error(platform::formatText(platform::tr("The file %s cannot be read: %s"),
                                                       {name_, std::strerror(errno)}),
                                  name_);
        return got;
    }
    std::uint64_t size() const override { return size_; }
    const std::string& name() const override { return name_; }

private:
    // Closes the file when the source is destroyed; unique_ptr skips the closer when fopen gave
    // null and the constructor throws.
    std::unique_ptr<std::FILE, FileCloser> file_;
    std::string name_;
    std::uint64_t size_ = 0;
};

}  // namespace

std::unique_ptr<ByteSource> openFileSource(const std::filesystem::path& file) {
    return std::make_unique<FileSource>(file);
}

}  // namespace brindle::dwc
