// The page checks' error class, the pure checks behind the Region page, and
// the check that the settings copy can hold what the run will write into it.
#pragma once

#include "wizard/SettingsFile.h"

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

// Whether a region list holds only sheet numbers of four decimal digits
// separated by ";" (after CleanMtbList). An empty list is valid; an empty
// piece, a sign and a hexadecimal form ("$FFF", "0x1F") are not.
bool IsValidMtbList(const std::string& text);

// CheckSettingsEntries as a check of Finish: the settings copy is written after
// the data, so what it cannot hold must be refused before the run writes
// anything. Throws EValidation with CheckSettingsEntries's text.
void ValidateSettingsEntries(const SettingsEntries& entries);

}  // namespace brindle::wizard
