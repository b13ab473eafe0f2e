#include "spatial/ScriptEngine.h"

#include "platform/Regional.h"
#include "platform/TextCompare.h"

#include <duktape.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <exception>

namespace brindle::spatial {

namespace detail {

// What the engine's timeout hook asks while a watched call runs. Once it says
// stop it keeps saying so until the call has returned: Duktape raises its
// error at every catch point, so no try/catch in the script can swallow it.
struct ScriptWatch {
    enum class Stop { None, TimeLimit, Interrupt };

    explicit ScriptWatch(std::chrono::milliseconds timeLimit) : limit(timeLimit) {}

    std::chrono::milliseconds limit;
    ScriptInterruptCheck check;
    bool armed = false;
    std::chrono::steady_clock::time_point deadline;
    Stop stop = Stop::None;
    std::exception_ptr checkFailure;  // what a throwing check threw

    void arm() {
        armed = true;
        stop = Stop::None;
        checkFailure = nullptr;
        deadline = std::chrono::steady_clock::now() + limit;
    }

    bool shouldStop() noexcept {
        if (!armed) return false;
        if (stop != Stop::None) return true;
        if (check) {
            try {
                if (check()) stop = Stop::Interrupt;
            } catch (...) {
                checkFailure = std::current_exception();
                stop = Stop::Interrupt;
            }
        }
        if (stop == Stop::None && std::chrono::steady_clock::now() >= deadline) stop = Stop::TimeLimit;
        return stop != Stop::None;
    }
};

}  // namespace detail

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

}  // namespace brindle::spatial

// The timeout hook compiled into the engine (src/spatial/CMakeLists.txt); the
// heap's user data is the engine's watch. Called every few hundred thousand
// instructions, so a few milliseconds apart.
extern "C" int brindle_duktape_timeout_check(void* udata) {
    auto* watch = static_cast<brindle::spatial::detail::ScriptWatch*>(udata);
    return watch != nullptr && watch->shouldStop() ? 1 : 0;
}

namespace brindle::spatial {

void ScriptEngine::HeapDeleter::operator()(duk_hthread* context) const noexcept {
    duk_destroy_heap(context);
}

ScriptEngine::ScriptEngine(std::chrono::milliseconds timeLimit)
    : watch_(std::make_unique<detail::ScriptWatch>(timeLimit)),
      context_(duk_create_heap(nullptr, nullptr, nullptr, watch_.get(), onFatal)) {
    if (!context_) throw ScriptError("The script engine could not be started.");
}

ScriptEngine::~ScriptEngine() = default;

bool ScriptEngine::supportsLanguage(std::string_view language) {
    constexpr std::array<std::string_view, 3> names{"JScript", "JavaScript", "ECMAScript"};
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view name) { return platform::equalsIgnoringCase(language, name); });
}

void ScriptEngine::setInterruptCheck(ScriptInterruptCheck check) { watch_->check = std::move(check); }

template <typename Body>
int ScriptEngine::watched(Body&& body) {
    detail::ScriptWatch& watch = *watch_;
    watch.arm();
    const int status = body();
    watch.armed = false;
    if (watch.stop == detail::ScriptWatch::Stop::None) return status;
    // On top is the engine's own "execution timeout" error (or, had the script
    // still returned, its result); the stop speaks for itself.
    duk_pop(context_.get());
    if (watch.checkFailure) std::rethrow_exception(watch.checkFailure);
    if (watch.stop == detail::ScriptWatch::Stop::Interrupt) throw ScriptInterrupted();
    throw ScriptTimedOut("The script ran longer than its time limit and was stopped.", watch.limit);
}

void ScriptEngine::addCode(const std::string& source) {
    duk_context* context = context_.get();
    if (watched([&] { return duk_peval_lstring(context, source.data(), source.size()); }) != 0)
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
    if (watched([&] { return duk_pcall(context, 3); }) != 0) throw ScriptError(takeError(context));

    std::string result;
    if (duk_is_number(context, -1))
        result = platform::formatGeneral(duk_get_number(context, -1));
    else if (!duk_is_null_or_undefined(context, -1))
        result = duk_safe_to_string(context, -1);
    duk_pop(context);
    return result;
}

}  // namespace brindle::spatial
