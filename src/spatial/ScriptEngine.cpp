#include "spatial/ScriptEngine.h"

#include "platform/Regional.h"
#include "platform/TextCompare.h"

#include <duktape.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace brindle::spatial {
namespace {

// Duktape calls this only for an error outside every protected call, which this
// class never makes; aborting beats running on in an undefined state.
void onFatal(void*, const char* message) {
    (void)message;
    std::abort();
}

// The error on top of the stack as text ("ReferenceError: identifier 'x' undefined"); pops it.
std::string takeError(duk_context* context) {
    std::string text = duk_safe_to_string(context, -1);
    duk_pop(context);
    return text;
}

}  // namespace

void ScriptEngine::HeapDeleter::operator()(duk_hthread* context) const noexcept {
    duk_destroy_heap(context);
}

ScriptEngine::ScriptEngine()
    : context_(duk_create_heap(nullptr, nullptr, nullptr, nullptr, onFatal)) {
    if (!context_) throw ScriptError("The script engine could not be started.");
}

ScriptEngine::~ScriptEngine() = default;

bool ScriptEngine::supportsLanguage(std::string_view language) {
    constexpr std::array<std::string_view, 3> names{"JScript", "JavaScript", "ECMAScript"};
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view name) { return platform::equalsIgnoringCase(language, name); });
}

void ScriptEngine::addCode(const std::string& source) {
    duk_context* context = context_.get();
    if (duk_peval_lstring(context, source.data(), source.size()) != 0)
        throw ScriptError(takeError(context));
    duk_pop(context);
}

std::string ScriptEngine::runCoordsFunction(const char* name, double y, double x,
                                            const std::string& separator) {
    duk_context* context = context_.get();
    if (!duk_get_global_string(context, name) || !duk_is_function(context, -1)) {
        duk_pop(context);
        throw ScriptError(std::string("The function ") + name + " is not defined.");
    }
    duk_push_number(context, y);
    duk_push_number(context, x);
    duk_push_lstring(context, separator.data(), separator.size());
    if (duk_pcall(context, 3) != 0) throw ScriptError(takeError(context));

    std::string result;
    if (duk_is_number(context, -1))
        result = platform::formatGeneral(duk_get_number(context, -1));
    else if (!duk_is_null_or_undefined(context, -1))
        result = duk_safe_to_string(context, -1);
    duk_pop(context);
    return result;
}

}  // namespace brindle::spatial
