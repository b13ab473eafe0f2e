// The point codec on its own: what the shapefile writer's tests cannot reach
// through a shape list.
#include "shapefile/ShapefileCodec.h"

#include "shapefile/ShapefileErrors.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace brindle::shapefile;
using namespace brindle::shapefile::test;

namespace {

class PointCodec : public ScratchFolder {};

// Every range a distinct power of two, so a field in the wrong place or byte order shows.
const ShapefileHeader kRanges{.shapeType = kShpPointType,
                              .xMin = 1.0, .yMin = 2.0, .xMax = 4.0, .yMax = 8.0,
                              .zMin = -1.0, .zMax = 0.5, .mMin = -2.0, .mMax = 16.0};

}  // namespace

TEST_F(PointCodec, an_empty_pair_is_two_equal_headers_with_every_range_in_its_place) {
    PointShapefileWriter shapes;
    shapes.Create(folder / "r.shp", folder / "r.shx", kRanges, BinaryFile::Mode::CreateNew);
    shapes.Close();

    const std::string expected = std::string("\x00\x00\x27\x0A", 4) + std::string(20, '\0') +  // file code
                                 std::string("\x00\x00\x00\x32", 4) +                         // 50 words
                                 std::string("\xE8\x03\x00\x00" "\x01\x00\x00\x00", 8) +      // version, type
                                 std::string("\0\0\0\0\0\0\xF0\x3F" "\0\0\0\0\0\0\x00\x40"
                                             "\0\0\0\0\0\0\x10\x40" "\0\0\0\0\0\0\x20\x40"
                                             "\0\0\0\0\0\0\xF0\xBF" "\0\0\0\0\0\0\xE0\x3F"
                                             "\0\0\0\0\0\0\x00\xC0" "\0\0\0\0\0\0\x30\x40", 64);
    EXPECT_EQ(ReadBytes(folder / "r.shp"), expected);
    EXPECT_EQ(ReadBytes(folder / "r.shx"), expected);

    const auto dump = RunCommand(std::string(BRINDLE_SHPDUMP) + " " + Quote(folder / "r.shp"));
    EXPECT_EQ(dump.status, 0) << dump.output;
    EXPECT_NE(dump.output.find("File Bounds: (1,2,-1,-2)\n         to  (4,8,0.5,16)"), std::string::npos)
        << dump.output;
}

TEST_F(PointCodec, a_pair_whose_index_cannot_be_created_stays_closed_and_takes_no_point) {
    fs::create_directory(folder / "r.shx");
    PointShapefileWriter shapes;
    try {
        shapes.Create(folder / "r.shp", folder / "r.shx", kRanges, BinaryFile::Mode::Replace);
        ADD_FAILURE() << "created an index over a folder";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.operation(), EFileError::Operation::Create);
        EXPECT_EQ(e.path(), folder / "r.shx");
    }
    EXPECT_FALSE(shapes.IsOpen());
    try {
        shapes.AppendPoint(1.0, 2.0);
        ADD_FAILURE() << "appended a point without files";
    } catch (const EGISReadWrite& e) {
        EXPECT_STREQ(e.what(), "The shapefile is not open.");
    }
    EXPECT_EQ(ReadBytes(folder / "r.shp"), "");
}
