// Sets the regional settings for a scope and restores "." and "," after it, so
// a test that changes them never leaks them into the next.
#pragma once

#include "platform/Regional.h"

namespace brindle_test {

class RegionalScope {
public:
    RegionalScope(char decimalSeparator, char listSeparator) {
        brindle::platform::setRegionalSettings({decimalSeparator, listSeparator});
    }
    ~RegionalScope() { brindle::platform::setRegionalSettings({'.', ','}); }
    RegionalScope(const RegionalScope&) = delete;
    RegionalScope& operator=(const RegionalScope&) = delete;
};

}  // namespace brindle_test
