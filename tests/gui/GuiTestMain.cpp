// The GUI tests' main: Qt's offscreen platform, so no display is needed; a
// home of the process's own, so no user's registry or settings take part;
// English messages from the build's catalogues; numbers in the "C" locale as
// brindle-wizard keeps them.
#include "platform/I18n.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const brindle_test::ScratchFolder home;
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("BRINDLE_REGISTRY", (home / "registry.reg").c_str(), 1);
    std::filesystem::create_directory(home / "runtime");
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::unsetenv("LANGUAGE");

    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    brindle::platform::bindTranslations(std::filesystem::path(BRINDLE_ADDIN_DIR) / "locale");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
