// Date-time numbers (days since 30 December 1899, the fraction the time of day):
// the form in which date and time cells are stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brindle::shapefile {

struct CivilDate {
    int year = 1899;
    int month = 12;
    int day = 30;
};

// The days the files can hold: from 1 January of the year 1 to 31 December
// 9999, as date-time numbers.
inline constexpr double kFirstCalendarDay = -693593;
inline constexpr double kLastCalendarDay = 2958465;

double DateNumber(const CivilDate& date);
// The calendar date of a date-time number (its whole days); none for a number
// that is not finite or lies outside the days the files can hold.
std::optional<CivilDate> DateOf(double dateTime);
// "HH:MM:SS" of the time of day of a date-time number, rounded to the second.
std::string TimeText(double dateTime);
// Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS]" (also with "T"), "HH:MM[:SS]" or a
// date-time number in the regional format; none for anything else.
std::optional<double> ParseDateTimeText(std::string_view text);

}  // namespace brindle::shapefile
