// The memory of the user system that GeodeticCalls keeps over any library.
#include "spatial/GeodeticCalls.h"

namespace brindle::spatial {

std::int32_t GeodeticCalls::defineUserSystem(const UserProjection& projection) {
    const std::int32_t result = setusercoordsys1(projection);
    if (result != 0)
        currentUserSystem_ = projection;
    else
        currentUserSystem_.reset();  // the library's state is unknown after a failure
    return result;
}

}  // namespace brindle::spatial
