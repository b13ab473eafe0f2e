// Errors of the shape model and of the shapefile and dBase writers.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace brindle::shapefile {

// Base of every error this layer raises.
class EShapefileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Misuse of the shape model: a shape of another type, an index out of range,
// a value stored while no record is current.
class EShapeModel : public EShapefileError {
public:
    using EShapefileError::EShapefileError;
};

// A value the field's type cannot take; carries what the message names.
class EFieldType : public EShapeModel {
public:
    EFieldType(const std::string& message, std::string fieldName, std::string typeName)
        : EShapeModel(message), fieldName_(std::move(fieldName)), typeName_(std::move(typeName)) {}
    const std::string& fieldName() const { return fieldName_; }
    const std::string& typeName() const { return typeName_; }

private:
    std::string fieldName_;
    std::string typeName_;
};

// A file that cannot be created, written or closed; errorNumber is errno (0 when
// the failure has none, such as a short write).
class EFileError : public EShapefileError {
public:
    enum class Operation { Create, Write, Close };
    EFileError(const std::string& message, std::filesystem::path path, Operation operation,
               int errorNumber)
        : EShapefileError(message), path_(std::move(path)), operation_(operation),
          errorNumber_(errorNumber) {}
    const std::filesystem::path& path() const { return path_; }
    Operation operation() const { return operation_; }
    int errorNumber() const { return errorNumber_; }

private:
    std::filesystem::path path_;
    Operation operation_;
    int errorNumber_;
};

// The dBase writer used wrongly or given a table it cannot describe.
class EDbfError : public EShapefileError {
public:
    using EShapefileError::EShapefileError;
};

// A shapefile that cannot be written as asked (a shape that is not a point, the
// size limit); also what the shapefile writer raises for what it reports (RaiseErrors).
class EGISReadWrite : public EShapefileError {
public:
    using EShapefileError::EShapefileError;
};

}  // namespace brindle::shapefile
