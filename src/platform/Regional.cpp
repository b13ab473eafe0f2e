/*
 * Converts numbers to text and back with a decimal separator that comes from the locale or from an
 * override. Callers may pass their own settings; otherwise regionalSettings() supplies the
 * process-wide ones. Formatting first produces text with a "." and then puts the separator in, and
 * parsing goes the other way, so the C library calls here rely on the process keeping the "C"
 * numeric locale. The try functions report bad input by returning false, and the parse functions
 * turn that into a ConversionError.
 */
#include "platform/Regional.h"

#include <langinfo.h>
#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace brindle::platform {
namespace {

// Being a local static, the slot is constructed at its first use, so settings can be made even
// while other globals are still being initialised.
std::optional<RegionalSettings>& overrideSlot() {
    static std::optional<RegionalSettings> slot;
    return slot;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

void replaceDecimalPoint(std::string& text, char separator) {
    if (separator == '.') return;
    const auto dot = text.find('.');
    if (dot != std::string::npos) text[dot] = separator;
}

}  // namespace

RegionalSettings regionalSettingsOfLocale(const std::string& localeName) {
    RegionalSettings result;
    // A separate locale object leaves the process's own locale alone, which printf and strtod
    // depend on.
    locale_t loc = newlocale(LC_NUMERIC_MASK, localeName.c_str(), static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return result;
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    // The setting holds one char, so a separator of several bytes is passed over and "." stays.
    // The byte is copied before freelocale(), after which radix may no longer be read.
    if (radix != nullptr && radix[0] != '\0' && radix[1] == '\0') result.decimalSeparator = radix[0];
    freelocale(loc);
    result.listSeparator = result.decimalSeparator == ',' ? ';' : ',';
    return result;
}

const RegionalSettings& regionalSettings() {
    // The environment is read once; later changes to it have no effect. An override wins whether
    // it is set before or after this point.
    static const RegionalSettings fromLocale = regionalSettingsOfLocale("");
    const auto& slot = overrideSlot();
    return slot ? *slot : fromLocale;
}

void setRegionalSettings(const RegionalSettings& settings) { overrideSlot() = settings; }

std::string formatGeneral(double value, const RegionalSettings& settings) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    // Also catches negative zero, which would otherwise come out as "-0".
    if (value == 0) return "0";

    // 15 significant digits, rounded once: "d.dddddddddddddde±x", as printf's
    // "%.14e" writes it; to_chars does the same far quicker, and numbers are
    // formatted for every coordinate of a file.
    char buffer[64];
    // One digit before the point and 14 after it make the 15 significant digits.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    std::string text(buffer, written.ptr);
    const auto ePos = text.find('e');
    // The exponent is taken after rounding, so a carry is already in it: 999999999999999.9 is
    // written as 1.00000000000000e+15 and ends up as "1E15", not as a 16-digit number.
    const int exponent = std::atoi(text.c_str() + ePos + 1);
    const bool negative = text[0] == '-';
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < ePos; ++i)
        if (text[i] != '.') digits += text[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string result = negative ? "-" : "";
    // For 1234.5 the digits are "12345" and the exponent is 3, so 4 digits go before the
    // separator. For 0.00012 they are "12" and -4, so 3 zeros follow the separator. For 1500 they
    // are "15" and 3, and the two dropped zeros are put back.
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            result += "0";
            result += settings.decimalSeparator;
            result.append(static_cast<std::size_t>(-exponent - 1), '0');
            result += digits;
        } else {
            const auto intDigits = static_cast<std::size_t>(exponent + 1);
            if (digits.size() <= intDigits) {
                result += digits;
                result.append(intDigits - digits.size(), '0');
            } else {
                result += digits.substr(0, intDigits);
                result += settings.decimalSeparator;
                result += digits.substr(intDigits);
            }
        }
    } else {
        result += digits.substr(0, 1);
        if (digits.size() > 1) {
            result += settings.decimalSeparator;
            result += digits.substr(1);
        }
        // to_string() writes neither a plus sign nor leading zeros, so e+20 becomes "E20" and e-06
        // becomes "E-6".
        result += "E" + std::to_string(exponent);
    }
    return result;
}

std::string formatFixed(double value, int decimals, const RegionalSettings& settings) {
    // Room for a sign, the 309 integer digits of the largest double, the point and 200 decimals.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text(buffer);
    replaceDecimalPoint(text, settings.decimalSeparator);
    return text;
}

bool tryParseFloat(std::string_view text, double& value, const RegionalSettings& settings) {
    const std::string_view body = trimBlanks(text);
    if (body.empty()) return false;
    // Accept exactly: [sign] digits [sep digits] [(e|E) [sign] digits], with at least one mantissa digit.
    std::string normal;
    // The text is checked by hand because strtod alone would also take "inf", "nan" and
    // hexadecimal numbers. With "," as separator, "1,5e3" is copied to normal as "1.5e3" and gives
    // 1500, while "1.5" stops at the point and is refused.
    std::size_t i = 0;
    if (body[i] == '+' || body[i] == '-') normal += body[i++];
    std::size_t mantissaDigits = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') { normal += body[i++]; ++mantissaDigits; }
    if (i < body.size() && body[i] == settings.decimalSeparator) {
        normal += '.';
        ++i;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') { normal += body[i++]; ++mantissaDigits; }
    }
    // The digits on both sides count together, so "5." and ".5" pass but a lone separator does
    // not.
    if (mantissaDigits == 0) return false;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        normal += 'e';
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) normal += body[i++];
        std::size_t exponentDigits = 0;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') { normal += body[i++]; ++exponentDigits; }
        if (exponentDigits == 0) return false;
    }
    if (i != body.size()) return false;
    value = std::strtod(normal.c_str(), nullptr);
    // An exponent that is too large, as in "1e999", yields infinity and is refused. By then value
    // has been overwritten; a text of the wrong form leaves it untouched.
    return std::isfinite(value);
}

double parseFloat(std::string_view text, const RegionalSettings& settings) {
    double value = 0;
    if (!tryParseFloat(text, value, settings))
        throw ConversionError("'" + std::string(text) + "' is not a valid floating point value");
    return value;
}

// Only leading blanks are skipped; a trailing one meets the digit loop and fails. The sign comes
// before the base mark, so "-$10" is -16 and "$-10" is refused. On failure value keeps what it
// had.
bool tryParseInt(std::string_view text, std::int32_t& value) {
    std::string_view body = text;
    while (!body.empty() && isBlank(body.front())) body.remove_prefix(1);
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    int base = 10;
    if (!body.empty() && body.front() == '$') {
        base = 16;
        body.remove_prefix(1);
    } else if (body.size() > 1 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        base = 16;
        body.remove_prefix(2);
    }
    // Refuses blank text as well as a sign, "$" or "0x" with no digits after it.
    if (body.empty()) return false;
    long long magnitude = 0;
    for (char c : body) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        magnitude = magnitude * base + digit;
        // Checking after each digit keeps magnitude small enough that the next multiplication
        // cannot overflow, however long the text is.
        if (magnitude > 0x100000000LL) return false;
    }
    const long long signedValue = negative ? -magnitude : magnitude;
    // Unsigned hexadecimal is taken as a 32-bit pattern: "$FFFFFFFF" gives -1, whereas decimal
    // "4294967295" fails the range check below.
    if (base == 16 && !negative && magnitude <= 0xFFFFFFFFLL) {
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
        return true;
    }
    if (signedValue < INT32_MIN || signedValue > INT32_MAX) return false;
    value = static_cast<std::int32_t>(signedValue);
    return true;
}

std::int32_t parseInt(std::string_view text) {
    std::int32_t value = 0;
    if (!tryParseInt(text, value))
        throw ConversionError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

}  // namespace brindle::platform
