#include "shapefile/ShapefileCodec.h"

#include "platform/I18n.h"
#include "shapefile/ByteOrder.h"
#include "shapefile/ShapefileErrors.h"

#include <string>
#include <string_view>
#include <utility>

namespace brindle::shapefile {
namespace {

std::string HeaderBytes(const ShapefileHeader& header) {
    std::string bytes(kShpHeaderSize, '\0');
    PutBe32(&bytes[0], kShpFileCode);
    PutBe32(&bytes[kShpFileLengthOffset], kShpHeaderWords);
    PutLe32(&bytes[28], kShpVersion);
    PutLe32(&bytes[32], static_cast<std::uint32_t>(header.shapeType));
    PutLeDouble(&bytes[36], header.xMin);
    PutLeDouble(&bytes[44], header.yMin);
    PutLeDouble(&bytes[52], header.xMax);
    PutLeDouble(&bytes[60], header.yMax);
    PutLeDouble(&bytes[68], header.zMin);
    PutLeDouble(&bytes[76], header.zMax);
    PutLeDouble(&bytes[84], header.mMin);
    PutLeDouble(&bytes[92], header.mMax);
    return bytes;
}

void PatchLength(BinaryFile& file, std::int64_t words) {
    char length[4];
    PutBe32(length, static_cast<std::uint32_t>(words));
    file.PatchHeader(kShpFileLengthOffset, std::string_view(length, 4));
}

std::int64_t IndexWords(std::int64_t records) {
    return kShpHeaderWords + static_cast<std::int64_t>(kShxRecordSize / 2) * records;
}

}  // namespace

void PointShapefileWriter::Create(const std::filesystem::path& mainPath, const std::filesystem::path& indexPath,
                                  const ShapefileHeader& header, BinaryFile::Mode mode) {
    Close();
    // Both files exist before either header is written, so a name that cannot be
    // created is told apart from a file that takes no bytes.
    BinaryFile mainFile(mainPath, mode);
    BinaryFile indexFile(indexPath, mode);
    const std::string bytes = HeaderBytes(header);
    mainFile.WriteAt(0, bytes);
    indexFile.WriteAt(0, bytes);
    mainFile.MapHeader(kShpHeaderSize);
    indexFile.MapHeader(kShpHeaderSize);
    main_ = std::move(mainFile);
    index_ = std::move(indexFile);
    recordCount_ = 0;
    mainWords_ = kShpHeaderWords;
}

void PointShapefileWriter::AppendPoint(double x, double y) {
    if (!IsOpen()) throw EGISReadWrite(platform::tr("The shapefile is not open."));
    const std::int64_t endWords = mainWords_ + static_cast<std::int64_t>(kShpPointRecordSize / 2);
    if (endWords > kShpMaxWords)
        throw EGISReadWrite(platform::tr("The shapefile would pass its size limit of 4 GB."));

    char mainRecord[kShpPointRecordSize];
    char indexRecord[kShxRecordSize];
    PutBe32(&indexRecord[0], static_cast<std::uint32_t>(mainWords_));
    PutBe32(&indexRecord[4], kShpPointContentWords);
    PutBe32(&mainRecord[0], static_cast<std::uint32_t>(recordCount_ + 1));
    PutBe32(&mainRecord[4], kShpPointContentWords);
    PutLe32(&mainRecord[8], kShpPointType);
    PutLeDouble(&mainRecord[12], x);
    PutLeDouble(&mainRecord[20], y);

    const std::uint64_t indexEnd = kShpHeaderSize + kShxRecordSize * static_cast<std::uint64_t>(recordCount_);
    const std::uint64_t mainEnd = static_cast<std::uint64_t>(mainWords_) * 2;
    try {
        index_.WriteAt(indexEnd, std::string_view(indexRecord, kShxRecordSize));
        main_.WriteAt(mainEnd, std::string_view(mainRecord, kShpPointRecordSize));
    } catch (const EFileError&) {
        // Back to the files as they were after the last complete point.
        index_.Truncate(indexEnd);
        main_.Truncate(mainEnd);
        throw;
    }
    ++recordCount_;
    mainWords_ = endWords;
    WriteLengths();
}

void PointShapefileWriter::TakeBackLastPoint() noexcept {
    if (!IsOpen() || recordCount_ == 0) return;
    --recordCount_;
    mainWords_ -= static_cast<std::int64_t>(kShpPointRecordSize / 2);
    index_.Truncate(static_cast<std::uint64_t>(IndexWords(recordCount_)) * 2);
    main_.Truncate(static_cast<std::uint64_t>(mainWords_) * 2);
    try {
        WriteLengths();
    } catch (const EFileError&) {
        // The lengths then claim one point more than the files hold; nothing better is left.
    }
}

void PointShapefileWriter::WriteLengths() {
    PatchLength(main_, mainWords_);
    PatchLength(index_, IndexWords(recordCount_));
}

void PointShapefileWriter::Close() {
    // Both are closed even when the first fails; the first failure is reported.
    BinaryFile mainFile = std::move(main_);
    BinaryFile indexFile = std::move(index_);
    mainFile.Close();
    indexFile.Close();
}

}  // namespace brindle::shapefile
