// The point codec on its own: what the shapefile writer's tests cannot reach
// through a shape list.
#include "shapefile/ShapefileCodec.h"

#include "shapefile/ShapefileErrors.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace brindle::shapefile;
using namespace brindle::shapefile::test;

namespace {

class PointCodec : public ScratchFolder {};

// Every range a distinct power of two, so a field in the wrong place or byte order shows.
const ShapefileHeader kRanges{.shapeType = kShpPointType,
                              .xMin = 1.0, .yMin = 2.0, .xMax = 4.0, .yMax = 8.0,
                              .zMin = -1.0, .zMax = 0.5, .mMin = -2.0, .mMax = 16.0};

}  // namespace

TEST_F(PointCodec, AnEmptyPairIsTwoEqualHeadersWithEveryRangeInItsPlace) {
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
    EXPECT_EQ(readBytes(folder / "r.shp"), expected);
    EXPECT_EQ(readBytes(folder / "r.shx"), expected);

    const auto dump = RunCommand(std::string(BRINDLE_SHPDUMP) + " " + Quote(folder / "r.shp"));
    EXPECT_EQ(dump.status, 0) << dump.output;
    EXPECT_NE(dump.output.find("File Bounds: (1,2,-1,-2)\n         to  (4,8,0.5,16)"), std::string::npos)
        << dump.output;
}

TEST_F(PointCodec, APairWhoseIndexCannotBeCreatedStaysClosedAndTakesNoPoint) {
    fs::create_directory(folder / "r.shx");
    PointShapefileWriter shapes;
    try {
        shapes.Create(folder / "r.shp", folder / "r.shx", kRanges, BinaryFile::Mode::Replace);
        ADD_FAILURE() << "created an index over a folder";
    } catch (const FileError& e) {
        EXPECT_EQ(e.operation(), FileError::Operation::Create);
        EXPECT_EQ(e.path(), folder / "r.shx");
    }
    EXPECT_FALSE(shapes.IsOpen());
    try {
        shapes.AppendPoint(1.0, 2.0);
        ADD_FAILURE() << "appended a point without files";
    } catch (const ShapefileWriteError& e) {
        EXPECT_STREQ(e.what(), "The shapefile is not open.");
    }
    EXPECT_EQ(readBytes(folder / "r.shp"), "");
}

// The main file's buffer fills while it cannot grow: the append that finds it full
// fails with the file's name and the system's reason, and both files keep the points
// both hold whole, with lengths that say so.
TEST_F(PointCodec, AnAppendThatCannotWriteAFullBufferFailsAndBothFilesKeepWholePoints) {
    const std::int64_t fits = 5000;  // fewer than one buffer holds
    PointShapefileWriter shapes;
    std::int64_t appended = 0;
    {
        const FileSizeLimit limit(100 + 28 * fits + 13);
        shapes.Create(folder / "r.shp", folder / "r.shx", kRanges, BinaryFile::Mode::Replace);
        try {
            for (; appended < static_cast<std::int64_t>(BinaryFile::kBufferSize); ++appended)
                shapes.AppendPoint(static_cast<double>(appended), 2.0);
            ADD_FAILURE() << "appended past the size limit";
        } catch (const FileError& e) {
            EXPECT_EQ(e.errorNumber(), EFBIG);
            EXPECT_EQ(std::string(e.what()),
                      "Cannot write file \"" + (folder / "r.shp").string() + "\": " + "the file has reached the largest size allowed for it");
        }
    }
    EXPECT_GT(appended, fits);
    EXPECT_FALSE(shapes.IsOpen());
    EXPECT_EQ(shapes.RecordCount(), fits);

    const std::string shp = readBytes(folder / "r.shp"), shx = readBytes(folder / "r.shx");
    ASSERT_EQ(shp.size(), 100u + 28 * fits);
    EXPECT_EQ(Be32(shp, 24) * 2u, shp.size());
    ASSERT_EQ(shx.size(), 100u + 8 * fits);
    EXPECT_EQ(Be32(shx, 24) * 2u, shx.size());
    EXPECT_EQ(Be32(shp, shp.size() - 28), fits);  // the last record's number
    EXPECT_EQ(LeDouble(shp, shp.size() - 16), static_cast<double>(fits - 1));
    EXPECT_EQ(Be32(shx, shx.size() - 8), 50 + 14 * (fits - 1));
    const auto dump = RunCommand(std::string(BRINDLE_SHPDUMP) + " -validate " + Quote(folder / "r.shp"));
    EXPECT_EQ(dump.status, 0) << dump.output;
    EXPECT_NE(dump.output.find("# of Shapes: 5000"), std::string::npos) << dump.output.substr(0, 300);
}

// Lengths and offsets are signed 32-bit counts of 16-bit words: the point that would
// take the main file past 2^31 - 1 words is refused, and the pair still closes.
TEST(PointCodecLimit, ThePointThatWouldPass4GbIsRefusedAndThePairStillCloses) {
    PointShapefileWriter shapes;
    shapes.Create("/dev/null", "/dev/null", kRanges, BinaryFile::Mode::Replace);
    const std::int64_t most = (2147483647 - 50) / 14;  // 50 words of header, 14 a point
    for (std::int64_t i = 0; i < most; ++i) shapes.AppendPoint(1.0, 2.0);
    EXPECT_EQ(shapes.RecordCount(), most);
    try {
        shapes.AppendPoint(1.0, 2.0);
        ADD_FAILURE() << "appended point " << most + 1;
    } catch (const ShapefileWriteError& e) {
        EXPECT_STREQ(e.what(), "The shapefile would pass its size limit of 4 GB.");
    }
    EXPECT_EQ(shapes.RecordCount(), most);
    EXPECT_TRUE(shapes.IsOpen());
    EXPECT_NO_THROW(shapes.Close());
}
