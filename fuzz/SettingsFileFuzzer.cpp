// Fuzzes the settings file reader with any bytes as a file: every key finds its
// line, the values written back and read again are the same values, and a value
// that converts to a number converts back to that number.
#include "FuzzSupport.h"

#include "platform/CodePage.h"
#include "platform/Regional.h"
#include "wizard/SettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using brindle::fuzz::check;
namespace platform = brindle::platform;
namespace wizard = brindle::wizard;

// The key=value lines of a text, its lines ended by CR LF, LF or CR as the
// reader ends them; a line without "=" is no entry.
wizard::SettingsEntries entriesOf(std::string_view text) {
    wizard::SettingsEntries entries;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (const std::size_t equals = line.find('='); equals != std::string_view::npos)
            entries.emplace_back(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return entries;
}

bool survivesAnsi(const std::string& text) { return platform::fromAnsi(platform::toAnsi(text)) == text; }

// A whole number reads the same through the settings conversion and the
// platform's, and its decimal text reads back as itself; a boolean of a whole
// number is whether it is not zero.
void checkConversions(const std::string& value) {
    std::int32_t whole = 0;
    const bool isWhole = platform::tryParseInt(value, whole);
    try {
        const int number = wizard::SettingToInt(value);
        check(isWhole && number == whole, "SettingToInt agrees with tryParseInt", value);
        check(wizard::SettingToInt(std::to_string(number)) == number, "a whole number's text reads back as itself",
              value);
    } catch (const platform::ConversionError&) {
        check(!isWhole, "SettingToInt refuses only what tryParseInt refuses", value);
    }
    try {
        const bool flag = wizard::SettingToBool(value);
        if (isWhole) check(flag == (whole != 0), "a whole number is true when it is not zero", value);
    } catch (const platform::ConversionError&) {
        check(!isWhole, "SettingToBool takes every whole number", value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const brindle::fuzz::ScratchFile file("settings");
    static const brindle::fuzz::ScratchFile copy("settings-copy");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    file.write(bytes);
    const wizard::SettingsFile read = wizard::SettingsFile::Read(file.path());
    const std::string text = platform::fromAnsi(bytes);
    const wizard::SettingsFile parsed = wizard::SettingsFile::Parse(text);

    const wizard::SettingsEntries entries = entriesOf(text);
    bool writable = true;
    for (const auto& [key, value] : entries) {
        const auto found = read.Value(key);
        check(found.has_value(), "every key of the file finds a line", key);
        check(found == parsed.Value(key), "reading the file is parsing its text", key);
        checkConversions(value);
        writable = writable && survivesAnsi(key) && survivesAnsi(value);
    }
    // What the code page cannot hold comes back as "?", by design.
    if (!writable) return 0;
    wizard::WriteSettingsFile(copy.path(), entries);
    const wizard::SettingsFile reread = wizard::SettingsFile::Read(copy.path());
    for (const auto& [key, value] : entries)
        check(reread.Value(key) == read.Value(key), "a value written back and read again is the same", key);
    return 0;
}
