// The settings file: reading, writing and the conversions of its values.
#include "wizard/SettingsFile.h"

#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/I18n.h"
#include "platform/Regional.h"
#include "platform/TextCompare.h"

#include <fstream>
#include <sstream>

namespace brindle::wizard {

std::string GetSpecialFolder(SpecialFolder kind) {
    try {
        const std::filesystem::path folder =
            kind == SpecialFolder::LocalAppData ? platform::localAppDataFolder() : platform::documentsFolder();
        return folder.string();
    } catch (const std::exception&) {
        return {};
    }
}

std::filesystem::path DefaultSettingsFile() {
    return std::filesystem::path(GetSpecialFolder(SpecialFolder::LocalAppData)) / "Brindle" / "settings.ini";
}

SettingsFile SettingsFile::Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(platform::formatText(platform::tr(N_("Cannot read the settings file %s")), {file.string()}));
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) throw std::runtime_error(platform::formatText(platform::tr(N_("Cannot read the settings file %s")), {file.string()}));
    return Parse(platform::fromAnsi(content.str()));
}

SettingsFile SettingsFile::Parse(std::string_view text) {
    SettingsFile result;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            result.lines_.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) result.lines_.push_back(line);
    return result;
}

std::optional<std::string> SettingsFile::Value(std::string_view key) const {
    for (const std::string& line : lines_) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        if (platform::equalsIgnoringCase(std::string_view(line).substr(0, equals), key)) return line.substr(equals + 1);
    }
    return std::nullopt;
}

void WriteSettingsFile(const std::filesystem::path& file, const SettingsEntries& entries) {
    std::string text;
    for (const auto& [key, value] : entries) text += key + "=" + value + "\r\n";
    const std::string bytes = platform::toAnsi(text);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (out) out.close();
    if (!out) throw std::runtime_error(platform::formatText(platform::tr(N_("Cannot write the settings file %s")), {file.string()}));
}

int SettingToInt(const std::string& value) { return platform::parseInt(value); }

bool SettingToBool(const std::string& value) {
    if (platform::equalsIgnoringCase(value, "true")) return true;
    if (platform::equalsIgnoringCase(value, "false")) return false;
    std::int32_t whole = 0;
    if (platform::tryParseInt(value, whole)) return whole != 0;
    double number = 0;
    if (platform::tryParseFloat(value, number)) return number != 0;
    throw platform::ConversionError("'" + value + "' is not a valid boolean value");
}

}  // namespace brindle::wizard
