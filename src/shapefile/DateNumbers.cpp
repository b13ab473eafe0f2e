/*
 * Converts between calendar dates, times of day and date-time numbers, and reads text into such
 * numbers. Dates pass through a count of days since 1970, which DateNumber and DateOf shift by
 * kDelphiEpochOffset so that 30 December 1899 becomes 0. ParseDateTimeText tries a date, then a
 * bare time, then a plain number, with ReadDigits and ReadChar moving the position only when they
 * succeed.
 */
#include "shapefile/DateNumbers.h"

#include "platform/Regional.h"

#include <cmath>
#include <cstdio>

namespace brindle::shapefile {
namespace {

// Days between 1 January 1970 and 30 December 1899.
constexpr long kDelphiEpochOffset = 25569;

// Howard Hinnant's civil calendar conversions, valid for the proleptic Gregorian calendar.
long DaysFromCivil(int y, int m, int d) {
    // The year is taken to begin in March, so a leap day comes last in it and does not shift the
    // other months.
    y -= m <= 2 ? 1 : 0;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 30 December 1899, era is 4, yoe 299, doy 304 and doe 109511: 584388 + 109511 - 719468 =
    // -25569, which DateNumber turns into 0.
    return era * 146097 + doe - 719468;
}

CivilDate CivilFromDays(long z) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return {static_cast<int>(y), m, d};
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Reads exactly count digits at pos.
bool ReadDigits(std::string_view text, std::size_t& pos, std::size_t count, int& value) {
    if (pos + count > text.size()) return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    pos += count;
    return true;
}

bool ReadChar(std::string_view text, std::size_t& pos, char expected) {
    if (pos >= text.size() || text[pos] != expected) return false;
    ++pos;
    return true;
}

// "HH:MM[:SS]" at pos, to the end of the text.
std::optional<double> ReadTime(std::string_view text, std::size_t pos) {
    int h = 0, mi = 0, s = 0;
    if (!ReadDigits(text, pos, 2, h) || !ReadChar(text, pos, ':') || !ReadDigits(text, pos, 2, mi))
        return std::nullopt;
    if (pos < text.size() && (!ReadChar(text, pos, ':') || !ReadDigits(text, pos, 2, s)))
        return std::nullopt;
    if (pos != text.size() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    return (h * 3600.0 + mi * 60.0 + s) / 86400.0;
}

}  // namespace

double DateNumber(const CivilDate& date) {
    return static_cast<double>(DaysFromCivil(date.year, date.month, date.day) + kDelphiEpochOffset);
}

// The range test is negated so that NaN, which fails every ordered comparison, is refused too. The
// upper bound lies one past the last day to admit its times of day.
std::optional<CivilDate> DateOf(double dateTime) {
    // Checked before any conversion: a number beyond a long has no date, and converting it has no meaning.
    if (!(dateTime >= kFirstCalendarDay && dateTime < kLastCalendarDay + 1)) return std::nullopt;
    // Floor, because a bare cast rounds towards zero: -0.25 is 18:00 on day -1, 29 December 1899.
    return CivilFromDays(static_cast<long>(std::floor(dateTime)) - kDelphiEpochOffset);
}

std::string TimeText(double dateTime) {
    const double fraction = dateTime - std::floor(dateTime);
    long seconds = std::lround(fraction * 86400.0);
    // A fraction of 0.999999 rounds to 86400 seconds; it is held at 23:59:59, since DateOf stays
    // on the same day.
    if (seconds >= 86400) seconds = 86399;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return buffer;
}

std::optional<double> ParseDateTimeText(std::string_view text) {
    std::size_t pos = 0;
    int y = 0, m = 0, d = 0;
    if (text.size() >= 10 && ReadDigits(text, pos, 4, y) && ReadChar(text, pos, '-') &&
        ReadDigits(text, pos, 2, m) && ReadChar(text, pos, '-') && ReadDigits(text, pos, 2, d)) {
        // The month is tested before DaysInMonth uses it as an index. A well-formed but impossible
        // date such as 2023-02-29 ends here and is not tried as a number.
        if (m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return std::nullopt;
        const double date = DateNumber({y, m, d});
        if (pos == text.size()) return date;
        if (text[pos] != ' ' && text[pos] != 'T') return std::nullopt;
        const auto time = ReadTime(text, pos + 1);
        if (!time) return std::nullopt;
        return date + *time;
    }
    // Starts again at 0, since a failed date attempt may have moved pos.
    if (auto time = ReadTime(text, 0)) return time;
    double number = 0;
    if (platform::tryParseFloat(text, number)) return number;
    return std::nullopt;
}

}  // namespace brindle::shapefile
