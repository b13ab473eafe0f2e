// The error of a refused choice or target, and the pure checks behind the
// Region page that the dialog and the command line share.
#pragma once

#include "platform/Error.h"

#include <string>

namespace brindle::run {

// A failed page check, or an output target the export refuses; what() is the
// translated text shown to the user. Always of the Options step: nothing has
// run yet, and the user can mend it.
class EValidation : public platform::Error {
public:
    explicit EValidation(const std::string& message, std::filesystem::path file = {})
        : platform::Error(message, std::move(file), platform::RunStep::Options) {}
};

// True when the text converts to a 32-bit whole number (leading blanks, one
// sign, decimal digits or hexadecimal after "$", "x" or "0x").
bool IsInteger(const std::string& text);

// Whether a region list holds only sheets of the MTB series, as four decimal
// digits or blocks of them ("3920-4122"), separated by ";" (after
// CleanMtbList): preparation::RegionSheets takes it. An empty list is valid;
// an empty piece, a sign and a hexadecimal form ("$FFF", "0x1F") are not.
bool IsValidMtbList(const std::string& text);

}  // namespace brindle::run
