// Gives every #interim row in a system other than QQQ and QYX the MTB reference
// of its latitude and longitude, or removes it when it lies outside the grid.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace brindle::db { class Value; }

namespace brindle::preparation {

class RunContext;

// Turns a latitude and longitude (texts in the regional format) into a reference
// of the target system; a text starting with "LTLN" when the point has none.
class ReferenceConverter {
public:
    virtual ~ReferenceConverter() = default;
    virtual std::string LatLongToRef(const std::string& latitude, const std::string& longitude) = 0;
};

// Makes the converter of the run's target reference system.
using ConverterFactory = std::function<std::unique_ptr<ReferenceConverter>(RunContext&)>;

// The definition of the target grid's reference system from the spatial system
// definitions of the host's "Addin Path", on the run's geodetic library.
// Throws when the definitions cannot be loaded or none has that code.
std::unique_ptr<ReferenceConverter> makeSpatialConverter(RunContext& run);

// Converts each distinct (Lat, Long, SPATREF, SPATREFSYS) once, then applies
// the results to all rows of their reference at once. Every hundredth point
// pumps messages and stops when cancel was requested; what was converted by
// then is applied.
void ConvertNonGermanReferences(RunContext& run, const ConverterFactory& makeConverter = makeSpatialConverter);

}  // namespace brindle::preparation
