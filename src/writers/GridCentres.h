// #gridcenter for the aggregated writers: built first, dropped at the end
// whether the writer completes, is cancelled or fails.
#pragma once

#include <functional>

namespace brindle::preparation { class RunContext; }

namespace brindle::writers {

// The run's centre builder, then body, then the drop. When the build or body
// fails, the table is dropped too and their error goes on; a failing drop then
// stays quiet so it does not hide that error.
void withGridCentres(preparation::RunContext& run, const std::function<void()>& body);

}  // namespace brindle::writers
