// What a refused call of the geodetic library becomes: an error of the point,
// or, when PROJ lacks its data, an error no later point can escape.
#pragma once

#include "platform/Error.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace brindle::spatial {

class GeodeticCalls;

// The file of proj-data that transformations to and from DHDN go through.
inline constexpr const char* kBeta2007GridFile = "BETA2007.gsb";
// The Debian package that ships it and the rest of PROJ's data.
inline constexpr const char* kProjDataPackage = "proj-data";

// PROJ's data is missing (the library's error 9), so every transformation of
// its kind fails alike: a run stops with this error rather than drop each
// record that needed one. what() says what to install.
class GeodeticDataMissing : public platform::Error {
public:
    // file: the missing file; empty when the library did not name one.
    GeodeticDataMissing(const std::string& message, std::string file)
        : platform::Error(message, std::move(file)) {}
    const char* package() const { return kProjDataPackage; }
};

// Throws for the call of library that just failed: GeodeticDataMissing when
// the library reports its data missing (naming the BeTA2007 grid when the call
// went to or from DHDN), else EGridloreException with the library's text, or
// with fallback when the library has none.
[[noreturn]] void RaiseLibraryError(GeodeticCalls& library, const std::string& fallback, bool throughDhdn);

}  // namespace brindle::spatial
