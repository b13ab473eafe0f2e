// The module's diagnostic trace of definition loading: "Gridlore - <date>.log"
// in the current directory. Switched on only by the build option BRINDLE_TRACE;
// with it off nothing is written and no file is ever created.
#pragma once

#include <string>

namespace brindle::spatial {

#ifdef BRINDLE_TRACE_ENABLED
inline constexpr bool TraceEnabled = true;
#else
inline constexpr bool TraceEnabled = false;
#endif

// Appends one line; the first line of a process is preceded by the session start line.
void WriteTrace(const std::string& text);

// Raises TraceDepth (one "|\t" per level before each line) for its scope.
class TraceIndent {
public:
    TraceIndent();
    ~TraceIndent();
    TraceIndent(const TraceIndent&) = delete;
    TraceIndent& operator=(const TraceIndent&) = delete;
};

}  // namespace brindle::spatial
