/*
 * Keeps the list sorted and free of repeats at each insertion by binary search, so reading it
 * needs no further sorting.
 */
#include "platform/RunWarnings.h"

#include "platform/TextCompare.h"

#include <algorithm>

namespace brindle::platform {

void RunWarnings::Add(const std::string& text) {
    const auto at = std::lower_bound(texts_.begin(), texts_.end(), text,
                                     [](const std::string& held, const std::string& added) {
                                         return platform::compareIgnoringCase(held, added) < 0;
                                     });
    // An equal text can stand only at this position; "DISK FULL" after "Disk full" is dropped and
    // the first spelling stays.
    if (at != texts_.end() && platform::compareIgnoringCase(*at, text) == 0) return;
    texts_.insert(at, text);
}

std::string RunWarnings::Text() const {
    std::string text;
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        if (i > 0) text += '\n';
        text += texts_[i];
    }
    return text;
}

}  // namespace brindle::platform
