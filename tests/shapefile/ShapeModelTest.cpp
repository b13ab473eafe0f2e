/*
 * Exercises a list of point shapes together with the attribute table that grows beside it: the
 * kept extent, field definitions, typed cell values and records. The tests build a TSVOShapeList
 * or a bare TSVODataFields, add fields and points, and read the outcome back as boxes or cell
 * text. Creating a shape also appends a record and makes it current, and a field stores into the
 * current record, so tests with several shapes reach a field through the shape's own FieldByName.
 * Where number text depends on the decimal separator, a RegionalScope is held for the whole test
 * body.
 */
#include "shapefile/GISShape.h"

#include "platform/Regional.h"
#include "platform/RecordingFeedback.h"
#include "support/RegionalScope.h"

#include <gtest/gtest.h>

#include <random>

using namespace brindle::shapefile;
using brindle::platform::RecordingFeedback;

namespace {

// The list's extent as the recomputation from scratch gives it.
TSVOExtent ScannedExtent(const TSVOShapeList& list) {
    // The default extent has to be the neutral start for United. If it began as a box at 0, 0, the
    // scan would include the origin even when no point lies there.
    TSVOExtent extent;
    for (int i = 0; i < list.Count(); ++i) extent = extent.United(list.Shapes(i).Box());
    return extent;
}

// Reads the cell by position from the shape's own record, so checking a value does not go through
// FieldByName and leaves the current record alone. The copy into a string keeps the result
// independent of later writes.
std::string CellText(TSVOShapeList& list, int shape, int field) {
    return std::string(list.Shapes(shape).Record().Cell(static_cast<std::size_t>(field)).Text());
}

// Returns the text of the exception the action throws. An action that succeeds yields "no error",
// so a missing failure shows up as an ordinary mismatch in EXPECT_EQ. Exceptions not derived from
// std::exception pass through.
template <typename F>
std::string MessageOf(F&& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(ShapeList, ANewListIsEmptyUntypedAndKeepsTheEmptyExtent) {
    TSVOShapeList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.ShapeType(), ShapeTypes::stNull);
    EXPECT_EQ(list.FileType, sftNone);
    // A new list starts dirty. The first GetExtent settles the extent and clears the flag, even
    // though there is no shape to take it from.
    EXPECT_TRUE(list.ExtentDirty());
    const TSVOExtent extent = list.GetExtent();
    // The empty extent is inside out, with minima at the top of the range and maxima at the
    // bottom. The first point therefore replaces all four sides: for x = 5, min(1.7e308, 5) and
    // max(-1.7e308, 5) both give 5.
    EXPECT_EQ(extent.XMin, 1.7e308);
    EXPECT_EQ(extent.YMin, 1.7e308);
    EXPECT_EQ(extent.XMax, -1.7e308);
    EXPECT_EQ(extent.YMax, -1.7e308);
    EXPECT_FALSE(list.ExtentDirty());
}

TEST(ShapeList, PointsGiveTheBoxOfTheirMinimaAndMaxima) {
    TSVOShapeList list;
    TSVOPointShape::Create(list).SetPoint(1, 2);
    TSVOPointShape::Create(list).SetPoint(3, -1);
    EXPECT_EQ(list.ShapeType(), ShapeTypes::stPoints);
    // The sides are listed as XMin, YMin, XMax, YMax. Neither point is a corner of its own here: x
    // runs from 1 to 3, while y runs from -1 (second point) to 2 (first point).
    EXPECT_EQ(list.GetExtent(), (TSVOExtent{1, -1, 3, 2}));
}

TEST(ShapeList, CreatingAPointLeavesTheExtentAsItWas) {
    TSVOShapeList list;
    TSVOPointShape::Create(list).SetPoint(5, 6);
    auto& second = TSVOPointShape::Create(list);
    // The second point already sits at 0, 0, yet the box does not reach there: a full scan would
    // give 0, 0, 5, 6. Creation must neither widen the kept extent nor mark it dirty.
    EXPECT_EQ(list.GetExtent(), (TSVOExtent{5, 6, 5, 6}));
    EXPECT_EQ(second.X(), 0.0);
    EXPECT_EQ(second.Point().Z, 0.0);
    EXPECT_EQ(second.Point().M, 0.0);
    EXPECT_EQ(second.Point().ShapeType, 1);
}

// The extent is kept up to date without scanning all points on every SetPoint;
// whatever the order of creating and moving points, it must equal the full scan
// (which counts points not yet set at their creation point 0, 0).
TEST(ShapeList, TheKeptExtentAlwaysEqualsARecomputationFromAllShapes) {
    // The fixed seed makes a failing round and step repeatable with the same standard library.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> coordinate(-5, 5);  // small range: many ties on the sides
    std::uniform_int_distribution<int> action(0, 9);
    for (int round = 0; round < 20; ++round) {
        TSVOShapeList list;
        for (int step = 0; step < 300; ++step) {
            const int a = action(random);
            // About three steps in ten create a point. An empty list forces a creation too,
            // because the pick below would otherwise get the invalid range 0 to -1.
            if (a < 3 || list.Count() == 0) {
                TSVOPointShape::Create(list);
            } else {
                std::uniform_int_distribution<int> pick(0, list.Count() - 1);
                // The cast is valid because this list holds nothing but shapes made by
                // TSVOPointShape::Create.
                auto& point = static_cast<TSVOPointShape&>(list.Shapes(pick(random)));
                point.SetPoint(coordinate(random), coordinate(random));
                // Compared only after a SetPoint: right after a creation the kept extent may still
                // leave out the new point at 0, 0, which the scan counts.
                ASSERT_EQ(list.GetExtent(), ScannedExtent(list)) << "round " << round << " step " << step;
            }
        }
        // The round may end with creations, whose points the kept extent can lack. Marking it
        // dirty forces a recomputation, so the comparison holds whatever the last step was.
        list.SetExtentDirty();
        ASSERT_EQ(list.GetExtent(), ScannedExtent(list));
    }
}

TEST(ShapeList, AMovedPointNoLongerWidensTheExtent) {
    TSVOShapeList list;
    TSVOPointShape::Create(list).SetPoint(1, 1);
    auto& outer = TSVOPointShape::Create(list);
    outer.SetPoint(10, 10);
    // The moved point alone held the upper sides at 10. Uniting the old box with the new position
    // would leave them there, so this move has to bring the box in to 2.
    outer.SetPoint(2, 2);
    EXPECT_EQ(list.GetExtent(), (TSVOExtent{1, 1, 2, 2}));
}

TEST(ShapeList, IndexesOutsideTheListFailWithTheirMessages) {
    TSVOShapeList list;
    TSVOPointShape::Create(list);
    // Two different checks are told apart. -1 and 2147483647 can never be an index and fail on the
    // allowed range, while 1 is a possible index that lies just past the only shape and fails on
    // the bounds.
    EXPECT_EQ(MessageOf([&] { list.Shapes(-1); }), "Array size out of allowed range of 0 to 1.6 x 10^7");
    EXPECT_EQ(MessageOf([&] { list.Shapes(2147483647); }),
              "Array size out of allowed range of 0 to 1.6 x 10^7");
    EXPECT_EQ(MessageOf([&] { list.Shapes(1); }), "Requested item exceeds array bounds.");
    EXPECT_EQ(MessageOf([&] { list.Fields().Fields(0); }), "Requested item exceeds array bounds.");
    EXPECT_NO_THROW(list.Shapes(0));
}

TEST(DataFields, NewFieldsAreTextOfWidth15NamedByTheirNumber) {
    TSVOShapeList list;
    // This reference is used again after the second AddField, so adding a field must not move the
    // earlier ones in memory.
    auto& first = list.Fields().AddField();
    auto& second = list.Fields().AddField();
    EXPECT_EQ(first.Name(), "Field 1");
    EXPECT_EQ(second.Name(), "Field 2");
    EXPECT_EQ(second.Index(), 1);
    EXPECT_EQ(first.FieldType(), FieldTypes::ftString);
    EXPECT_EQ(first.Width(), 15);
    EXPECT_EQ(first.Decimals(), 0);
    second.SetName("TLI_KEY");
    // The lookup ignores case and returns the field object itself. The longer name checks that a
    // matching beginning is not enough, and that an unknown name gives a null pointer instead of
    // an exception.
    EXPECT_EQ(list.Fields().FieldByName("tli_key"), &second);
    EXPECT_EQ(list.Fields().FieldByName("TLI_KEYS"), nullptr);
}

TEST(DataFields, AFieldAddedAfterShapesGivesEachOfThemAnEmptyCell) {
    TSVOShapeList list;
    list.Fields().AddField().SetName("A");
    for (int i = 0; i < 3; ++i) {
        auto& shape = TSVOPointShape::Create(list);
        shape.FieldByName("A")->SetValue("a" + std::to_string(i));
    }
    // The three records already exist with one cell, so adding the field has to extend them to two
    // cells without disturbing the first. The default name counts fields by position, hence "Field
    // 2" although the first one was renamed.
    auto& added = list.Fields().AddField();
    EXPECT_EQ(added.Name(), "Field 2");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.Shapes(i).Record().CellCount(), 2u);
        EXPECT_EQ(CellText(list, i, 0), "a" + std::to_string(i));
        EXPECT_EQ(CellText(list, i, 1), "");
    }
    list.Shapes(1).FieldByName("Field 2")->SetValue("b");
    EXPECT_EQ(CellText(list, 1, 1), "b");
    EXPECT_EQ(CellText(list, 1, 0), "a1");
}

TEST(DataFields, SetFieldTypeGivesEachTypeItsDefaults) {
    struct Case {
        std::uint8_t code;
        std::uint16_t width;
        std::int32_t decimals;
    };
    TSVODataFields fields;
    // Both defaults differ from the built-in 15 and 0, which shows where they apply: the string
    // width reaches only ftString, and the decimals reach only ftFloat, ftCurrency and ftBCD.
    fields.DefaultStringWidth = 20;
    fields.DefaultDecimals = 3;
    for (const Case c : {Case{FieldTypes::ftUnknown, 15, 0}, Case{FieldTypes::ftString, 20, 0},
                         Case{FieldTypes::ftSmallint, 15, 0}, Case{FieldTypes::ftInteger, 15, 0},
                         Case{FieldTypes::ftBoolean, 1, 0}, Case{FieldTypes::ftFloat, 15, 3},
                         Case{FieldTypes::ftCurrency, 15, 3}, Case{FieldTypes::ftBCD, 15, 3},
                         Case{FieldTypes::ftDate, 8, 0}, Case{FieldTypes::ftTime, 8, 0},
                         Case{FieldTypes::ftDateTime, 8, 0}, Case{FieldTypes::ftMemo, 15, 0}}) {
        auto& field = fields.AddField();
        // Values no type has as a default go in first, so a type that failed to reset one of them
        // would show. For ftDate, 99 and 7 must become 8 and 0.
        field.SetWidth(99);
        field.SetDecimals(7);
        field.SetFieldType(c.code);
        // The cast prints the code as a number; a std::uint8_t would be streamed as a character.
        EXPECT_EQ(field.Width(), c.width) << "code " << int(c.code);
        EXPECT_EQ(field.Decimals(), c.decimals) << "code " << int(c.code);
    }
}

TEST(DataFields, TextWidthStopsAt254OtherTypesTakeAnyWidth) {
    TSVODataFields fields;
    auto& text = fields.AddField();
    // Too large a width is cut to the limit without an error: 300 becomes 254.
    text.SetWidth(300);
    EXPECT_EQ(text.Width(), 254);
    text.SetWidth(254);
    EXPECT_EQ(text.Width(), 254);

    auto& number = fields.AddField();
    number.SetFieldType(FieldTypes::ftInteger);
    number.SetWidth(300);
    EXPECT_EQ(number.Width(), 300);

    // The type resets the width: set the type first, then the width.
    auto& late = fields.AddField();
    late.SetWidth(16);
    late.SetFieldType(FieldTypes::ftInteger);
    EXPECT_EQ(late.Width(), 15);
}

// One shape in a list with six fields of different types. Field names join the type's name and
// code, such as "Integer3" or "Date9", and the expected error messages contain them.
class FieldValues : public ::testing::Test {
protected:
    FieldValues() {
        // The order matters: the integer field comes second, and a test below reads it as cell 1.
        for (std::uint8_t code : {FieldTypes::ftString, FieldTypes::ftInteger, FieldTypes::ftFloat,
                                  FieldTypes::ftDate, FieldTypes::ftBoolean, FieldTypes::ftSmallint}) {
            auto& field = list.Fields().AddField();
            field.SetFieldType(code);
            field.SetName(FieldTypeName(code) + std::to_string(code));
        }
        shape = &TSVOPointShape::Create(list);
    }
    // Going through the shape makes its record current before the value is stored. The result is
    // dereferenced unchecked, so the code must be one of the six added in the constructor.
    TSVODataField& Field(std::uint8_t code) { return *shape->FieldByName(FieldTypeName(code) + std::to_string(code)); }
    std::string Stored(std::uint8_t code) {
        return std::string(shape->Record().Cell(static_cast<std::size_t>(Field(code).Index())).Text());
    }

    TSVOShapeList list;
    TSVOShapeObject* shape = nullptr;
};

TEST_F(FieldValues, ValuesAreStoredAsTextAfterTheTypeCheck) {
    const brindle_test::RegionalScope point{'.', ','};
    struct Case {
        std::uint8_t code;
        FieldValue value;
        std::string stored;
    };
    // Dates are stored as day numbers counted from 30 December 1899: 5 March 2024 is day 45356,
    // and the fraction .5 is noon. The rows run in order on the same record, so the two empty
    // values at the end also show that an earlier text, "4" or "1E-7", is cleared.
    const Case cases[] = {
        {FieldTypes::ftString, std::string("Bellis perennis"), "Bellis perennis"},
        {FieldTypes::ftString, std::int64_t{7}, "7"},
        {FieldTypes::ftString, 2.5, "2.5"},
        {FieldTypes::ftInteger, std::string("12"), "12"},
        {FieldTypes::ftInteger, std::int64_t{-3}, "-3"},
        {FieldTypes::ftInteger, 4.0, "4"},
        {FieldTypes::ftFloat, std::string("2.25"), "2.25"},
        {FieldTypes::ftFloat, 1e-7, "1E-7"},
        {FieldTypes::ftDate, std::string("2024-03-05"), "45356"},
        {FieldTypes::ftDate, DateTimeValue{45356.5}, "45356.5"},
        {FieldTypes::ftBoolean, true, "True"},
        {FieldTypes::ftInteger, std::string(), ""},
        {FieldTypes::ftFloat, std::monostate(), ""},
    };
    for (const auto& c : cases) {
        Field(c.code).SetValue(c.value);
        EXPECT_EQ(Stored(c.code), c.stored) << FieldTypeName(c.code) << " <- " << FieldValueText(c.value);
    }
}

TEST_F(FieldValues, AValueTheTypeCannotTakeFailsAndKeepsTheOldText) {
    const brindle_test::RegionalScope point{'.', ','};
    struct Case {
        std::uint8_t code;
        FieldValue value;
        std::string message;
    };
    // The reasons differ: text with a fraction, text that is no number, a value above the 32-bit
    // limit 2147483647, a comma while the point is the decimal separator, a day that does not
    // exist, and a Boolean for a date.
    const Case cases[] = {
        {FieldTypes::ftInteger, std::string("1.5"), "Field \"Integer3\" not of type Integer"},
        {FieldTypes::ftInteger, std::string("twelve"), "Field \"Integer3\" not of type Integer"},
        {FieldTypes::ftInteger, std::int64_t{5000000000}, "Field \"Integer3\" not of type Integer"},
        {FieldTypes::ftFloat, std::string("2,5"), "Field \"Float6\" not of type Float"},
        {FieldTypes::ftDate, std::string("2024-02-30"), "Field \"Date9\" not of type Date"},
        {FieldTypes::ftDate, true, "Field \"Date9\" not of type Date"},
    };
    for (const auto& c : cases) {
        // The field gets a valid value first, a date for ftDate and "1" otherwise. The comparison
        // after the failure then has a real text to protect and shows that a refused value never
        // reaches the cell.
        Field(c.code).SetValue(std::string());
        Field(c.code).SetValue(c.code == FieldTypes::ftDate ? FieldValue(std::string("2000-01-01"))
                                                            : FieldValue(std::string("1")));
        const std::string before = Stored(c.code);
        try {
            Field(c.code).SetValue(c.value);
            ADD_FAILURE() << "accepted " << FieldValueText(c.value);
        } catch (const FieldTypeError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.fieldName(), Field(c.code).Name());
        }
        EXPECT_EQ(Stored(c.code), before);
    }
}

TEST_F(FieldValues, SetAsIntegerTakesTextAndIntegerCode3FieldsOnly) {
    Field(FieldTypes::ftInteger).SetAsInteger(42);
    EXPECT_EQ(Stored(FieldTypes::ftInteger), "42");
    EXPECT_EQ(shape->Record().Cell(1).IntegerValue(), 42);
    Field(FieldTypes::ftString).SetAsInteger(-7);
    EXPECT_EQ(Stored(FieldTypes::ftString), "-7");
    // The type code decides, not whether the type could hold the number: ftSmallint refuses 1 as
    // ftFloat and ftBoolean do. Nothing was stored in these fields before, so their text must
    // still be empty.
    for (std::uint8_t code : {FieldTypes::ftFloat, FieldTypes::ftSmallint, FieldTypes::ftBoolean}) {
        try {
            Field(code).SetAsInteger(1);
            ADD_FAILURE() << FieldTypeName(code) << " took an integer";
        } catch (const FieldTypeError& e) {
            EXPECT_EQ(std::string(e.what()), "Field \"" + Field(code).Name() + "\" not of type Integer");
        }
        EXPECT_EQ(Stored(code), "");
    }
}

TEST(CellData, ValuesAreReadBackTrimmedAndAnEmptyTextIsNoValue) {
    const brindle_test::RegionalScope point{'.', ','};
    EXPECT_EQ(TSVOCellData(" 42 \t").IntegerValue(), 42);
    EXPECT_EQ(TSVOCellData("   ").IntegerValue(), std::nullopt);
    EXPECT_EQ(TSVOCellData("   ").TextValue(), std::nullopt);
    // Trimming takes control characters as well as blanks, but only at the ends; the blank between
    // x and y stays.
    EXPECT_EQ(TSVOCellData("\x01 x y \x1f").TextValue(), "x y");
    EXPECT_EQ(TSVOCellData("2.5").IntegerValue(), 2);   // halves go to the even neighbour
    EXPECT_EQ(TSVOCellData("3.5").IntegerValue(), 4);
    EXPECT_EQ(TSVOCellData("-2.5").IntegerValue(), -2);
    EXPECT_EQ(TSVOCellData("2.6").IntegerValue(), 3);
    // Text that is no number gives no value rather than an exception, so a caller cannot tell it
    // from an empty cell by this result.
    EXPECT_EQ(TSVOCellData("abc").IntegerValue(), std::nullopt);
}

TEST(DataRecords, RecordsAreNumberedInOrderAndTheNewestIsCurrent) {
    TSVOShapeList list;
    list.Fields().AddField().SetName("NAME");
    for (int i = 0; i < 3; ++i) {
        auto& shape = TSVOPointShape::Create(list);
        // The current index counts from 0 and the record number from 1, so the first shape has
        // index 0 and number 1.
        EXPECT_EQ(list.Fields().Records().CurrentIndex(), i);
        EXPECT_EQ(shape.Record().RecordNumber(), static_cast<std::uint32_t>(i + 1));
        EXPECT_EQ(shape.Record().DeletionFlag(), ' ');
        EXPECT_EQ(shape.Record().Shape(), &shape);
    }
    // FieldByName makes the shape's record current, so values land where they belong.
    list.Shapes(0).FieldByName("name")->SetValue("first");
    list.Shapes(2).FieldByName("NAME")->SetValue("third");
    EXPECT_EQ(CellText(list, 0, 0), "first");
    EXPECT_EQ(CellText(list, 1, 0), "");
    EXPECT_EQ(CellText(list, 2, 0), "third");
}

TEST(DataRecords, StoringWithoutACurrentRecordIsShownAndReturns) {
    RecordingFeedback ui;
    // There is no list and no record here, so the current index is -1, as the message shows. Text
    // suits the default string field, which leaves the missing record as the only cause of
    // failure.
    TSVODataFields fields(nullptr, &ui);
    auto& field = fields.AddField();
    EXPECT_NO_THROW(field.SetValue("x"));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Error storing value x in record -1"});

    TSVODataFields silent;  // nobody to tell: the failure is raised
    EXPECT_THROW(silent.AddField().SetValue("x"), ShapeModelError);
}
