// Special folders of the user.
#pragma once

#include <filesystem>

namespace brindle::platform {

std::filesystem::path homeFolder();
// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path localAppDataFolder();
// XDG_DOCUMENTS_DIR of the user's user-dirs.dirs, else ~/Documents when it exists,
// else the home folder.
std::filesystem::path documentsFolder();
// The folder as text ending in "/".
std::string withTrailingSeparator(const std::filesystem::path& folder);

}  // namespace brindle::platform
