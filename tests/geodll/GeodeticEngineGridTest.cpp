// Without the BeTA2007 grid. A test binary of its own: PROJ keeps grids it has
// opened for the whole process, so no other test may have touched DHDN before.
#include "geodll/GeodeticEngine.h"
#include "geodll/GeodeticError.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include "support/ScratchFolder.h"

#include <unistd.h>

namespace brindle::geodll {
namespace {

// PROJ would fall back to a Helmert transformation some metres off without a
// word; the library refuses instead.
TEST(GeodeticEngineWithoutGrid, WithoutTheBeta2007GridDhdnIsRefusedNotApproximated) {
    const brindle_test::ScratchFolder folder;
    const std::filesystem::path data = folder.path();
    std::filesystem::create_symlink(PROJ_DATABASE, data / "proj.db");
    ASSERT_EQ(setenv("PROJ_DATA", data.c_str(), 1), 0);
    {
        GeodeticEngine engine;
        double x = 0, y = 0;
        engine.transform(9, 52, 6, 0, 0, 6, 10, 0, x, y);  // no grid needed
        try {
            engine.transform(9, 52, 6, 0, 0, 6, 17, 0, x, y);
            ADD_FAILURE() << "transformed to DHDN without the grid: " << x << " " << y;
        } catch (const GeodeticError& e) {
            EXPECT_EQ(e.code(), GEODLL_ERROR_PROJ_DATA);
            EXPECT_STREQ(e.what(), "The transformation grid BETA2007.gsb is missing: install the package proj-data.");
            EXPECT_STREQ(e.text(GEODLL_LANGUAGE_GERMAN),
                         "Das Transformationsgitter BETA2007.gsb fehlt: Installieren Sie das Paket proj-data.");
        }
    }
    unsetenv("PROJ_DATA");
}

}  // namespace
}  // namespace brindle::geodll
