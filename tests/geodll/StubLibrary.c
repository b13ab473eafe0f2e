/* A stand-in named like the geodetic library that has only setlanguage, answering 77:
   shows which copy the binding loaded and how it treats a missing operation. Built
   as C on the library's own header, so that header stays usable from C. */
#include "geodll/geodll.h"

__attribute__((visibility("default"))) int32_t setlanguage(uint32_t language) {
    (void)language;
    return 77;
}
