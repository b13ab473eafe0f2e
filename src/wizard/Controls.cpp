#include "wizard/Controls.h"

#include <algorithm>
#include <stdexcept>

namespace brindle::wizard {

std::string TMemo::Text() const {
    std::string text;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += Lines[i];
    }
    return text;
}

void TMemo::SetText(const std::string& text) {
    Lines.clear();
    if (text.empty()) return;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            Lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    // A text ending in a line break has no empty last line, as in a memo.
    if (!line.empty()) Lines.push_back(line);
}

void TRadioGroup::ClearItems() {
    items_.clear();
    itemIndex_ = -1;
}

void TRadioGroup::SetItemIndex(int index) {
    const int last = static_cast<int>(items_.size()) - 1;
    index = std::clamp(index, -1, std::max(last, -1));
    if (index == itemIndex_) return;
    itemIndex_ = index;
    if (itemIndex_ >= 0 && OnClick) OnClick();
}

void TPageControl::SetActivePageIndex(int index) {
    if (index < 0 || index >= PageCount()) throw std::out_of_range("page index out of range");
    activePageIndex_ = index;
}

bool TPageControl::ClickTab(int index) {
    if (index < 0 || index >= PageCount() || index == activePageIndex_) return false;
    if (!Pages[index]->TabVisible || !Visible || !Enabled) return false;
    bool allow = true;
    if (OnChanging) OnChanging(allow);
    if (!allow) return false;
    activePageIndex_ = index;
    if (OnChange) OnChange();
    return true;
}

}  // namespace brindle::wizard
