// The subcommands of the brindle tool. Each setup function binds its options and
// sets run to the function that carries the command out and returns the exit status.
#pragma once

#include <functional>

namespace CLI { class App; }

namespace brindle::cli {

enum ExitStatus { kComplete = 0, kFailed = 1, kBadUsage = 2, kCancelled = 3 };

using CommandRun = std::function<int()>;

}  // namespace brindle::cli
