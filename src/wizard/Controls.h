// The state of the wizard's controls without a toolkit: what a view shows and
// what a click changes. A view (the Qt dialog, the command line's progress
// line) subscribes to the controls it shows and is told of every change, so
// it follows the model without polling; a click reaches the model through
// click(), as a person's click would. Tests drive the controls headless.
//
// The controls keep the names the dialog gives them, whose prefixes tell the
// kind: rg radio group, chk check box, e edit, mm memo, lbl label, btn button,
// pc page control, ts page (tab sheet), gb group box.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace brindle::wizard {

// What changed about a control.
enum class ControlChange {
    Caption,
    Visible,
    Enabled,
    Value,       // the selected item, the check, the text, the position
    Items,       // a radio group's item list
    TabVisible,  // a page's tab
    ActivePage,  // a page control's active page
};

using ControlListener = std::function<void(ControlChange)>;

// The listeners of one control, shared with their subscriptions.
struct ControlListeners {
    std::map<int, ControlListener> byId;
    int lastId = 0;
};

// A listener's registration: it ends when this object is destroyed or reset.
// It may outlive its control; it then holds nothing.
class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<ControlListeners> listeners, int id) : listeners_(std::move(listeners)), id_(id) {}
    Subscription(Subscription&&) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            listeners_ = std::move(other.listeners_);
            id_ = other.id_;
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }
    void reset();

private:
    std::weak_ptr<ControlListeners> listeners_;
    int id_ = 0;
};

class Control {
public:
    using Listener = ControlListener;

    explicit Control(std::string name = {}, std::string caption = {}, bool visible = true)
        : name_(std::move(name)), caption_(std::move(caption)), visible_(visible) {}
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control() = default;

    // The name the dialog gives the control; the settings file's key for the option controls.
    const std::string& name() const { return name_; }
    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption);
    bool visible() const { return visible_; }
    void setVisible(bool visible);
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // Calls listener after every change of this control until the subscription ends.
    [[nodiscard]] Subscription subscribe(Listener listener);

protected:
    void notify(ControlChange change);

private:
    std::string name_;
    std::string caption_;
    bool visible_ = true;
    bool enabled_ = true;
    std::shared_ptr<ControlListeners> listeners_ = std::make_shared<ControlListeners>();
};

using Label = Control;
using Button = Control;
using GroupBox = Control;

class CheckBox : public Control {
public:
    using Control::Control;
    bool checked() const { return checked_; }
    void setChecked(bool checked);

private:
    bool checked_ = false;
};

class Edit : public Control {
public:
    using Control::Control;
    const std::string& text() const { return text_; }
    void setText(std::string text);

private:
    std::string text_;
};

// A multi-line edit. text() joins the lines with "\n"; setText() splits at
// CR LF, LF or CR, and a text ending in a line break has no empty last line.
class Memo : public Control {
public:
    using Control::Control;
    const std::vector<std::string>& lines() const { return lines_; }
    std::string text() const;
    void setText(const std::string& text);

private:
    std::vector<std::string> lines_;
};

// A radio group: its items and the selected one (-1 for none).
class RadioGroup : public Control {
public:
    using Control::Control;

    // The dialog's handler: runs when an item becomes selected, whether by a
    // click or through code, before the listeners hear of it.
    std::function<void()> onClick;

    const std::vector<std::string>& items() const { return items_; }
    // Replaces the items; the group is left without a selection (no click).
    void setItems(std::vector<std::string> items);
    void clearItems() { setItems({}); }

    int itemIndex() const { return itemIndex_; }
    // Clamps to -1 ... last item. Selecting a different item runs onClick, as a
    // click on it would; clearing the selection does not.
    void setItemIndex(int index);
    // A person clicking an item: the same as setItemIndex.
    void click(int index) { setItemIndex(index); }

private:
    std::vector<std::string> items_;
    int itemIndex_ = -1;
};

class ProgressBar : public Control {
public:
    using Control::Control;
    int position() const { return position_; }
    void setPosition(int position);  // clamped to 0 ... 100

private:
    int position_ = 0;
};

class TabSheet : public Control {
public:
    using Control::Control;
    // A hidden tab keeps its page in the page order.
    bool tabVisible() const { return tabVisible_; }
    void setTabVisible(bool visible);

private:
    bool tabVisible_ = true;
};

// The page control: pages in their order, the active one, and the two events a
// tab click raises.
class PageControl : public Control {
public:
    using Control::Control;

    // Before a tab click changes the page; clear allow to refuse the change.
    std::function<void(bool& allow)> onChanging;
    // After a tab click changed the page.
    std::function<void()> onChange;

    void setPages(std::vector<TabSheet*> pages) { pages_ = std::move(pages); }
    const std::vector<TabSheet*>& pages() const { return pages_; }
    TabSheet& page(int index) const { return *pages_.at(static_cast<std::size_t>(index)); }
    int pageCount() const { return static_cast<int>(pages_.size()); }
    int activePageIndex() const { return activePageIndex_; }
    // A change made by the program: no events. Throws std::out_of_range.
    void setActivePageIndex(int index);
    // A person clicking a tab. Returns whether the page changed; a hidden tab,
    // the active tab or a refusal by onChanging leaves it as it is.
    bool clickTab(int index);

private:
    std::vector<TabSheet*> pages_;
    int activePageIndex_ = 0;
};

}  // namespace brindle::wizard
