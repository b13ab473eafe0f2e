// The user's regional settings (decimal and list separator) and the number to
// text conversions that follow them.
#pragma once

#include "platform/Error.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brindle::platform {

struct RegionalSettings {
    char decimalSeparator = '.';
    char listSeparator = ',';  // ";" where the decimal separator is ","
};

// For numbers written with a decimal point whatever the region: latitudes,
// longitudes and the centres of squares.
inline constexpr RegionalSettings kDecimalPoint{'.', ','};

// Process-wide: from the locale's LC_NUMERIC at first use, unless set.
const RegionalSettings& regionalSettings();
void setRegionalSettings(const RegionalSettings& settings);
// The settings a locale name ("de_DE.UTF-8", "" for the environment's) gives;
// "." and "," when the locale is not installed.
RegionalSettings regionalSettingsOfLocale(const std::string& localeName);

// A text that does not convert to a number.
class ConversionError : public platform::Error {
public:
    using platform::Error::Error;
};

// General decimal text with up to 15 significant digits: fixed notation for
// 0.00001 <= |v| < 1e15, else scientific ("1E-6", "1.5E20"); trailing zeros dropped.
std::string formatGeneral(double value, const RegionalSettings& settings = regionalSettings());
// Fixed notation with the given number of decimals ("%.*f").
std::string formatFixed(double value, int decimals,
                        const RegionalSettings& settings = regionalSettings());

// A decimal number with the given decimal separator; blanks around it are allowed,
// the whole text must convert. Throws ConversionError "'x' is not a valid floating point value".
double parseFloat(std::string_view text, const RegionalSettings& settings = regionalSettings());
bool tryParseFloat(std::string_view text, double& value,
                   const RegionalSettings& settings = regionalSettings());
// A whole 32-bit number (decimal, or hexadecimal after "$" or "0x"); leading blanks
// allowed. Throws ConversionError "'x' is not a valid integer value".
std::int32_t parseInt(std::string_view text);
bool tryParseInt(std::string_view text, std::int32_t& value);

}  // namespace brindle::platform
