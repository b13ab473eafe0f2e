/*
 * Looks up message texts in the gettext catalogue and fills in their arguments. The format is
 * translated before formatText() sees it, so "%s" places are found in the translated text.
 */
#include "platform/I18n.h"

#include <libintl.h>
#include <locale.h>

namespace brindle::platform {

void bindTranslations(const std::filesystem::path& localeFolder) {
    // Messages follow LC_MESSAGES of the environment; numbers keep the "C" locale
    // because the program formats them itself with the regional settings.
    setlocale(LC_MESSAGES, "");
    bindtextdomain(kTextDomain, localeFolder.c_str());
    bind_textdomain_codeset(kTextDomain, "UTF-8");
}

std::string tr(const char* messageId) {
    // gettext answers an empty id with the header entry of the catalogue, which must not show up
    // as a message.
    if (messageId == nullptr || *messageId == '\0') return std::string();
    return dgettext(kTextDomain, messageId);
}

std::string tr(const std::string& messageId) { return tr(messageId.c_str()); }

// Surplus arguments are dropped, and a "%s" with no argument left vanishes. "%%" gives "%", while
// any other "%" is copied as it stands. Inserted arguments are not scanned again, so a "%s" inside
// a file name stays intact.
std::string formatText(const std::string& format, std::initializer_list<std::string> arguments) {
    std::string result;
    auto next = arguments.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 's') {
                if (next != arguments.end()) result += *next++;
                ++i;
                continue;
            }
            if (format[i + 1] == '%') {
                result += '%';
                ++i;
                continue;
            }
        }
        result += format[i];
    }
    return result;
}

}  // namespace brindle::platform
