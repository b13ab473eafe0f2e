#include "shapefile/GISReadWrite.h"

#include "platform/I18n.h"
#include "platform/Feedback.h"
#include "shapefile/DateNumbers.h"
#include "shapefile/ShapefileCodec.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>

namespace brindle::shapefile {
namespace {

namespace fs = std::filesystem;

// How often a temporary table name is made before giving up.
constexpr unsigned kTemporaryNameTries = 5001;

struct ShapefileNames {
    fs::path main;
    fs::path index;
    fs::path table;
};

// The main file keeps the export name when it ends in ".shp"; otherwise every name
// takes the export name with its extension replaced.
ShapefileNames NamesOf(const fs::path& exportName) {
    return {exportName.extension() == ".shp" ? exportName : fs::path(exportName).replace_extension(".shp"),
            fs::path(exportName).replace_extension(".shx"), fs::path(exportName).replace_extension(".dbf")};
}

ShapefileHeader HeaderOf(TSVOShapeList& list) {
    ShapefileHeader header;
    // Lists read from a table or a text file are points whatever type they claim.
    header.shapeType = (list.FileType == sftDatabase || list.FileType == sftText)
                           ? kShpPointType
                           : static_cast<std::int32_t>(list.ShapeType());
    const TSVOExtent extent = list.GetExtent();
    header.xMin = extent.XMin;
    header.yMin = extent.YMin;
    header.xMax = extent.XMax;
    header.yMax = extent.YMax;
    header.zMin = list.ZRange.Min;
    header.zMax = list.ZRange.Max;
    header.mMin = list.MRange.Min;
    header.mMax = list.MRange.Max;
    return header;
}

// Appends every shape of next to the shapefile and the table, uniting their
// boxes into box. After a failed write each file holds whole records only,
// though not always as many as the others.
void WriteShapes(const TSVOGISReadWrite::ShapeSource& next, PointShapefileWriter& shapes, TSVODbf& dbf,
                 TSVOExtent& box) {
    for (const TSVOShapeObject* shape = next(); shape != nullptr; shape = next()) {
        if (shape->ShapeType() == ShapeTypes::stNull) continue;
        if (shape->ShapeType() != ShapeTypes::stPoints)
            throw ShapefileWriteError(platform::tr("Only point shapes can be written to a shapefile."));
        const auto& point = static_cast<const TSVOPointShape&>(*shape);
        shapes.AppendPoint(point.X(), point.Y());
        dbf.AppendRecord(shape->Record());
        box = box.United(point.Box());
    }
}

// The shapes of a list, in order.
TSVOGISReadWrite::ShapeSource ShapesOf(const TSVOShapeList& list) {
    return [&list, i = 0]() mutable -> const TSVOShapeObject* { return i < list.Count() ? &list.Shapes(i++) : nullptr; };
}

// Closes the table whatever leaves the write, before the temporary one is removed.
struct TableCloser {
    TSVODbf& dbf;
    TSVODataFields& fields;
    ~TableCloser() { dbf.SetFields(fields); }
};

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

}  // namespace

// Deletes the temporary table unless it has been renamed into place.
class TSVOGISReadWrite::TemporaryTable {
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

TSVOGISReadWrite::TSVOGISReadWrite(platform::Feedback& feedback) : feedback_(feedback), dbf_(feedback) {}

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
    if (IOType != ioWrite) throw ShapefileWriteError(platform::tr("Reading GIS files is not supported."));
    Write();
}

WriteStatus TSVOGISReadWrite::ExportToFile() {
    IOType = ioWrite;
    SetActive(true);
    return status_;
}

WriteStatus TSVOGISReadWrite::ExportToFile(const ShapeSource& source) {
    source_ = &source;
    try {
        ExportToFile();
    } catch (...) {
        source_ = nullptr;
        throw;
    }
    source_ = nullptr;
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
        feedback_.tellError(message);
    } else if (raiseErrors_) {
        if (error) std::rethrow_exception(error);
        throw ShapefileWriteError(message);
    } else {
        unshownErrors_.push_back(message);
    }
}

void TSVOGISReadWrite::ShowFileError(const std::string& message) {
    errors_.push_back(message);
    feedback_.tellError(message, platform::tr("File Error"));
}

void TSVOGISReadWrite::Write() {
    errors_.clear();
    unshownErrors_.clear();
    status_ = WriteStatus::Failed;  // until the write has gone through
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
    const ShapefileNames names = NamesOf(fs::path(ExportFileName));
    const bool replaceTable = NameTaken(names.table);
    if (replaceTable && !ConfirmTableReplacement(names.table)) {
        status_ = WriteStatus::Cancelled;
        return;
    }

    // The new table goes under a temporary name while an old one is in the way, so
    // the old one is only replaced by a complete table.
    TemporaryTable temporary;
    dbf_.SetFields(list.Fields());
    if (!CreateTable(names.table, replaceTable, temporary)) return;
    bool complete = dbf_.IsOpen();

    PointShapefileWriter shapes;
    std::exception_ptr headerError;
    if (!CreateShapefile(shapes, names.main, names.index, headerError)) return;
    const TableCloser tableCloser{dbf_, list.Fields()};
    if (headerError) {
        complete = false;
        ReportError(platform::tr("An error occured with the file header."), headerError);
    }
    try {
        if (!WriteContents(shapes, headerError == nullptr)) return;
    } catch (...) {
        // A write that ends in an error of another kind than the files' leaves no files behind.
        std::error_code ignored;
        for (const fs::path& file : {names.main, names.index}) fs::remove(file, ignored);
        if (!replaceTable) fs::remove(names.table, ignored);
        throw;
    }
    if (complete && replaceTable) complete = PutTableInPlace(temporary, names.table);
    if (!CloseShapefile(shapes)) return;
    if (complete) status_ = WriteStatus::Written;
}

bool TSVOGISReadWrite::ConfirmTableReplacement(const fs::path& table) {
    const std::string question = platform::formatText(
        platform::tr("Database name %s allready exists.  Do you want to replace it with this new shape file database?"),
        {table.filename().string()});
    return feedback_.ask({question, platform::tr("Warning"), platform::MessageIcon::Warning,
                          platform::QuestionKind::Overwrite});
}

bool TSVOGISReadWrite::CreateTable(const fs::path& table, bool beside, TemporaryTable& temporary) {
    try {
        if (!beside) {
            dbf_.CreateTable(table);  // a name made from an export name is never empty
            return true;
        }
        for (unsigned attempt = 0; attempt < kTemporaryNameTries && !dbf_.IsOpen(); ++attempt) {
            const fs::path name = TemporaryTableName(table.parent_path());
            try {
                if (dbf_.CreateTable(name)) temporary.Set(name);
            } catch (const FileError& e) {
                if (e.errorNumber() != EEXIST) throw;  // taken since we looked: try another
            }
            if (name.empty()) break;
        }
    } catch (const FileError& e) {
        ShowFileError(e.what());
        return false;
    }
    return true;
}

bool TSVOGISReadWrite::CreateShapefile(PointShapefileWriter& shapes, const fs::path& mainName,
                                       const fs::path& indexName, std::exception_ptr& headerError) {
    try {
        shapes.Create(mainName, indexName, HeaderOf(*shapeList_), BinaryFile::Mode::Replace);
    } catch (const FileError& e) {
        if (e.operation() != FileError::Operation::Create) {
            headerError = std::current_exception();
            return true;
        }
        dbf_.SetFields(shapeList_->Fields());  // closes the table
        ShowFileError(e.what() + platform::tr(".  The file may be in use by another program."));
        return false;
    }
    return true;
}

bool TSVOGISReadWrite::WriteContents(PointShapefileWriter& shapes, bool headerWritten) {
    try {
        if (headerWritten) {
            TSVOExtent box;
            WriteShapes(source_ != nullptr ? *source_ : ShapesOf(*shapeList_), shapes, dbf_, box);
            // The headers were written before the shapes were known.
            if (source_ != nullptr) shapes.WriteBox(box.XMin, box.YMin, box.XMax, box.YMax);
        }
        dbf_.Close();
    } catch (const FileError& e) {
        ShowFileError(e.what());
        return false;
    }
    return true;
}

bool TSVOGISReadWrite::PutTableInPlace(TemporaryTable& temporary, const fs::path& table) {
    // One step that replaces the old table: it is never gone before the new one is there.
    std::error_code ec;
    fs::rename(temporary.Path(), table, ec);
    if (!ec) {
        temporary.Release();
        return true;
    }
    const std::string message = platform::tr(
        "Can not save dBASE file.  File may be in use or write protected. Resave the file with another name");
    // Asked as a confirmation, though whatever the answer the old table stays.
    feedback_.ask({message, platform::tr("Confirm")});
    errors_.push_back(message + " (" + ec.message() + ")");
    return false;
}

bool TSVOGISReadWrite::CloseShapefile(PointShapefileWriter& shapes) {
    try {
        shapes.Close();
    } catch (const FileError& e) {
        ShowFileError(e.what());
        return false;
    }
    return true;
}

}  // namespace brindle::shapefile
