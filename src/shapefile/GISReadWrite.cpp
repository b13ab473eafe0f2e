#include "shapefile/GISReadWrite.h"

#include "platform/I18n.h"
#include "platform/UiServices.h"
#include "shapefile/BinaryFile.h"
#include "shapefile/DateNumbers.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <limits>
#include <system_error>

namespace brindle::shapefile {
namespace {

namespace fs = std::filesystem;

// ESRI shapefile layout for points.
constexpr std::int32_t kShpFileCode = 9994;
constexpr std::int32_t kShpVersion = 1000;
constexpr std::int32_t kShpPointType = 1;
constexpr std::size_t kShpHeaderSize = 100;
constexpr std::size_t kShpFileLengthOffset = 24;
constexpr std::size_t kShpPointRecordSize = 28;  // 8 bytes record header, 20 content
constexpr std::int32_t kShpPointContentWords = 10;
constexpr std::size_t kShxRecordSize = 8;
constexpr std::int64_t kShpHeaderWords = kShpHeaderSize / 2;
// Lengths and offsets are signed 32-bit counts of 16-bit words.
constexpr std::int64_t kShpMaxWords = std::numeric_limits<std::int32_t>::max();

// How often a temporary table name is made before giving up.
constexpr unsigned kTemporaryNameTries = 5001;

void PutBe32(char* at, std::int64_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

void PutLe32(char* at, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutLeDouble(char* at, double value) {
    const auto v = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The 100 bytes that begin both the main file and the index, with the length of an empty file.
std::string ShapefileHeader(TSVOShapeList& list, std::int32_t shapeType) {
    std::string header(kShpHeaderSize, '\0');
    PutBe32(&header[0], kShpFileCode);
    PutBe32(&header[kShpFileLengthOffset], kShpHeaderWords);
    PutLe32(&header[28], kShpVersion);
    PutLe32(&header[32], shapeType);
    const TSVOExtent extent = list.GetExtent();
    PutLeDouble(&header[36], extent.XMin);
    PutLeDouble(&header[44], extent.YMin);
    PutLeDouble(&header[52], extent.XMax);
    PutLeDouble(&header[60], extent.YMax);
    PutLeDouble(&header[68], list.ZRange.Min);
    PutLeDouble(&header[76], list.ZRange.Max);
    PutLeDouble(&header[84], list.MRange.Min);
    PutLeDouble(&header[92], list.MRange.Max);
    return header;
}

void RewriteFileLength(BinaryFile& file, std::int64_t words) {
    char length[4];
    PutBe32(length, words);
    file.PatchHeader(kShpFileLengthOffset, std::string_view(length, 4));
}

// Appends every shape of the list to the three files; each file is complete after each shape.
void WriteRecords(TSVOShapeList& list, BinaryFile& mainFile, BinaryFile& indexFile, TSVODbf& dbf) {
    char mainRecord[kShpPointRecordSize];
    char indexRecord[kShxRecordSize];
    std::int64_t number = 0;
    std::int64_t offsetWords = kShpHeaderWords;
    for (int i = 0; i < list.Count(); ++i) {
        const TSVOShapeObject& shape = list.Shapes(i);
        if (shape.ShapeType() == ShapeTypes::stNull) continue;
        if (shape.ShapeType() != ShapeTypes::stPoints)
            throw EGISReadWrite(platform::tr("Only point shapes can be written to a shapefile."));
        const auto& point = static_cast<const TSVOPointShape&>(shape);
        const std::int64_t endWords = offsetWords + static_cast<std::int64_t>(kShpPointRecordSize / 2);
        if (endWords > kShpMaxWords)
            throw EGISReadWrite(platform::tr("The shapefile would pass its size limit of 4 GB."));
        ++number;

        PutBe32(&indexRecord[0], offsetWords);
        PutBe32(&indexRecord[4], kShpPointContentWords);
        PutBe32(&mainRecord[0], number);
        PutBe32(&mainRecord[4], kShpPointContentWords);
        PutLe32(&mainRecord[8], kShpPointType);
        PutLeDouble(&mainRecord[12], point.X());
        PutLeDouble(&mainRecord[20], point.Y());

        const std::uint64_t indexEnd = kShpHeaderSize + kShxRecordSize * static_cast<std::uint64_t>(number - 1);
        const std::uint64_t mainEnd = static_cast<std::uint64_t>(offsetWords) * 2;
        try {
            indexFile.WriteAt(indexEnd, std::string_view(indexRecord, kShxRecordSize));
            mainFile.WriteAt(mainEnd, std::string_view(mainRecord, kShpPointRecordSize));
            dbf.AppendRecord(shape.Record());
        } catch (const EFileError&) {
            // Back to the files as they were after the last complete shape.
            indexFile.Truncate(indexEnd);
            mainFile.Truncate(mainEnd);
            throw;
        }
        RewriteFileLength(mainFile, endWords);
        RewriteFileLength(indexFile, kShpHeaderWords + static_cast<std::int64_t>(kShxRecordSize / 2) * number);
        offsetWords = endWords;
    }
}

// True also for a dangling link or a file we may not look at: such a name is not free.
bool NameTaken(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    return ec ? ec != std::errc::no_such_file_or_directory : fs::exists(status);
}

// The whole part of the local date (days since 30 December 1899) times the time of day
// (fraction of a day).
std::uint32_t TemporaryNameSeed(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const double days = DateNumber({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
    const auto subSecond = std::chrono::duration<double>(now - std::chrono::system_clock::from_time_t(seconds));
    const double dayFraction =
        (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + subSecond.count()) / 86400.0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(days * dayFraction));
}

// Deletes the temporary table unless it has been renamed into place.
class TemporaryTable {
public:
    TemporaryTable() = default;
    TemporaryTable(const TemporaryTable&) = delete;
    TemporaryTable& operator=(const TemporaryTable&) = delete;
    ~TemporaryTable() {
        std::error_code ec;
        if (!path_.empty()) fs::remove(path_, ec);
    }
    void Set(fs::path path) { path_ = std::move(path); }
    const fs::path& Path() const { return path_; }
    void Release() { path_.clear(); }

private:
    fs::path path_;
};

}  // namespace

TSVOGISReadWrite::TSVOGISReadWrite(platform::UiServices& ui) : ui_(ui), dbf_(ui) {}

TSVOGISReadWrite::~TSVOGISReadWrite() = default;

void TSVOGISReadWrite::SetShowErrorsToUser(bool show) {
    raiseErrors_ = false;
    showErrorsToUser_ = show;
}

void TSVOGISReadWrite::SetRaiseErrors(bool raise) {
    showErrorsToUser_ = false;
    raiseErrors_ = raise;
}

void TSVOGISReadWrite::SetActive(bool active) {
    if (!active) {
        active_ = false;
        return;
    }
    if (IOType != ioWrite) throw EGISReadWrite(platform::tr("Reading GIS files is not supported."));
    Write();
}

TSVOWriteStatus TSVOGISReadWrite::ExportToFile() {
    IOType = ioWrite;
    SetActive(true);
    return status_;
}

void TSVOGISReadWrite::ReportError(const std::string& message, std::exception_ptr error) {
    if (OnError) {
        bool handled = false;
        OnError(*this, message, error, handled);
        if (handled) return;
    }
    errors_.push_back(message);
    if (showErrorsToUser_) {
        ui_.messageBox(message, {}, platform::MessageIcon::Error, platform::MessageButtons::Ok);
    } else if (raiseErrors_) {
        if (error) std::rethrow_exception(error);
        throw EGISReadWrite(message);
    }
}

void TSVOGISReadWrite::ShowFileError(const std::string& message) {
    errors_.push_back(message);
    ui_.messageBox(message, platform::tr("File Error"), platform::MessageIcon::Error,
                   platform::MessageButtons::Ok);
}

void TSVOGISReadWrite::Write() {
    errors_.clear();
    status_ = TSVOWriteStatus::Failed;  // until the write has gone through
    if (!shapeList_) {
        ReportError(platform::tr("No shape list defined."));
        return;
    }
    active_ = true;
    if (ExportFileName.empty()) {
        ReportError(platform::tr("No export file name given."));
        return;
    }
    if (FileType == sftArcView || FileType == sftShapeFile)
        WriteShapefile();
    else
        ReportError(platform::tr("This file type cannot be written."));
}

fs::path TSVOGISReadWrite::TemporaryTableName(const fs::path& folder) const {
    const std::uint32_t seed = TemporaryNameSeed(Clock ? Clock() : std::chrono::system_clock::now());
    for (unsigned attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        char name[16];
        std::snprintf(name, sizeof name, "a%08X.dbf", static_cast<unsigned>(seed + attempt));
        fs::path candidate = folder / name;
        if (!NameTaken(candidate)) return candidate;
    }
    return {};
}

void TSVOGISReadWrite::WriteShapefile() {
    TSVOShapeList& list = *shapeList_;
    const fs::path exportName(ExportFileName);
    const fs::path mainName =
        exportName.extension() == ".shp" ? exportName : fs::path(exportName).replace_extension(".shp");
    const fs::path indexName = fs::path(exportName).replace_extension(".shx");
    const fs::path tableName = fs::path(exportName).replace_extension(".dbf");

    const bool replaceTable = NameTaken(tableName);
    if (replaceTable) {
        const std::string question = platform::formatText(
            platform::tr("Database name %s allready exists.  Do you want to replace it with this new shape file database?"),
            {tableName.filename().string()});
        if (ui_.messageBox(question, platform::tr("Warning"), platform::MessageIcon::Warning,
                           platform::MessageButtons::OkCancel) != platform::MessageAnswer::Ok) {
            status_ = TSVOWriteStatus::Cancelled;
            return;
        }
    }

    // The new table goes under a temporary name while an old one is in the way, so
    // the old one is only replaced by a complete table.
    TemporaryTable temporary;
    bool tableCreated = false;
    dbf_.SetFields(list.Fields());
    try {
        if (!replaceTable) {
            tableCreated = dbf_.CreateTable(tableName);
        } else {
            for (unsigned attempt = 0; attempt < kTemporaryNameTries && !tableCreated; ++attempt) {
                const fs::path name = TemporaryTableName(tableName.parent_path());
                try {
                    tableCreated = dbf_.CreateTable(name);
                    if (tableCreated) temporary.Set(name);
                } catch (const EFileError& e) {
                    if (e.errorNumber() != EEXIST) throw;  // taken since we looked: try another
                }
                if (name.empty()) break;
            }
        }
    } catch (const EFileError& e) {
        ShowFileError(e.what());
        return;
    }

    BinaryFile mainFile;
    BinaryFile indexFile;
    try {
        mainFile = BinaryFile(mainName, BinaryFile::Mode::Replace);
        indexFile = BinaryFile(indexName, BinaryFile::Mode::Replace);
    } catch (const EFileError& e) {
        dbf_.SetFields(list.Fields());  // closes the table
        ShowFileError(e.what() + platform::tr(".  The file may be in use by another program."));
        return;
    }

    // Whatever leaves this block, the table is closed before the temporary one is removed.
    struct TableCloser {
        TSVODbf& dbf;
        TSVODataFields& fields;
        ~TableCloser() { dbf.SetFields(fields); }
    } tableCloser{dbf_, list.Fields()};

    bool complete = tableCreated;
    bool headerWritten = true;
    try {
        const std::int32_t shapeType =
            (list.FileType == sftDatabase || list.FileType == sftText) ? kShpPointType : list.ShapeType();
        const std::string header = ShapefileHeader(list, shapeType);
        mainFile.WriteAt(0, header);
        indexFile.WriteAt(0, header);
        mainFile.MapHeader(kShpHeaderSize);
        indexFile.MapHeader(kShpHeaderSize);
    } catch (const EFileError&) {
        headerWritten = false;
        complete = false;
        ReportError(platform::tr("An error occured with the file header."), std::current_exception());
    }

    try {
        if (headerWritten) WriteRecords(list, mainFile, indexFile, dbf_);
        dbf_.Close();
    } catch (const EFileError& e) {
        ShowFileError(e.what());
        return;
    }

    if (complete && replaceTable) {
        // One step that replaces the old table: it is never gone before the new one is there.
        std::error_code ec;
        fs::rename(temporary.Path(), tableName, ec);
        if (ec) {
            const std::string message = platform::tr(
                "Can not save dBASE file.  File may be in use or write protected. Resave the file with another name");
            ui_.messageBox(message, platform::tr("Confirm"), platform::MessageIcon::Question,
                           platform::MessageButtons::OkCancel);
            errors_.push_back(message + " (" + ec.message() + ")");
            complete = false;
        } else {
            temporary.Release();
        }
    }

    try {
        mainFile.Close();
        indexFile.Close();
    } catch (const EFileError& e) {
        ShowFileError(e.what());
        return;
    }
    if (complete) status_ = TSVOWriteStatus::Written;
}

}  // namespace brindle::shapefile
