// The page checks' error class and the pure checks behind the Region page.
#pragma once

#include <stdexcept>
#include <string>

namespace brindle::wizard {

// A failed page check; what() is the translated text shown to the user.
class EValidation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True when the text converts to a 32-bit whole number (leading blanks, one
// sign, decimal digits or hexadecimal after "$", "x" or "0x").
bool IsInteger(const std::string& text);

// Whether a region list holds only four-character whole numbers separated by
// ";" (after CleanMtbList). An empty list is valid; an empty piece is not.
bool IsValidMtbList(const std::string& text);

}  // namespace brindle::wizard
