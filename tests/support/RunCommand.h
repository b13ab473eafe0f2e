// Running outside programs from tests: the independent file readers and the tools.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace brindle_test {

struct CommandResult {
    int status = -1;     // exit status; -1 when the command could not run or was killed
    std::string output;  // standard output and standard error together
};

inline CommandResult runCommand(const std::string& command) {
    CommandResult result;
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// One shell word, whatever the text holds.
inline std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

// python3 running script, with each argument as one word of its sys.argv.
inline CommandResult runPython(const std::string& script, const std::vector<std::string>& arguments) {
    std::string command = "/usr/bin/python3 -c " + shellQuote(script);
    for (const std::string& argument : arguments) command += " " + shellQuote(argument);
    return runCommand(command);
}

}  // namespace brindle_test
