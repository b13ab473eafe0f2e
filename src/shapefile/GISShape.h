// The shape list and its shapes: the in-memory model that the shapefile writer writes.
#pragma once

#include "shapefile/DataFields.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brindle::shapefile {

// Shape-type codes of a list and its shapes.
namespace ShapeTypes {
inline constexpr std::uint8_t stNull = 0;  // no shape yet
inline constexpr std::uint8_t stPoints = 1;
inline constexpr std::uint8_t stMultipoints = 2;
inline constexpr std::uint8_t stLines = 3;
inline constexpr std::uint8_t stMatrix = 4;
inline constexpr std::uint8_t stPolygons = 5;
inline constexpr std::uint8_t stImage = 6;
inline constexpr std::uint8_t stLabel = 7;
inline constexpr std::uint8_t stUnknown = 8;
}  // namespace ShapeTypes

// "Null", "Points" ... as used in messages; "Unknown" past the known codes.
std::string ShapeTypeName(std::uint8_t code);

// The TSVO names are those of the shape component the system was designed with
// (Shape Viewer Objects); they are kept as given.
enum TSVOShapeFileType : std::uint8_t {
    sftNone = 0,
    sftDatabase = 1,
    sftText = 2,
    sftExcel = 3,
    sftArcView = 4,
    sftShapeFile = 5,
    sftDXF = 6,
    sftMapInfo = 7,
    sftBitmap = 8,
    sftOther = 9,
    sftBinaryTerrain = 10,
};

// A bounding box. The empty extent unites with any box to give that box.
struct TSVOExtent {
    double XMin = 1.7e308;
    double YMin = 1.7e308;
    double XMax = -1.7e308;
    double YMax = -1.7e308;

    static TSVOExtent Empty() { return {}; }
    TSVOExtent United(const TSVOExtent& other) const;
    bool operator==(const TSVOExtent&) const = default;
};

struct TSVORange {
    double Min = 0.0;
    double Max = 0.0;
};

class TSVOShapeList;

// A shape of a list, with its attribute record.
class TSVOShapeObject {
public:
    virtual ~TSVOShapeObject() = default;
    TSVOShapeObject(const TSVOShapeObject&) = delete;
    TSVOShapeObject& operator=(const TSVOShapeObject&) = delete;

    std::uint8_t ShapeType() const { return shapeType_; }
    TSVOShapeList& List() const { return *list_; }
    TSVODataRecord& Record() const { return *record_; }
    virtual TSVOExtent Box() const = 0;
    // Makes this shape's record current and returns the field of that name (letter
    // case ignored), or none.
    TSVODataField* FieldByName(std::string_view name);

protected:
    TSVOShapeObject(TSVOShapeList& list, std::uint8_t shapeType);

private:
    TSVOShapeList* list_;
    TSVODataRecord* record_;
    std::uint8_t shapeType_;
};

// A point: laid out as the shapefile's point record begins.
class TSVOPointShape final : public TSVOShapeObject {
public:
    struct PointRecord {
        std::int32_t ShapeType = 1;
        double X = 0.0;
        double Y = 0.0;
        double Z = 0.0;
        double M = 0.0;
    };

    // Appends a new point at (0, 0) with an empty attribute record, which becomes
    // current. Throws ShapeModelError when the list holds another shape type.
    static TSVOPointShape& Create(TSVOShapeList& list);

    void SetPoint(double x, double y);
    double X() const { return point_.X; }
    double Y() const { return point_.Y; }
    const PointRecord& Point() const { return point_; }
    TSVOExtent Box() const override { return {point_.X, point_.Y, point_.X, point_.Y}; }

private:
    friend class TSVOShapeList;
    explicit TSVOPointShape(TSVOShapeList& list);
    PointRecord point_;
    bool pointSet_ = false;  // still at its creation point (0, 0) until set
};

// Shapes of one type with their attribute fields; owns shapes, fields and records.
class TSVOShapeList {
public:
    // feedback is where a failure to store a value is shown (see TSVODataFields).
    explicit TSVOShapeList(platform::Feedback* feedback = nullptr);
    virtual ~TSVOShapeList() = default;
    TSVOShapeList(const TSVOShapeList&) = delete;
    TSVOShapeList& operator=(const TSVOShapeList&) = delete;

    int Count() const { return static_cast<int>(shapes_.size()); }
    TSVOShapeObject& Shapes(int index) const;
    // Recomputed from the shapes when marked dirty.
    virtual TSVOExtent GetExtent();
    virtual void SetExtent(const TSVOExtent& extent) { extent_ = extent; }
    bool ExtentDirty() const { return extentDirty_; }
    void SetExtentDirty() { extentDirty_ = true; }
    std::uint8_t ShapeType() const { return shapeType_; }
    TSVOShapeFileType FileType = sftNone;
    TSVORange ZRange;
    TSVORange MRange;
    TSVODataFields& Fields() { return *fields_; }
    const TSVODataFields& Fields() const { return *fields_; }

private:
    friend class TSVOPointShape;
    TSVOPointShape& AddPoint();
    // Keeps the union of the boxes up to date as a point moves, so that a recomputed
    // extent costs a scan only when a point leaves the boundary it alone held.
    void PointMoved(const TSVOExtent& oldBox, bool wasSet, const TSVOExtent& newBox);
    void IncludeBox(const TSVOExtent& box);
    void RescanBoxes();

    std::unique_ptr<TSVODataFields> fields_;
    std::vector<std::unique_ptr<TSVOShapeObject>> shapes_;
    TSVOExtent extent_;
    bool extentDirty_ = true;
    std::uint8_t shapeType_ = ShapeTypes::stNull;

    // Union of the boxes of the points that have been set, with the number of
    // points on each of its sides (XMin, YMin, XMax, YMax); points not yet set
    // lie at (0, 0).
    TSVOExtent setBoxes_;
    std::int64_t sideCounts_[4] = {0, 0, 0, 0};
    bool setBoxesExact_ = true;
    std::int64_t unsetPoints_ = 0;
};

}  // namespace brindle::shapefile
