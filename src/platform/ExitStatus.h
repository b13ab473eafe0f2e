// The exit status of every Brindle program.
#pragma once

namespace brindle::platform {

enum ExitStatus { kComplete = 0, kFailed = 1, kBadUsage = 2, kCancelled = 3 };

}  // namespace brindle::platform
