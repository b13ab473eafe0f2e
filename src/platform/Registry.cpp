/*
 * Keeps a tree of keys and values in memory, loaded from a text file in the .reg format and
 * written back on request. The constructor reads the whole file and parse() replays its lines
 * through the same keyFor() and deleteKey() that callers' changes use. Keys are stored flat under
 * their full lower-case path, so lookups ignore case and the tree exists only through the "\" in
 * the paths; the spelling to be written is kept beside each entry. Changes reach the disk only
 * through save() or saveAs().
 */
#include "platform/Registry.h"

#include "platform/Error.h"
#include "platform/FileErrors.h"
#include "platform/I18n.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace brindle::platform {
namespace {

// Changes ASCII letters only, byte for byte, so the result does not depend on the locale and is as
// long as the input. subKeys() relies on the equal length.
std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

std::string trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // getline() leaves the "\r" of a Windows line end in place; with it a section line would not
    // end in "]".
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return std::string(text);
}

// A quoted .reg string starting at text[pos] == '"'; pos ends after the closing quote.
std::optional<std::string> readQuoted(const std::string& text, std::size_t& pos) {
    if (pos >= text.size() || text[pos] != '"') return std::nullopt;
    std::string result;
    for (++pos; pos < text.size(); ++pos) {
        const char c = text[pos];
        // A backslash makes the next character literal, whatever it is: "\\" gives one backslash
        // and "\"" a quote that does not end the string. It undoes what quote() adds.
        if (c == '\\' && pos + 1 < text.size()) {
            result += text[++pos];
        } else if (c == '"') {
            ++pos;
            return result;
        } else {
            result += c;
        }
    }
    // The closing quote is missing; parse() then skips the line.
    return std::nullopt;
}

std::string quote(std::string_view text) {
    std::string result = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') result += '\\';
        result += c;
    }
    return result + "\"";
}

}  // namespace

std::filesystem::path Registry::defaultPath() {
    // A variable that is set but empty counts as unset, here and for XDG_CONFIG_HOME.
    if (const char* explicitPath = std::getenv("BRINDLE_REGISTRY"); explicitPath && *explicitPath)
        return explicitPath;
    std::filesystem::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        config = xdg;
    } else {
        const char* home = std::getenv("HOME");
        config = std::filesystem::path(home ? home : ".") / ".config";
    }
    return config / "brindle" / "registry.reg";
}

Registry Registry::openDefault() { return Registry(defaultPath()); }

Registry::Registry(std::filesystem::path path) : path_(std::move(path)) {
    std::error_code error;
    // A missing file is no error: the registry starts empty and the file is created by the first
    // save.
    if (!std::filesystem::exists(path_, error)) return;
    // A device such as /dev/zero would be read without end.
    if (const std::string why = whyNoFile(path_); !why.empty())
        throw platform::Error(formatText(tr("The registry file %s %s."), {path_.string(), why}), path_);
    std::ifstream in(path_, std::ios::binary);
    if (!in) throw platform::Error("Cannot read the registry file " + path_.string() + ".");
    std::ostringstream content;
    content << in.rdbuf();
    parse(content.str());
}

// Lenient by design of its loop: a line it cannot interpret is skipped and the rest is still read.
// When a value occurs twice, the later line wins.
void Registry::parse(const std::string& content) {
    std::istringstream lines(content);
    std::string raw;
    Key* current = nullptr;
    while (std::getline(lines, raw)) {
        const std::string line = trim(raw);
        if (line.empty() || line[0] == ';' || line.rfind("REGEDIT", 0) == 0 ||
            line.rfind("Windows Registry Editor", 0) == 0)
            continue;
        if (line.front() == '[' && line.back() == ']') {
            const std::string name = line.substr(1, line.size() - 2);
            if (!name.empty() && name[0] == '-') {
                deleteKey(name.substr(1));
                // deleteKey() may have erased the very section current points to. Values that
                // follow are skipped until the next section begins.
                current = nullptr;
            } else {
                current = &keyFor(name);
            }
            continue;
        }
        if (current == nullptr) continue;
        std::size_t pos = 0;
        std::optional<std::string> name;
        if (line[0] == '@') {
            // "@" stands for the key's default value, stored under the empty name; saveAs() turns
            // that back into "@".
            name = std::string();
            pos = 1;
        } else {
            name = readQuoted(line, pos);
        }
        if (!name || pos >= line.size() || line[pos] != '=') continue;
        ++pos;
        Value value;
        value.name = *name;
        if (pos < line.size() && line[pos] == '"') {
            auto text = readQuoted(line, pos);
            if (!text) continue;
            value.text = *text;
        } else if (line.compare(pos, 6, "dword:") == 0) {
            value.isDword = true;
            // The digits are hexadecimal without a prefix: "dword:00000010" is 16.
            value.dword = static_cast<std::uint32_t>(std::strtoul(line.c_str() + pos + 6, nullptr, 16));
        } else if (line.compare(pos, 1, "-") == 0) {
            // A bare "-" in place of the data removes the value, as "[-key]" removes a key.
            current->values.erase(lower(*name));
            continue;
        } else {
            continue;  // binary and other kinds are not used
        }
        current->values[lower(*name)] = std::move(value);
    }
}

// Creates the key when it is not there yet. The spelling of the first use is kept, and later uses
// in other case find the same entry.
Registry::Key& Registry::keyFor(std::string_view key) {
    auto& entry = keys_[lower(key)];
    if (entry.name.empty()) entry.name = std::string(key);
    return entry;
}

// The pointer leads into the stored entry, so it must not be used after that value or its key is
// deleted.
const Registry::Value* Registry::find(std::string_view key, std::string_view name) const {
    const auto k = keys_.find(lower(key));
    if (k == keys_.end()) return nullptr;
    const auto v = k->second.values.find(lower(name));
    return v == k->second.values.end() ? nullptr : &v->second;
}

std::optional<std::string> Registry::readString(std::string_view key, std::string_view name) const {
    const Value* value = find(key, name);
    // A value of the other type is reported like a missing one; nothing is converted between text
    // and number.
    if (value == nullptr || value->isDword) return std::nullopt;
    return value->text;
}

std::optional<std::uint32_t> Registry::readDword(std::string_view key, std::string_view name) const {
    const Value* value = find(key, name);
    if (value == nullptr || !value->isDword) return std::nullopt;
    return value->dword;
}

// Accepts both ways a flag may be stored. A dword is true unless 0; text is trimmed and compared
// without regard to case, so " True " is true, while "yes" is not recognised and gives the
// fallback.
bool Registry::readBool(std::string_view key, std::string_view name, bool fallback) const {
    const Value* value = find(key, name);
    if (value == nullptr) return fallback;
    if (value->isDword) return value->dword != 0;
    const std::string text = trim(value->text);
    if (text == "0" || lower(text) == "false") return false;
    if (text == "1" || text == "-1" || lower(text) == "true") return true;
    return fallback;
}

// Looks for an entry of its own: after writing only to "a\b", "a" does not exist here, though
// subKeys("a") lists "b".
bool Registry::keyExists(std::string_view key) const { return keys_.count(lower(key)) != 0; }

std::vector<std::string> Registry::subKeys(std::string_view key) const {
    // The trailing backslash keeps "a\bc" from counting as a child of "a\b". Sorted order puts all
    // paths with this prefix next to each other, so the loop can stop at the first that differs.
    const std::string prefix = lower(key) + '\\';
    std::map<std::string, std::string> children;  // by lower-case name
    for (auto it = keys_.lower_bound(prefix); it != keys_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
         ++it) {
        const std::size_t end = it->first.find('\\', prefix.size());
        // For key "a", the path "a\b\c" gives the child "b". Without a further backslash end is
        // npos, and substr() then takes everything to the end.
        const std::string child = it->first.substr(prefix.size(), end - prefix.size());
        // Several deeper paths can share a child; try_emplace() keeps the first spelling met. The
        // offsets fit the spelled name because lower() preserves length.
        if (!child.empty()) children.try_emplace(child, it->second.name.substr(prefix.size(), child.size()));
    }
    std::vector<std::string> names;
    for (auto& [id, name] : children) names.push_back(std::move(name));
    return names;
}

void Registry::writeString(std::string_view key, std::string_view name, std::string_view text) {
    Value value;
    value.name = std::string(name);
    value.text = std::string(text);
    // Replaces the whole value, so a dword of that name becomes text and the name takes the new
    // spelling.
    keyFor(key).values[lower(name)] = std::move(value);
}

void Registry::writeDword(std::string_view key, std::string_view name, std::uint32_t dword) {
    Value value;
    value.name = std::string(name);
    value.isDword = true;
    value.dword = dword;
    keyFor(key).values[lower(name)] = std::move(value);
}

void Registry::deleteKey(std::string_view key) {
    const std::string prefix = lower(key);
    // Visits every key, as the ones to remove need not be adjacent: "a\b c" sorts between "a\b"
    // and "a\b\c". The test for a backslash spares "a\bc".
    for (auto it = keys_.begin(); it != keys_.end();) {
        const std::string& name = it->first;
        const bool below = name == prefix ||
                           (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
                            name[prefix.size()] == '\\');
        it = below ? keys_.erase(it) : std::next(it);
    }
}

// The key itself stays, even when this was its last value.
void Registry::deleteValue(std::string_view key, std::string_view name) {
    const auto k = keys_.find(lower(key));
    if (k != keys_.end()) k->second.values.erase(lower(name));
}

void Registry::save() const { saveAs(path_); }

void Registry::saveAs(const std::filesystem::path& path) const {
    if (path.empty()) throw platform::Error("The registry has no file to be saved to.");
    std::error_code error;
    // A failure here is not reported by itself, since opening the file below then fails and
    // throws.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    // Truncates the file at once, so its former content is gone before the new one is written.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw platform::Error("Cannot write the registry file " + path.string() + ".");
    out << "REGEDIT4\n";
    for (const auto& [id, key] : keys_) {
        out << "\n[" << key.name << "]\n";
        for (const auto& [valueId, value] : key.values) {
            out << (value.name.empty() ? std::string("@") : quote(value.name)) << '=';
            if (value.isDword) {
                char hex[16];
                // Eight hexadecimal digits with leading zeros, the form parse() reads back: 10 is
                // written as 0000000a.
                std::snprintf(hex, sizeof hex, "%08x", value.dword);
                out << "dword:" << hex << '\n';
            } else {
                out << quote(value.text) << '\n';
            }
        }
    }
    // Flushing brings out errors such as a full disk while they can still be thrown; the stream
    // also remembers a failure of any earlier write.
    if (!out.flush()) throw platform::Error("Cannot write the registry file " + path.string() + ".");
}

}  // namespace brindle::platform
