#include "spatial/Trace.h"

#include <atomic>
#include <ctime>
#include <fstream>

namespace brindle::spatial {
namespace {

// The indent is each thread's: definitions may load in several threads at once.
thread_local int traceDepth = 0;
std::atomic<bool> sessionStarted = false;
const std::string traceSessionName;  // empty: lines read "hh:nn:ss []: ..."

std::string now(const char* format) {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, format, &local);
    return buffer;
}

}  // namespace

void WriteTrace(const std::string& text) {
    if constexpr (!TraceEnabled) {
        (void)text;
        return;
    } else {
        std::ofstream file("Gridlore - " + now("%Y-%m-%d") + ".log", std::ios::app | std::ios::binary);
        if (!file) return;  // a trace must never stop a load
        if (!sessionStarted.exchange(true)) {
            file << now("%H:%M:%S") << " [" << traceSessionName << "]:  START NEW LOG SESSION \n";
        }
        file << now("%H:%M:%S") << " [" << traceSessionName << "]: ";
        for (int i = 0; i < traceDepth; ++i) file << "|\t";
        file << text << "\n";
    }
}

TraceIndent::TraceIndent() { ++traceDepth; }
TraceIndent::~TraceIndent() { --traceDepth; }

}  // namespace brindle::spatial
