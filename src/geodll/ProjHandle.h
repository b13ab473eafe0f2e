// RAII owners for PROJ's handles; PROJ types stay inside the library.
#pragma once

#include <proj.h>

#include <memory>
#include <string>

namespace brindle::geodll {

struct PjDestroy {
    void operator()(PJ* object) const noexcept { proj_destroy(object); }
};
using PjPtr = std::unique_ptr<PJ, PjDestroy>;

struct ContextDestroy {
    void operator()(PJ_CONTEXT* context) const noexcept { proj_context_destroy(context); }
};
using ContextPtr = std::unique_ptr<PJ_CONTEXT, ContextDestroy>;

// PROJ's text for the context's last error, or a general one when it has none.
inline std::string lastProjError(PJ_CONTEXT* context) {
    const int error = proj_context_errno(context);
    const char* text = error != 0 ? proj_context_errno_string(context, error) : nullptr;
    return text && *text ? std::string(text) : std::string("unknown PROJ error");
}

}  // namespace brindle::geodll
