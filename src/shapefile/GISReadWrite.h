// The shapefile writer: a point list as main file (.shp), index (.shx) and
// attribute table (.dbf). It asks, reports and names the files; the bytes are the
// point codec's (ShapefileCodec.h) and the dBase codec's.
#pragma once

#include "shapefile/GISShape.h"
#include "shapefile/SVODbfUnit.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace brindle::platform {
class Feedback;
}

namespace brindle::shapefile {

enum TIOType : std::uint8_t { ioRead, ioWrite };

// How the last write ended. Failed covers every write that was given up or left a
// file incomplete, whether or not the reason was shown to the user.
enum class WriteStatus { None, Written, Cancelled, Failed };

class PointShapefileWriter;

class TSVOGISReadWrite {
public:
    // (sender, message, the error reported with it or none, handled): a handled
    // error goes no further.
    using TSVOErrorEvent = std::function<void(TSVOGISReadWrite& sender, const std::string& message,
                                              std::exception_ptr error, bool& handled)>;

    // feedback is where the writer shows its messages and asks; it must outlive the writer.
    explicit TSVOGISReadWrite(platform::Feedback& feedback);
    ~TSVOGISReadWrite();
    TSVOGISReadWrite(const TSVOGISReadWrite&) = delete;
    TSVOGISReadWrite& operator=(const TSVOGISReadWrite&) = delete;

    TSVOShapeFileType FileType = sftShapeFile;  // sftArcView and sftShapeFile both write a shapefile
    std::string ExportFileName;
    TIOType IOType = ioRead;
    TSVOErrorEvent OnError;

    bool Active() const { return active_; }
    // Setting it to true runs the read or the write of IOType (only writing is built).
    void SetActive(bool active);
    bool ShowErrorsToUser() const { return showErrorsToUser_; }
    void SetShowErrorsToUser(bool show);  // clears RaiseErrors
    bool RaiseErrors() const { return raiseErrors_; }
    void SetRaiseErrors(bool raise);      // clears ShowErrorsToUser

    // Not owned; must live until the write has returned.
    void SetShapeList(TSVOShapeList* list) { shapeList_ = list; }
    // Writes the three files; the status also stays readable as LastStatus.
    WriteStatus ExportToFile();
    // The next shape of a write that takes its shapes one at a time; none at the end.
    using ShapeSource = std::function<const TSVOShapeObject*()>;
    // Writes the three files with the shapes source gives, the list giving
    // their fields and type, so that the shapes need not all be in memory at
    // once; the headers get the box of the shapes written.
    WriteStatus ExportToFile(const ShapeSource& source);
    WriteStatus LastStatus() const { return status_; }
    // The errors of the last activation, in order, including those only shown in a box.
    const std::vector<std::string>& Errors() const { return errors_; }
    // Those of Errors() that no message box has shown, in order: what a caller
    // still has to tell the user.
    const std::vector<std::string>& UnshownErrors() const { return unshownErrors_; }
    TSVODbf& Dbf() { return dbf_; }

    // The clock of the temporary table name; the system clock unless replaced.
    std::function<std::chrono::system_clock::time_point()> Clock;
    // A file name "a" + eight upper-case hexadecimal digits + ".dbf" in folder that
    // no file has; each try makes a different name. Empty after 5001 tries.
    std::filesystem::path TemporaryTableName(const std::filesystem::path& folder) const;

private:
    class TemporaryTable;  // a table under a temporary name, removed unless renamed into place

    void Write();
    void WriteShapefile();
    // False when the user keeps the old table.
    bool ConfirmTableReplacement(const std::filesystem::path& table);
    // Creates the table, or while an old one is in the way a temporary one beside it;
    // false after showing why it cannot. The table may stay closed when no temporary
    // name is free.
    bool CreateTable(const std::filesystem::path& table, bool beside, TemporaryTable& temporary);
    // Creates main file and index with their headers; false after showing why a file
    // cannot be created (the table is then closed). A header that cannot be written
    // is left in headerError for reporting.
    bool CreateShapefile(PointShapefileWriter& shapes, const std::filesystem::path& mainName,
                         const std::filesystem::path& indexName, std::exception_ptr& headerError);
    // Writes the shapes and their records (unless the header failed) and closes the
    // table; false after showing a file error.
    bool WriteContents(PointShapefileWriter& shapes, bool headerWritten);
    // Renames the temporary table onto the old one; false after telling the user.
    bool PutTableInPlace(TemporaryTable& temporary, const std::filesystem::path& table);
    // False after showing a file error.
    bool CloseShapefile(PointShapefileWriter& shapes);
    void ReportError(const std::string& message, std::exception_ptr error = nullptr);
    void ShowFileError(const std::string& message);

    platform::Feedback& feedback_;
    TSVODbf dbf_;
    TSVOShapeList* shapeList_ = nullptr;
    const ShapeSource* source_ = nullptr;  // during ExportToFile(source)
    std::vector<std::string> errors_;
    std::vector<std::string> unshownErrors_;
    WriteStatus status_ = WriteStatus::None;
    bool active_ = false;
    bool showErrorsToUser_ = false;
    bool raiseErrors_ = false;
};

}  // namespace brindle::shapefile
