/*
 * Keeps a list of point shapes, each tied to an attribute record, together with the bounding box
 * around them. SetPoint hands a point's old and new box to the list, which holds the union of the
 * boxes of all set points and counts how many points lie on each side. GetExtent therefore scans
 * the shapes only after a side has lost its last point. Points not yet set stay out of that union
 * and are merely counted.
 */
#include "shapefile/GISShape.h"

#include "platform/I18n.h"

#include <algorithm>

namespace brindle::shapefile {

std::string ShapeTypeName(std::uint8_t code) {
    // Indexed by the ShapeTypes codes, so the order must match theirs.
    static const char* const names[] = {N_("Null"),    N_("Points"), N_("Multipoints"),
                                        N_("Lines"),   N_("Matrix"), N_("Polygons"),
                                        N_("Image"),   N_("Label"),  N_("Unknown")};
    return platform::tr(code < std::size(names) ? names[code] : names[ShapeTypes::stUnknown]);
}

TSVOExtent TSVOExtent::United(const TSVOExtent& other) const {
    return {std::min(XMin, other.XMin), std::min(YMin, other.YMin), std::max(XMax, other.XMax),
            std::max(YMax, other.YMax)};
}

// --- TSVOShapeObject ---

TSVOShapeObject::TSVOShapeObject(TSVOShapeList& list, std::uint8_t shapeType)
    : list_(&list), record_(&list.Fields().Records().Add()), shapeType_(shapeType) {
    // The record keeps a plain pointer back, so a shape must stay at its address; the list holds
    // shapes by unique_ptr, and growing the vector does not move them.
    record_->shape_ = this;
}

TSVODataField* TSVOShapeObject::FieldByName(std::string_view name) {
    list_->Fields().Records().SetCurrentIndex(record_->Index());
    return list_->Fields().FieldByName(name);
}

// --- TSVOPointShape ---

TSVOPointShape::TSVOPointShape(TSVOShapeList& list)
    : TSVOShapeObject(list, ShapeTypes::stPoints) {}

TSVOPointShape& TSVOPointShape::Create(TSVOShapeList& list) { return list.AddPoint(); }

void TSVOPointShape::SetPoint(double x, double y) {
    // Taken before the coordinates change, since PointMoved needs the old position to lower the
    // side counts.
    const TSVOExtent oldBox = Box();
    const bool wasSet = pointSet_;
    point_.X = x;
    point_.Y = y;
    pointSet_ = true;
    TSVOShapeList& list = List();
    list.PointMoved(oldBox, wasSet, Box());
    // Marking the extent dirty first makes GetExtent recompute, so the box can shrink as well as
    // grow.
    list.SetExtentDirty();
    list.SetExtent(list.GetExtent().United(Box()));
}

// --- TSVOShapeList ---

TSVOShapeList::TSVOShapeList(platform::Feedback* feedback)
    : fields_(std::make_unique<TSVODataFields>(this, feedback)) {}

TSVOShapeObject& TSVOShapeList::Shapes(int index) const {
    CheckItemIndex(index, Count());
    return *shapes_[static_cast<std::size_t>(index)];
}

// Equal to uniting the boxes of all shapes in list order, without the scan.
TSVOExtent TSVOShapeList::GetExtent() {
    if (extentDirty_) {
        if (!setBoxesExact_) RescanBoxes();
        // Unset points lie at the origin: one point set to (5, 7) and one unset give the box 0, 0,
        // 5, 7.
        extent_ = unsetPoints_ > 0 ? setBoxes_.United({0.0, 0.0, 0.0, 0.0}) : setBoxes_;
        extentDirty_ = false;
    }
    return extent_;
}

namespace {

// With a lower side at 3 held by two points, the value 1 moves the side to 1 and restarts the
// count at 1; a second 1 makes it 2.
void IncludeSide(double value, double& side, std::int64_t& count, bool lower) {
    if (lower ? value < side : value > side) {
        side = value;
        count = 1;
    } else if (value == side) {
        ++count;
    }
}

// False when the side has lost its last point and must be found again.
bool ExcludeSide(double value, double side, std::int64_t& count) {
    // The count drops only when the value lies on the side, because || skips the decrement
    // otherwise.
    return value != side || --count > 0;
}

}  // namespace

void TSVOShapeList::IncludeBox(const TSVOExtent& box) {
    IncludeSide(box.XMin, setBoxes_.XMin, sideCounts_[0], true);
    IncludeSide(box.YMin, setBoxes_.YMin, sideCounts_[1], true);
    IncludeSide(box.XMax, setBoxes_.XMax, sideCounts_[2], false);
    IncludeSide(box.YMax, setBoxes_.YMax, sideCounts_[3], false);
}

void TSVOShapeList::PointMoved(const TSVOExtent& oldBox, bool wasSet, const TSVOExtent& newBox) {
    if (!wasSet) {
        --unsetPoints_;
    } else if (setBoxesExact_) {
        bool exact = ExcludeSide(oldBox.XMin, setBoxes_.XMin, sideCounts_[0]);
        exact = ExcludeSide(oldBox.YMin, setBoxes_.YMin, sideCounts_[1]) && exact;
        exact = ExcludeSide(oldBox.XMax, setBoxes_.XMax, sideCounts_[2]) && exact;
        exact = ExcludeSide(oldBox.YMax, setBoxes_.YMax, sideCounts_[3]) && exact;
        setBoxesExact_ = exact;
    }
    // Once inexact, moves need no tracking: the rescan starts afresh from the current coordinates.
    if (setBoxesExact_) IncludeBox(newBox);
}

void TSVOShapeList::RescanBoxes() {
    setBoxes_ = TSVOExtent::Empty();
    std::fill(std::begin(sideCounts_), std::end(sideCounts_), 0);
    for (const auto& shape : shapes_) {
        const auto* point = dynamic_cast<const TSVOPointShape*>(shape.get());
        if (point && point->pointSet_) IncludeBox(point->Box());
    }
    setBoxesExact_ = true;
}

TSVOPointShape& TSVOShapeList::AddPoint() {
    if (shapeType_ != ShapeTypes::stNull && shapeType_ != ShapeTypes::stPoints)
        throw ShapeModelError(platform::formatText(
            platform::tr("Can not add a %s shape type to a %s shape list"),
            {platform::tr("Point"), ShapeTypeName(shapeType_)}));
    // The record is created with the shape; if the vector cannot grow, the record
    // must not stay behind without its shape.
    if (shapes_.size() == shapes_.capacity()) shapes_.reserve(std::max<std::size_t>(16, 2 * shapes_.size()));
    // The constructor is private, so std::make_unique could not call it.
    auto shape = std::unique_ptr<TSVOPointShape>(new TSVOPointShape(*this));
    shapeType_ = ShapeTypes::stPoints;
    // Undone by PointMoved at the point's first SetPoint.
    ++unsetPoints_;
    auto& result = *shape;
    shapes_.push_back(std::move(shape));
    return result;
}

}  // namespace brindle::shapefile

