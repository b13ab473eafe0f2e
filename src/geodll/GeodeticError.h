// The library's errors: a number for geterrorcode and the text in both languages.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace brindle::geodll {

// The numbers geterrorcode returns; 0 is "no error".
enum class ErrorCode : std::int32_t {
    None = 0,
    UnknownCoordinateSystem = 1,
    UnknownReferenceSystem = 2,
    InvalidStrip = 3,           // a zone out of range, or none where one is needed
    UserSystemUndefined = 4,    // coordinate system 1000 before setusercoordsys1
    InvalidUserSystem = 5,      // unknown projection number or unusable parameters
    TransformationFailed = 6,   // PROJ could not transform this point
    InvalidArgument = 7,        // missing target address, coordinates that are not numbers
    UnknownLanguage = 8,
    ProjSetup = 9,              // PROJ could not build a system or transformation (data missing)
    Internal = 10,
};

enum class Language : std::uint32_t { German = 1, English = 2 };

class GeodeticError : public std::runtime_error {
public:
    // english is what() gives; german is shown after setlanguage(1).
    GeodeticError(ErrorCode code, const std::string& english, std::string german)
        : std::runtime_error(english), code_(code), german_(std::move(german)) {}

    ErrorCode code() const { return code_; }
    const char* text(Language language) const {
        return language == Language::German ? german_.c_str() : what();
    }

private:
    ErrorCode code_;
    std::string german_;
};

// A number in messages: shortest form that reads back exactly, always with ".",
// whatever the process locale says.
std::string formatNumber(double value);

}  // namespace brindle::geodll
