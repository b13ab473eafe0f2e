// The point shapefile codec: the bytes of a main file (.shp) and its index (.shx)
// for point shapes. Knows the 100-byte header, the point records, the file lengths
// and the size limit, and nothing of shape lists, attribute tables or messages to
// a person; the attribute table is the dBase codec's (DbfTable.h).
//
//   PointShapefileWriter shapes;
//   shapes.Create("out.shp", "out.shx", {.xMin = 8.5, .yMin = 50.1, .xMax = 13.4, .yMax = 54.3},
//                 BinaryFile::Mode::Replace);
//   shapes.AppendPoint(8.5, 50.1);   // buffered
//   shapes.Close();                  // writes the rest and both file lengths
//
// Points go through buffers and the file lengths are written at Close, so until
// then the files are not whole: publish them only once closed. After a failed write
// both files are cut back to the points they both hold whole, and their lengths
// never claim more.
#pragma once

#include "shapefile/BinaryFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>

namespace brindle::shapefile {

inline constexpr std::int32_t kShpFileCode = 9994;
inline constexpr std::int32_t kShpVersion = 1000;
inline constexpr std::int32_t kShpNullType = 0;
inline constexpr std::int32_t kShpPointType = 1;
inline constexpr std::size_t kShpHeaderSize = 100;            // the same in main file and index
inline constexpr std::size_t kShpFileLengthOffset = 24;
inline constexpr std::size_t kShpBoxOffset = 36;              // xMin, yMin, xMax, yMax
inline constexpr std::size_t kShpPointRecordSize = 28;        // 8 bytes record header, 20 content
inline constexpr std::int32_t kShpPointContentWords = 10;     // type and two coordinates
inline constexpr std::size_t kShxRecordSize = 8;              // offset and content length
inline constexpr std::int64_t kShpHeaderWords = kShpHeaderSize / 2;
// Lengths and offsets are signed 32-bit counts of 16-bit words: a main file stays under 4 GB.
inline constexpr std::int64_t kShpMaxWords = std::numeric_limits<std::int32_t>::max();

// What the header of both files says besides their length. The extent is written as
// given (an empty list has the inverted "empty" box); the shape type of a file whose
// points have no Z or M is kShpPointType, of a file without shapes usually kShpNullType.
struct ShapefileHeader {
    std::int32_t shapeType = kShpPointType;
    double xMin = 0.0, yMin = 0.0, xMax = 0.0, yMax = 0.0;
    double zMin = 0.0, zMax = 0.0;
    double mMin = 0.0, mMax = 0.0;
};

class PointShapefileWriter {
public:
    PointShapefileWriter() = default;
    // Open files are closed as by Close, without throwing: a failure then leaves them
    // cut back as after a failed write.
    ~PointShapefileWriter();
    PointShapefileWriter(PointShapefileWriter&&) noexcept = default;  // the moved-from one is closed
    PointShapefileWriter& operator=(PointShapefileWriter&&) = delete;  // Create opens another pair
    PointShapefileWriter(const PointShapefileWriter&) = delete;
    PointShapefileWriter& operator=(const PointShapefileWriter&) = delete;

    // Closes open files, creates both files and writes their headers with the length
    // of files without records. FileError with operation Create when a file cannot be
    // created, Write when a header cannot be written; no file is open afterwards.
    void Create(const std::filesystem::path& mainPath, const std::filesystem::path& indexPath,
                const ShapefileHeader& header, BinaryFile::Mode mode);
    // Appends point number RecordCount() + 1. ShapefileWriteError when no files are open
    // or the main file would pass its size limit, with nothing written. FileError
    // (Write) when a buffer cannot be written: the files are then cut back and
    // closed, RecordCount() being the points they hold.
    void AppendPoint(double x, double y);
    // Puts the bounding box into both headers, for a writer that learns it
    // only from the points it appended. FileError (Write) on failure.
    void WriteBox(double xMin, double yMin, double xMax, double yMax);
    // Writes the buffered points and both file lengths, and closes. FileError on
    // failure, the files then as after a failed append. Nothing to do when not open.
    void Close();

    bool IsOpen() const { return main_.IsOpen(); }
    std::int64_t RecordCount() const { return recordCount_; }

private:
    void WriteLengths(std::int64_t records);
    // After a failed write: cuts both files back to the points both hold whole, with
    // their lengths as far as the system allows, and closes them.
    void Abandon() noexcept;
    void CloseQuietly() noexcept;

    BinaryFile main_;
    BinaryFile index_;
    std::int64_t recordCount_ = 0;
};

}  // namespace brindle::shapefile
