// The error of the spatial system module: a definition that cannot be loaded,
// or a transformation the geodetic library refused.
#pragma once

#include "platform/Error.h"

#include <stdexcept>

namespace brindle::spatial {

class EGridloreException : public platform::Error {
public:
    using platform::Error::Error;
};

}  // namespace brindle::spatial
