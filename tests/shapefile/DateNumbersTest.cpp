// Day numbers and their calendar dates: any number at all gives a date of the
// calendar the files hold, or none, never a conversion without meaning.
#include "shapefile/DateNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace brindle::shapefile {
namespace {

TEST(DateNumbers, ADayNumberGivesItsDateOrNoneOutsideTheYears1To9999) {
    const struct {
        double day;
        std::optional<CivilDate> date;
    } cases[] = {
        {0, CivilDate{1899, 12, 30}},
        {44197.75, CivilDate{2021, 1, 1}},  // the time of day does not move the date
        {kFirstCalendarDay, CivilDate{1, 1, 1}},
        {kLastCalendarDay, CivilDate{9999, 12, 31}},
        {kLastCalendarDay + 0.5, CivilDate{9999, 12, 31}},
        {kFirstCalendarDay - 1, std::nullopt},
        {kLastCalendarDay + 1, std::nullopt},
        {1e12, std::nullopt},
        {static_cast<double>(std::numeric_limits<std::int64_t>::min()), std::nullopt},
        {std::numeric_limits<double>::max(), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {-std::numeric_limits<double>::infinity(), std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        const auto date = DateOf(c.day);
        ASSERT_EQ(date.has_value(), c.date.has_value());
        if (!date) continue;
        EXPECT_EQ(date->year, c.date->year);
        EXPECT_EQ(date->month, c.date->month);
        EXPECT_EQ(date->day, c.date->day);
        EXPECT_EQ(DateNumber(*date), std::floor(c.day));
    }
}

}  // namespace
}  // namespace brindle::shapefile
