/*
 * Holds the state of the wizard's controls and tells subscribers when it changes. The setters
 * share one pattern: bring the value into range where needed, return if nothing changed, store,
 * then notify, so a listener reads the new state and a view writing the same value back starts no
 * loop. RadioGroup and PageControl also run the dialog's handlers, at fixed places around that
 * notification.
 */
#include "wizard/Controls.h"

#include <algorithm>
#include <stdexcept>

namespace brindle::wizard {

void Subscription::reset() {
    // The lock fails once the control is gone; there is then nothing to take out.
    if (const auto listeners = listeners_.lock()) listeners->byId.erase(id_);
    listeners_.reset();
}

Subscription Control::subscribe(Listener listener) {
    const int id = ++listeners_->lastId;
    listeners_->byId.emplace(id, std::move(listener));
    return Subscription(listeners_, id);
}

void Control::notify(ControlChange change) {
    // A copy: a listener may subscribe or end its subscription while it is told.
    const auto listeners = listeners_->byId;
    // Because of the copy, a listener removed during the round is still called in it, and one
    // added hears of the next change first.
    for (const auto& [id, listener] : listeners) listener(change);
}

void Control::setCaption(std::string caption) {
    if (caption == caption_) return;
    caption_ = std::move(caption);
    notify(ControlChange::Caption);
}

void Control::setVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    notify(ControlChange::Visible);
}

void Control::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    notify(ControlChange::Enabled);
}

void CheckBox::setChecked(bool checked) {
    if (checked == checked_) return;
    checked_ = checked;
    notify(ControlChange::Value);
}

void Edit::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    notify(ControlChange::Value);
}

std::string Memo::text() const {
    std::string text;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines_[i];
    }
    return text;
}

void Memo::setText(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // CR LF is one break: without this skip, "a\r\nb" would give an empty line between a
            // and b.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    // Only text after the last break is still pending here: "a\n" gives one line, "a\n\nb" gives
    // three.
    if (!line.empty()) lines.push_back(line);
    if (lines == lines_) return;
    lines_ = std::move(lines);
    notify(ControlChange::Value);
}

void RadioGroup::setItems(std::vector<std::string> items) {
    const bool hadSelection = itemIndex_ != -1;
    items_ = std::move(items);
    itemIndex_ = -1;
    notify(ControlChange::Items);
    // Listeners hear of the lost selection after the new items are in place; onClick does not run.
    if (hadSelection) notify(ControlChange::Value);
}

void RadioGroup::setItemIndex(int index) {
    const int last = static_cast<int>(items_.size()) - 1;
    // With three items, 7 becomes 2 and -5 becomes -1; without items everything becomes -1. The
    // comparison below uses the clamped value, so asking for 7 again changes nothing.
    index = std::clamp(index, -1, std::max(last, -1));
    if (index == itemIndex_) return;
    itemIndex_ = index;
    // The handler already sees the new index, and what it changes in other controls is done before
    // this group's listeners are told.
    if (itemIndex_ >= 0 && onClick) onClick();
    notify(ControlChange::Value);
}

void ProgressBar::setPosition(int position) {
    position = std::clamp(position, 0, 100);
    if (position == position_) return;
    position_ = position;
    notify(ControlChange::Value);
}

void TabSheet::setTabVisible(bool visible) {
    if (visible == tabVisible_) return;
    tabVisible_ = visible;
    notify(ControlChange::TabVisible);
}

void PageControl::setActivePageIndex(int index) {
    if (index < 0 || index >= pageCount()) throw std::out_of_range("page index out of range");
    if (index == activePageIndex_) return;
    activePageIndex_ = index;
    notify(ControlChange::ActivePage);
}

bool PageControl::clickTab(int index) {
    if (index < 0 || index >= pageCount() || index == activePageIndex_) return false;
    if (!pages_[static_cast<std::size_t>(index)]->tabVisible() || !visible() || !enabled()) return false;
    bool allow = true;
    if (onChanging) onChanging(allow);
    if (!allow) return false;
    // The new page is set before both calls, so onChange reads it as the active one.
    activePageIndex_ = index;
    notify(ControlChange::ActivePage);
    if (onChange) onChange();
    return true;
}

}  // namespace brindle::wizard
