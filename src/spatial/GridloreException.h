// The error of the spatial system module: a definition that cannot be loaded,
// or a transformation the geodetic library refused.
#pragma once

#include <stdexcept>

namespace brindle::spatial {

class EGridloreException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace brindle::spatial
