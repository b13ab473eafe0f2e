// Message translation through GNU gettext on the text domain "brindle".
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>

namespace brindle::platform {

inline constexpr const char* kTextDomain = "brindle";

// Binds the domain to localeFolder (language/LC_MESSAGES/brindle.mo) with UTF-8
// output; later calls rebind. Before any call, texts stay untranslated.
void bindTranslations(const std::filesystem::path& localeFolder);

// The translation of a message id; the id itself when there is none.
std::string tr(const char* messageId);
std::string tr(const std::string& messageId);

// Fills the first "%s" of a translated format with each argument in turn, as the
// Windows Format does for texts.
std::string formatText(const std::string& format, std::initializer_list<std::string> arguments);

}  // namespace brindle::platform

// Marks a message id for extraction without translating it where it stands.
#define N_(text) text
