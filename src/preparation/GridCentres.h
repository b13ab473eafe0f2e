// #gridcenter: the geographic centre of every grid square of #output, in the
// form the aggregated writers put into their output.
#pragma once

#include <string>

namespace brindle::preparation {

class RunContext;

// The centre texts as stored: the first regional decimal separator written as
// "." and the text cut to 16 characters.
std::string centreText(const std::string& regionalText);

// Creates #gridcenter and fills it, with the run's geodetic library, for the
// squares of #output as the aggregation scripts leave them. The caller drops
// the table when it is done. A grid reference that is not a grid square throws
// platform::ConversionError.
void BuildGridCentres(RunContext& run);

}  // namespace brindle::preparation
