// Gives every #interim row in a system other than QQQ and QYX the MTB reference
// of its latitude and longitude, or removes it when it lies outside the grid.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <vector>

namespace brindle::db {
class Value;
using Parameters = std::vector<Value>;
}  // namespace brindle::db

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

// The same in a run of parts. Each part gathers its distinct references; the
// whole run converts them once, in the order of their first row in the
// report, and gives back each reference's conversion (SPATREF, SPATREFSYS,
// MTBQ, outside), which every part then applies to its rows.
void GatherPartReferences(RunContext& part);
std::vector<db::Parameters> ConvertReferencesOfParts(RunContext& run, const std::vector<RunContext*>& parts,
                                                     const ConverterFactory& makeConverter);
void ApplyPartConversions(RunContext& part, const std::vector<db::Parameters>& converted);

}  // namespace brindle::preparation
