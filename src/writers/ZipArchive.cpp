// Zip archives through libzip; see ZipArchive.h.
#include "writers/ZipArchive.h"

#include <zip.h>

namespace brindle::writers {
namespace {

// An aggregated archive is mostly the squares' outlines, hundreds of MB of
// numbers: level 4 packs them within 2 % of zlib's default (6) in less than
// half its time, and 9 takes longer still for less than 1 % more.
constexpr zip_uint32_t kDeflateLevel = 4;

}  // namespace

void ZipArchive::Discard::operator()(zip* archive) const { zip_discard(archive); }

ZipArchive::ZipArchive(const std::filesystem::path& file, std::time_t modified) : path_(file), modified_(modified) {
    int error = 0;
    archive_.reset(zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive_) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, error);
        const std::string text = zip_error_strerror(&reason);
        zip_error_fini(&reason);
        throw FileStreamError("Cannot create " + file.string() + ": " + text, file);
    }
}

ZipArchive::~ZipArchive() = default;

void ZipArchive::fail(const std::string& what) const {
    throw FileStreamError("Cannot write " + path_.string() + " (" + what + "): " + zip_strerror(archive_.get()), path_);
}

void ZipArchive::added(std::string_view name, long long index) {
    if (index < 0) fail(std::string(name));
    const auto entry = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive_.get(), entry, ZIP_CM_DEFLATE, kDeflateLevel) < 0 ||
        zip_file_set_mtime(archive_.get(), entry, modified_, 0) < 0)
        fail(std::string(name));
}

void ZipArchive::addText(std::string_view name, std::string text) {
    const std::string& kept = texts_.emplace_back(std::move(text));
    zip_source_t* source = zip_source_buffer(archive_.get(), kept.data(), kept.size(), 0);
    if (source == nullptr) fail(std::string(name));
    const zip_int64_t index = zip_file_add(archive_.get(), std::string(name).c_str(), source, ZIP_FL_ENC_UTF_8);
    // The archive owns a source only once it is added.
    if (index < 0) zip_source_free(source);
    added(name, index);
}

void ZipArchive::addFile(std::string_view name, const std::filesystem::path& source) {
    zip_source_t* file = zip_source_file(archive_.get(), source.c_str(), 0, -1);
    if (file == nullptr) fail(source.string());
    const zip_int64_t index = zip_file_add(archive_.get(), std::string(name).c_str(), file, ZIP_FL_ENC_UTF_8);
    if (index < 0) zip_source_free(file);
    added(name, index);
}

bool ZipArchive::close(const std::function<bool()>& stop) {
    if (stop) {
        const auto asked = [](zip_t*, void* stop) { return (*static_cast<const std::function<bool()>*>(stop))() ? 1 : 0; };
        zip_register_cancel_callback_with_state(archive_.get(), asked, nullptr,
                                                const_cast<std::function<bool()>*>(&stop));
    }
    if (zip_close(archive_.get()) < 0) {
        if (zip_error_code_zip(zip_get_error(archive_.get())) == ZIP_ER_CANCELLED) return false;
        fail("close");
    }
    // zip_close frees the archive once it succeeded.
    archive_.release();
    texts_.clear();
    return true;
}

}  // namespace brindle::writers
