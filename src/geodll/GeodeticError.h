// The library's errors: a number for geterrorcode (geodll.h) and the text in both languages.
#pragma once

#include "geodll/geodll.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace brindle::geodll {

class GeodeticError : public std::runtime_error {
public:
    // english is what() gives; german is shown after setlanguage(GEODLL_LANGUAGE_GERMAN).
    GeodeticError(geodll_error code, const std::string& english, std::string german)
        : std::runtime_error(english), code_(code), german_(std::move(german)) {}

    geodll_error code() const { return code_; }
    const char* text(geodll_language language) const {
        return language == GEODLL_LANGUAGE_GERMAN ? german_.c_str() : what();
    }

private:
    geodll_error code_;
    std::string german_;
};

// A number in messages: shortest form that reads back exactly, always with ".",
// whatever the process locale says.
std::string formatNumber(double value);

}  // namespace brindle::geodll
