// #gridcenter: the geographic centre of every grid square of #output, in the
// form the aggregated writers put into their output.
#pragma once

#include <string>

namespace brindle::spatial { class GeodeticCalls; }

namespace brindle::preparation {

class RunContext;

// The centre texts as stored: the first regional decimal separator written as
// "." and the text cut to 16 characters.
std::string centreText(const std::string& regionalText);

// Creates #gridcenter and fills it from #output with the geodetic library of
// the add-in folder, bound for this call.
// The caller drops the table when it is done (statements::sqlite::kDropGridCenter).
// A grid reference that is not a grid square throws platform::ConversionError.
void BuildGridCentres(RunContext& context);
// The same with a given library.
void BuildGridCentres(RunContext& context, spatial::GeodeticCalls& library);

}  // namespace brindle::preparation
