#include "shapefile/ShapefileCodec.h"

#include "platform/I18n.h"
#include "shapefile/ByteOrder.h"
#include "shapefile/ShapefileErrors.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

namespace brindle::shapefile {
namespace {

constexpr std::int64_t kPointWords = kShpPointRecordSize / 2;
// The most points a main file takes.
constexpr std::int64_t kMaxPoints = (kShpMaxWords - kShpHeaderWords) / kPointWords;

void PutBox(char* at, double xMin, double yMin, double xMax, double yMax) {
    PutLeDouble(&at[0], xMin);
    PutLeDouble(&at[8], yMin);
    PutLeDouble(&at[16], xMax);
    PutLeDouble(&at[24], yMax);
}

std::string HeaderBytes(const ShapefileHeader& header) {
    std::string bytes(kShpHeaderSize, '\0');
    PutBe32(&bytes[0], kShpFileCode);
    PutBe32(&bytes[kShpFileLengthOffset], kShpHeaderWords);
    PutLe32(&bytes[28], kShpVersion);
    PutLe32(&bytes[32], static_cast<std::uint32_t>(header.shapeType));
    PutBox(&bytes[kShpBoxOffset], header.xMin, header.yMin, header.xMax, header.yMax);
    PutLeDouble(&bytes[68], header.zMin);
    PutLeDouble(&bytes[76], header.zMax);
    PutLeDouble(&bytes[84], header.mMin);
    PutLeDouble(&bytes[92], header.mMax);
    return bytes;
}

void WriteLength(BinaryFile& file, std::int64_t words) {
    char length[4];
    PutBe32(length, static_cast<std::uint32_t>(words));
    file.WriteAt(kShpFileLengthOffset, std::string_view(length, 4));
}

// Whole records of size bytes after the header that reached the file.
std::int64_t WholeRecords(const BinaryFile& file, std::size_t size) {
    const std::uint64_t flushed = file.Flushed();
    return flushed > kShpHeaderSize ? static_cast<std::int64_t>((flushed - kShpHeaderSize) / size) : 0;
}

}  // namespace

PointShapefileWriter::~PointShapefileWriter() { CloseQuietly(); }

void PointShapefileWriter::Create(const std::filesystem::path& mainPath, const std::filesystem::path& indexPath,
                                  const ShapefileHeader& header, BinaryFile::Mode mode) {
    Close();
    // Both files exist before either header is written, so a name that cannot be
    // created is told apart from a file that takes no bytes.
    BinaryFile mainFile(mainPath, mode);
    BinaryFile indexFile(indexPath, mode);
    const std::string bytes = HeaderBytes(header);
    mainFile.Append(bytes);
    indexFile.Append(bytes);
    mainFile.Flush();
    indexFile.Flush();
    main_ = std::move(mainFile);
    index_ = std::move(indexFile);
    recordCount_ = 0;
}

void PointShapefileWriter::AppendPoint(double x, double y) {
    if (!IsOpen()) throw ShapefileWriteError(platform::tr("The shapefile is not open."));
    if (recordCount_ >= kMaxPoints)
        throw ShapefileWriteError(platform::tr("The shapefile would pass its size limit of 4 GB."));

    const std::int64_t offsetWords = kShpHeaderWords + kPointWords * recordCount_;
    char mainRecord[kShpPointRecordSize];
    char indexRecord[kShxRecordSize];
    PutBe32(&indexRecord[0], static_cast<std::uint32_t>(offsetWords));
    PutBe32(&indexRecord[4], kShpPointContentWords);
    PutBe32(&mainRecord[0], static_cast<std::uint32_t>(recordCount_ + 1));
    PutBe32(&mainRecord[4], kShpPointContentWords);
    PutLe32(&mainRecord[8], kShpPointType);
    PutLeDouble(&mainRecord[12], x);
    PutLeDouble(&mainRecord[20], y);
    try {
        index_.Append(std::string_view(indexRecord, kShxRecordSize));
        main_.Append(std::string_view(mainRecord, kShpPointRecordSize));
    } catch (const FileError&) {
        Abandon();
        throw;
    }
    ++recordCount_;
}

void PointShapefileWriter::WriteBox(double xMin, double yMin, double xMax, double yMax) {
    char box[32];
    PutBox(box, xMin, yMin, xMax, yMax);
    for (BinaryFile* file : {&main_, &index_}) file->WriteAt(kShpBoxOffset, std::string_view(box, sizeof box));
}

void PointShapefileWriter::WriteLengths(std::int64_t records) {
    WriteLength(main_, kShpHeaderWords + kPointWords * records);
    WriteLength(index_, kShpHeaderWords + static_cast<std::int64_t>(kShxRecordSize / 2) * records);
}

void PointShapefileWriter::Close() {
    if (!IsOpen()) return;
    try {
        main_.Flush();
        index_.Flush();
        WriteLengths(recordCount_);
    } catch (const FileError&) {
        Abandon();
        throw;
    }
    // Both are closed even when the first fails; the first failure is reported.
    BinaryFile mainFile = std::move(main_);
    BinaryFile indexFile = std::move(index_);
    mainFile.Close();
    indexFile.Close();
}

void PointShapefileWriter::CloseQuietly() noexcept {
    try {
        Close();
    } catch (const FileError&) {
        // Cut back already; there is nobody left to tell.
    }
}

void PointShapefileWriter::Abandon() noexcept {
    if (!IsOpen()) return;
    // The file that did not fail may hold its last points only in its buffer.
    for (BinaryFile* file : {&main_, &index_}) {
        try {
            file->Flush();
        } catch (const FileError&) {
            // Counted below by what reached it.
        }
    }
    const std::int64_t kept = std::min({recordCount_, WholeRecords(main_, kShpPointRecordSize),
                                        WholeRecords(index_, kShxRecordSize)});
    main_.DiscardBuffer();
    index_.DiscardBuffer();
    main_.Truncate(kShpHeaderSize + kShpPointRecordSize * static_cast<std::uint64_t>(kept));
    index_.Truncate(kShpHeaderSize + kShxRecordSize * static_cast<std::uint64_t>(kept));
    try {
        WriteLengths(kept);
    } catch (const FileError&) {
        // A length not rewritten stays that of a file without points.
    }
    main_ = BinaryFile();
    index_ = BinaryFile();
    recordCount_ = kept;
}

}  // namespace brindle::shapefile
