// The script engine of script-defined spatial systems: ECMAScript on Duktape.
// Scripts see the language's own objects only: no file, process or network access.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct duk_hthread;

namespace brindle::spatial {

// A source the engine rejects, or a script that raised an error; the message is the engine's.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ScriptEngine {
public:
    ScriptEngine();
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    // "JScript", "JavaScript" and "ECMAScript" in any letter case.
    static bool supportsLanguage(std::string_view language);

    // Runs source at global scope, so the functions it declares can be called later.
    // Throws ScriptError when the source does not compile or raises an error.
    void addCode(const std::string& source);

    // Calls the global function name(y, x, separator) and gives its result as text:
    // a number in the general text form, undefined and null as empty text.
    // Throws ScriptError when the function is missing or raises an error.
    std::string runCoordsFunction(const char* name, double y, double x, const std::string& separator);

private:
    struct HeapDeleter {
        void operator()(duk_hthread* context) const noexcept;
    };
    std::unique_ptr<duk_hthread, HeapDeleter> context_;
};

}  // namespace brindle::spatial
