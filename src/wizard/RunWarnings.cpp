/*
 * Keeps warning texts sorted and free of duplicates, ignoring ASCII letter case, and joins them
 * one per line. One comparison both finds the place and decides what is a duplicate, so the list
 * must stay sorted by it.
 */
#include "wizard/RunWarnings.h"

#include <algorithm>

namespace brindle::wizard {
namespace {

// Letter case is folded for ASCII letters; other bytes compare as they are.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int compareText(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes above 127 sort after ASCII whether or not the platform's
        // char is signed.
        const auto x = static_cast<unsigned char>(fold(a[i]));
        const auto y = static_cast<unsigned char>(fold(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace

void TRunWarnings::Add(const std::string& text) {
    const auto at = std::lower_bound(texts_.begin(), texts_.end(), text,
                                     [](const std::string& held, const std::string& added) {
                                         return compareText(held, added) < 0;
                                     });
    // The spelling added first stays: "DISK FULL" after "Disk full" changes nothing.
    if (at != texts_.end() && compareText(*at, text) == 0) return;
    texts_.insert(at, text);
}

std::string TRunWarnings::Text() const {
    std::string text;
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        if (i > 0) text += '\n';
        text += texts_[i];
    }
    return text;
}

}  // namespace brindle::wizard
