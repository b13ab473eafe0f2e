/*
 * Finds the user's folders from environment variables, the XDG user-dirs.dirs file and the
 * password database, going from the most specific source to the most general. The home folder is
 * settled first, because the other two are built from it when nothing else is configured. Only the
 * candidates for the documents folder are looked up on disk, and no folder is created here.
 */
#include "platform/Folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace brindle::platform {
namespace {

// Unset and empty variables both give "", so callers need a single test.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// XDG_DOCUMENTS_DIR="$HOME/Documents" in user-dirs.dirs, with $HOME expanded.
std::filesystem::path xdgDocumentsFromUserDirs(const std::filesystem::path& home) {
    std::string config = environment("XDG_CONFIG_HOME");
    const std::filesystem::path configDir = config.empty() ? home / ".config" : std::filesystem::path(config);
    std::ifstream in(configDir / "user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=";
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // With home "/home/u", "$HOME/Texts" loses its first 5 characters and becomes
        // "/home/u/Texts".
        if (value.rfind("$HOME", 0) == 0) value = home.string() + value.substr(5);
        // The first matching line decides: a relative or empty value ends the search, and the
        // empty path makes documentsFolder() fall back.
        if (value.empty() || value[0] != '/') return {};
        return value;
    }
    return {};
}

}  // namespace

std::filesystem::path homeFolder() {
    const std::string home = environment("HOME");
    if (!home.empty()) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return std::filesystem::current_path();
}

std::filesystem::path localAppDataFolder() {
    const std::string data = environment("XDG_DATA_HOME");
    if (!data.empty()) return data;
    return homeFolder() / ".local" / "share";
}

std::filesystem::path documentsFolder() {
    const std::filesystem::path home = homeFolder();
    std::error_code error;
    const auto fromUserDirs = xdgDocumentsFromUserDirs(home);
    // The overload with an error code does not throw; a folder that cannot be examined counts as
    // absent and the next candidate is tried.
    if (!fromUserDirs.empty() && std::filesystem::is_directory(fromUserDirs, error)) return fromUserDirs;
    if (std::filesystem::is_directory(home / "Documents", error)) return home / "Documents";
    return home;
}

std::string withTrailingSeparator(const std::filesystem::path& folder) {
    std::string text = folder.string();
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

}  // namespace brindle::platform
