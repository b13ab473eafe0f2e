#include "spatial/ScriptEngine.h"

#include "platform/Regional.h"
#include "platform/TextCompare.h"

#include <duktape.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <exception>

namespace brindle::spatial {

namespace detail {

// What the engine's timeout hook asks while a watched call runs. Once it says
// stop it keeps saying so until the call has returned: Duktape raises its
// error at every catch point, so no try/catch in the script can swallow it.
struct ScriptWatch {
    enum class Stop { None, TimeLimit, MemoryLimit, Interrupt };

    ScriptWatch(std::chrono::milliseconds timeLimit, std::size_t memoryLimit)
        : limit(timeLimit), memoryLimit(memoryLimit) {}

    std::chrono::milliseconds limit;
    std::size_t memoryLimit;
    std::size_t held = 0;  // bytes the heap holds now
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

    // Whether the heap may grow by bytes now: not past the memory limit, and
    // not once the call is to stop, so that a built-in that allocates in a loop
    // of its own ends too.
    bool mayAllocate(std::size_t bytes) noexcept {
        if (held + bytes > memoryLimit) {
            if (armed && stop == Stop::None) stop = Stop::MemoryLimit;
            return false;
        }
        if (armed && stop == Stop::None && std::chrono::steady_clock::now() >= deadline) stop = Stop::TimeLimit;
        return !armed || stop == Stop::None;
    }
};

// The heap's allocator: each block carries its size before it, so the watch
// knows what the heap holds.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* allocate(void* udata, duk_size_t size) {
    auto* watch = static_cast<ScriptWatch*>(udata);
    if (size == 0) return nullptr;
    if (!watch->mayAllocate(size)) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (block == nullptr) return nullptr;
    *reinterpret_cast<std::size_t*>(block) = size;
    watch->held += size;
    return block + kHeader;
}

void release(void* udata, void* pointer) {
    if (pointer == nullptr) return;
    auto* watch = static_cast<ScriptWatch*>(udata);
    unsigned char* block = static_cast<unsigned char*>(pointer) - kHeader;
    watch->held -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}

void* reallocate(void* udata, void* pointer, duk_size_t size) {
    auto* watch = static_cast<ScriptWatch*>(udata);
    if (pointer == nullptr) return allocate(udata, size);
    if (size == 0) {
        release(udata, pointer);
        return nullptr;
    }
    unsigned char* block = static_cast<unsigned char*>(pointer) - kHeader;
    const std::size_t old = *reinterpret_cast<std::size_t*>(block);
    if (size > old && !watch->mayAllocate(size - old)) return nullptr;
    auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
    if (grown == nullptr) return nullptr;
    *reinterpret_cast<std::size_t*>(grown) = size;
    watch->held = watch->held - old + size;
    return grown + kHeader;
}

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

ScriptEngine::ScriptEngine(std::chrono::milliseconds timeLimit, std::size_t memoryLimit)
    : watch_(std::make_unique<detail::ScriptWatch>(timeLimit, memoryLimit)),
      context_(duk_create_heap(detail::allocate, detail::reallocate, detail::release, watch_.get(), onFatal)) {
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
    if (watch.stop == detail::ScriptWatch::Stop::MemoryLimit)
        throw ScriptTooLarge("The script needed more memory than its limit and was stopped.", watch.memoryLimit);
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
    if (duk_is_number(context, -1)) {
        result = platform::formatGeneral(duk_get_number(context, -1));
    } else if (!duk_is_null_or_undefined(context, -1)) {
        // Whole, not up to a NUL: a reference that holds one names nothing.
        duk_size_t length = 0;
        const char* text = duk_safe_to_lstring(context, -1, &length);
        result.assign(text, length);
    }
    duk_pop(context);
    if (result.find('\0') != std::string::npos)
        throw ScriptError(std::string("The function ") + name + " gave a text with a NUL character.");
    return result;
}

}  // namespace brindle::spatial
