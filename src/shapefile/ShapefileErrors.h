// Errors of the shape model and of the shapefile and dBase writers.
#pragma once

#include "platform/Error.h"

#include <filesystem>
#include <string>

namespace brindle::shapefile {

// Base of every error this layer raises.
class ShapefileError : public platform::Error {
public:
    using platform::Error::Error;
};

// Misuse of the shape model: a shape of another type, an index out of range,
// a value stored while no record is current.
class ShapeModelError : public ShapefileError {
public:
    using ShapefileError::ShapefileError;
};

// A value the field's type cannot take; carries what the message names.
class FieldTypeError : public ShapeModelError {
public:
    FieldTypeError(const std::string& message, std::string fieldName, std::string typeName)
        : ShapeModelError(message), fieldName_(std::move(fieldName)), typeName_(std::move(typeName)) {}
    const std::string& fieldName() const { return fieldName_; }
    const std::string& typeName() const { return typeName_; }

private:
    std::string fieldName_;
    std::string typeName_;
};

// A file that cannot be created, written or closed; errorNumber is errno (0 when
// the failure has none, such as a short write).
class FileError : public ShapefileError {
public:
    enum class Operation { Create, Write, Close };
    FileError(const std::string& message, std::filesystem::path path, Operation operation,
               int errorNumber)
        : ShapefileError(message, std::move(path)), operation_(operation), errorNumber_(errorNumber) {}
    const std::filesystem::path& path() const { return file(); }
    Operation operation() const { return operation_; }
    int errorNumber() const { return errorNumber_; }

private:
    Operation operation_;
    int errorNumber_;
};

// The dBase writer used wrongly or given a table it cannot describe.
class DbfTableError : public ShapefileError {
public:
    using ShapefileError::ShapefileError;
};

// A shapefile that cannot be written as asked (a shape that is not a point, the
// size limit); also what the shapefile writer raises for what it reports (RaiseErrors).
class ShapefileWriteError : public ShapefileError {
public:
    using ShapefileError::ShapefileError;
};

}  // namespace brindle::shapefile
