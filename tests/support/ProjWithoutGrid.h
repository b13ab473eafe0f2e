// A PROJ data folder that holds PROJ's database but not the BeTA2007 grid, for
// running the tool as on a machine where the grid is missing.
#pragma once

#include "support/ScratchFolder.h"

#include <filesystem>
#include <string>

namespace brindle_test {

class ProjWithoutGrid {
public:
    // PROJ_DATABASE: the proj.db of the installed PROJ (a compile definition).
    ProjWithoutGrid() { std::filesystem::create_symlink(PROJ_DATABASE, folder_ / "proj.db"); }

    // Shell assignments that point PROJ here, its user folder included, to put before a command.
    std::string environment() const {
        const std::string path = folder_.path().string();
        return "PROJ_DATA='" + path + "' PROJ_LIB='" + path + "' XDG_DATA_HOME='" + path + "/user' ";
    }

private:
    ScratchFolder folder_;
};

}  // namespace brindle_test
