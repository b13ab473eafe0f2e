// The script engine of script-defined spatial systems: ECMAScript on Duktape.
// Scripts see the language's own objects only: no file, process or network
// access. A script call that runs too long, or that the caller's interrupt
// check stops, ends with an error of its own kind.
#pragma once

#include "platform/Error.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct duk_hthread;

namespace brindle::spatial {

namespace detail { struct ScriptWatch; }

// The longest one script call may run: a conversion takes microseconds, so
// far longer means a script that never ends.
inline constexpr std::chrono::seconds kScriptTimeLimit{10};
// The memory one engine's scripts may hold: a definition's script needs a few
// kilobytes; one that wants more than this is stopped before the machine runs
// out.
inline constexpr std::size_t kScriptMemoryLimit = std::size_t{64} << 20;

// A source the engine rejects, or a script that raised an error; the message is the engine's.
class ScriptError : public platform::Error {
public:
    using platform::Error::Error;
};

// A script call stopped at its time limit. Not a ScriptError: every later call
// would likely run as long, so it ends the run rather than one record.
class ScriptTimedOut : public platform::Error {
public:
    ScriptTimedOut(const std::string& message, std::chrono::milliseconds limit)
        : platform::Error(message), limit_(limit) {}
    std::chrono::milliseconds limit() const { return limit_; }

private:
    std::chrono::milliseconds limit_;
};

// A script call stopped at the engine's memory limit; like a time limit it ends the run.
class ScriptTooLarge : public platform::Error {
public:
    ScriptTooLarge(const std::string& message, std::size_t limit) : platform::Error(message), limit_(limit) {}
    std::size_t limit() const { return limit_; }

private:
    std::size_t limit_;
};

// A script call the interrupt check stopped (the run was cancelled); no fault of the script.
class ScriptInterrupted : public platform::Error {
public:
    ScriptInterrupted() : platform::Error("The script was interrupted.") {}
};

// Asked every few milliseconds while a script runs; true stops the script
// with ScriptInterrupted. The same meaning as db::InterruptCheck.
using ScriptInterruptCheck = std::function<bool()>;

class ScriptEngine {
public:
    // timeLimit bounds each call of addCode and runCoordsFunction, also inside
    // a built-in function that allocates; memoryLimit bounds what the engine holds.
    explicit ScriptEngine(std::chrono::milliseconds timeLimit = kScriptTimeLimit,
                          std::size_t memoryLimit = kScriptMemoryLimit);
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    // "JScript", "JavaScript" and "ECMAScript" in any letter case.
    static bool supportsLanguage(std::string_view language);

    // Replaces the interrupt check; an empty one is never asked. A check that
    // throws stops the script, and its exception leaves the call.
    void setInterruptCheck(ScriptInterruptCheck check);

    // Runs source at global scope, so the functions it declares can be called later.
    // Throws ScriptError when the source does not compile or raises an error,
    // ScriptTimedOut, ScriptTooLarge or ScriptInterrupted when it is stopped.
    void addCode(const std::string& source);

    // Calls the global function name(y, x, separator) and gives its result as text:
    // a number in the general text form, undefined and null as empty text.
    // Throws ScriptError when the function is missing or raises an error,
    // ScriptTimedOut, ScriptTooLarge or ScriptInterrupted when it is stopped.
    // The engine stays usable after any of them.
    std::string runCoordsFunction(const char* name, double y, double x, const std::string& separator);

private:
    // Runs body (a protected Duktape call giving its status) under the watch
    // and turns a stop into ScriptTimedOut or ScriptInterrupted.
    template <typename Body>
    int watched(Body&& body);

    struct HeapDeleter {
        void operator()(duk_hthread* context) const noexcept;
    };
    std::unique_ptr<detail::ScriptWatch> watch_;  // declared first: the heap keeps its address until destroyed
    std::unique_ptr<duk_hthread, HeapDeleter> context_;
};

}  // namespace brindle::spatial
