// Files that GDAL writes through a watch of ours; see WriteWatch.h. The names
// are "/vsibrindle/<watch>/<absolute path>": a file handler of GDAL's kind
// under that prefix, installed once per process as GDAL's handlers are,
// opens the path with stdio and tells the watch of every call that fails.
#include "writers/WriteWatch.h"

#include <cpl_vsi.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace brindle::writers {
namespace {

// GDAL keeps the prefix by its address: it must live as long as the process.
constexpr const char* kPrefixText = "/vsibrindle/";
constexpr std::string_view kPrefix = kPrefixText;

// The watches that live, by their number; GDAL's handler finds them here.
struct Watches {
    std::mutex lock;
    std::unordered_map<std::uint64_t, WriteWatch*> byId;
    std::uint64_t next = 1;
};

Watches& watches() {
    static Watches all;
    return all;
}

// A file open under a watch.
struct Handle {
    std::FILE* file;
    WriteWatch* watch;
};

// The watch and the real path of a name; none when the name is not one of a live watch.
WriteWatch* watchOf(const char* name, std::string& path) {
    std::string_view rest(name);
    if (rest.starts_with(kPrefix)) rest.remove_prefix(kPrefix.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos || slash == 0) return nullptr;
    std::uint64_t id = 0;
    for (const char c : rest.substr(0, slash)) {
        if (c < '0' || c > '9') return nullptr;
        id = id * 10 + static_cast<std::uint64_t>(c - '0');
    }
    path = std::string(rest.substr(slash));
    Watches& all = watches();
    const std::lock_guard<std::mutex> held(all.lock);
    const auto found = all.byId.find(id);
    return found == all.byId.end() ? nullptr : found->second;
}

void* openFile(void*, const char* name, const char* access) {
    std::string path;
    WriteWatch* watch = watchOf(name, path);
    if (watch == nullptr) return nullptr;
    std::FILE* file = std::fopen(path.c_str(), access);
    if (file == nullptr) return nullptr;  // GDAL reports the file it could not open
    return new Handle{file, watch};
}

std::size_t writeFile(void* handle, const void* buffer, std::size_t size, std::size_t count) {
    auto* h = static_cast<Handle*>(handle);
    errno = 0;
    const std::size_t written = std::fwrite(buffer, size, count, h->file);
    if (written != count) h->watch->fail(errno != 0 ? errno : EIO);
    return written;
}

std::size_t readFile(void* handle, void* buffer, std::size_t size, std::size_t count) {
    return std::fread(buffer, size, count, static_cast<Handle*>(handle)->file);
}

int seekFile(void* handle, vsi_l_offset offset, int whence) {
    return fseeko(static_cast<Handle*>(handle)->file, static_cast<off_t>(offset), whence);
}

vsi_l_offset tellFile(void* handle) {
    const off_t at = ftello(static_cast<Handle*>(handle)->file);
    return at < 0 ? 0 : static_cast<vsi_l_offset>(at);
}

int endOfFile(void* handle) { return std::feof(static_cast<Handle*>(handle)->file) != 0 ? 1 : 0; }

int flushFile(void* handle) {
    auto* h = static_cast<Handle*>(handle);
    errno = 0;
    if (std::fflush(h->file) == 0) return 0;
    h->watch->fail(errno != 0 ? errno : EIO);
    return -1;
}

int truncateFile(void* handle, vsi_l_offset size) {
    auto* h = static_cast<Handle*>(handle);
    if (std::fflush(h->file) == 0 && ftruncate(fileno(h->file), static_cast<off_t>(size)) == 0) return 0;
    h->watch->fail(errno != 0 ? errno : EIO);
    return -1;
}

// The last buffered bytes go out here: a close that fails loses them.
int closeFile(void* handle) {
    auto* h = static_cast<Handle*>(handle);
    errno = 0;
    const bool flushed = std::fflush(h->file) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(h->file) == 0;
    if (!flushed || !closed) h->watch->fail(!flushed && flushError != 0 ? flushError : errno != 0 ? errno : EIO);
    delete h;
    return flushed && closed ? 0 : -1;
}

int statFile(void*, const char* name, VSIStatBufL* buffer, int) {
    std::string path;
    if (watchOf(name, path) == nullptr) return -1;
    return stat64(path.c_str(), buffer);
}

int unlinkFile(void*, const char* name) {
    std::string path;
    if (watchOf(name, path) == nullptr) return -1;
    return unlink(path.c_str());
}

void installHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        VSIFilesystemPluginCallbacksStruct* callbacks = VSIAllocFilesystemPluginCallbacksStruct();
        callbacks->open = openFile;
        callbacks->write = writeFile;
        callbacks->read = readFile;
        callbacks->seek = seekFile;
        callbacks->tell = tellFile;
        callbacks->eof = endOfFile;
        callbacks->flush = flushFile;
        callbacks->truncate = truncateFile;
        callbacks->close = closeFile;
        callbacks->stat = statFile;
        callbacks->unlink = unlinkFile;
        VSIInstallPluginHandler(kPrefixText, callbacks);  // copies the callbacks
        VSIFreeFilesystemPluginCallbacksStruct(callbacks);
    });
}

}  // namespace

WriteWatch::WriteWatch() {
    installHandler();
    Watches& all = watches();
    const std::lock_guard<std::mutex> held(all.lock);
    id_ = all.next++;
    all.byId.emplace(id_, this);
}

WriteWatch::~WriteWatch() {
    Watches& all = watches();
    const std::lock_guard<std::mutex> held(all.lock);
    all.byId.erase(id_);
}

std::string WriteWatch::nameFor(const std::filesystem::path& file) const {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    return std::string(kPrefix) + std::to_string(id_) + (error ? file : absolute).string();
}

int WriteWatch::error() const { return error_; }

void WriteWatch::fail(int error) {
    if (error_ == 0) error_ = error;
}

}  // namespace brindle::writers
