// The warnings of one export run: kept in alphabetical order with letter case
// ignored, each text once however often it is recorded.
#pragma once

#include <string>
#include <vector>

namespace brindle::platform {

class RunWarnings {
public:
    // Ignored when a text equal to it, letter case ignored, is already held.
    void Add(const std::string& text);
    void Clear() { texts_.clear(); }
    bool Empty() const { return texts_.empty(); }
    const std::vector<std::string>& Texts() const { return texts_; }
    // All texts, one per line, in the list's order.
    std::string Text() const;

private:
    std::vector<std::string> texts_;
};

}  // namespace brindle::platform
