// The registry: one text file in the REGEDIT4 ".reg" format. Keys keep the
// host's full names ("HKEY_CURRENT_USER\Software\..."); key and value names
// compare without regard to letter case, as the Windows registry does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle::platform {

inline constexpr const char* kHostMachineKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Dorset Software\\Recorder 6";
inline constexpr const char* kHostUserSettingsKey =
    "HKEY_CURRENT_USER\\Software\\Dorset Software\\Recorder 6\\Settings";

class Registry {
public:
    // $BRINDLE_REGISTRY, else $XDG_CONFIG_HOME/brindle/registry.reg, else ~/.config/brindle/registry.reg.
    static std::filesystem::path defaultPath();
    // Reads the file at defaultPath(); a missing file is an empty registry.
    static Registry openDefault();

    Registry() = default;  // empty, with no file behind it
    // Reads path; a missing file is an empty registry. Throws std::runtime_error
    // when the file exists but cannot be read.
    explicit Registry(std::filesystem::path path);

    // Empty when the key or value is absent or of another kind.
    std::optional<std::string> readString(std::string_view key, std::string_view name) const;
    std::optional<std::uint32_t> readDword(std::string_view key, std::string_view name) const;
    // A boolean is a DWORD (non-zero true) or a text "1"/"0"; fallback when absent.
    bool readBool(std::string_view key, std::string_view name, bool fallback) const;
    bool keyExists(std::string_view key) const;
    // The names of the keys directly below key, as first written, in the order
    // of their lower-case names; a key with only deeper keys counts too.
    std::vector<std::string> subKeys(std::string_view key) const;

    void writeString(std::string_view key, std::string_view name, std::string_view value);
    void writeDword(std::string_view key, std::string_view name, std::uint32_t value);
    // Removes the key and every key below it.
    void deleteKey(std::string_view key);
    void deleteValue(std::string_view key, std::string_view name);

    // Writes the whole file anew (creating its folder). Throws std::runtime_error on failure.
    void save() const;
    void saveAs(const std::filesystem::path& path) const;
    const std::filesystem::path& path() const { return path_; }

private:
    struct Value {
        std::string name;  // as first written
        bool isDword = false;
        std::string text;
        std::uint32_t dword = 0;
    };
    struct Key {
        std::string name;                   // as first written
        std::map<std::string, Value> values;  // by lower-case name
    };

    void parse(const std::string& content);
    const Value* find(std::string_view key, std::string_view name) const;
    Key& keyFor(std::string_view key);

    std::filesystem::path path_;
    std::map<std::string, Key> keys_;  // by lower-case name
};

}  // namespace brindle::platform
