// The state of the wizard's controls without a toolkit: what a view shows and
// what a click changes. A view binds its widgets to these and calls the
// wizard's handlers; tests drive them headless.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace brindle::wizard {

struct TControl {
    std::string Name;
    std::string Caption;
    bool Visible = true;
    bool Enabled = true;
};

using TLabel = TControl;
using TButton = TControl;
using TGroupBox = TControl;

struct TCheckBox : TControl {
    bool Checked = false;
};

struct TEdit : TControl {
    std::string Text;
};

// A multi-line edit. Text joins the lines with "\n"; setting it splits at
// CR LF, LF or CR.
class TMemo : public TControl {
public:
    std::vector<std::string> Lines;

    std::string Text() const;
    void SetText(const std::string& text);
};

// A radio group: its items and the selected one (-1 for none).
class TRadioGroup : public TControl {
public:
    // Runs when an item becomes selected, whether by a click or through code.
    std::function<void()> OnClick;

    const std::vector<std::string>& Items() const { return items_; }
    void AddItem(std::string text) { items_.push_back(std::move(text)); }
    // Leaves the group without items and without a selection; no click.
    void ClearItems();

    int ItemIndex() const { return itemIndex_; }
    // Clamps to -1 ... last item. Selecting a different item runs OnClick, as a
    // click on it would; clearing the selection does not.
    void SetItemIndex(int index);
    // A person clicking an item: the same as SetItemIndex.
    void Click(int index) { SetItemIndex(index); }

private:
    std::vector<std::string> items_;
    int itemIndex_ = -1;
};

struct TProgressBar : TControl {
    int Position = 0;  // 0 to 100
};

struct TTabSheet : TControl {
    bool TabVisible = true;  // a hidden tab keeps its page in the page order
};

// The page control: pages in their order, the active one, and the two events a
// tab click raises.
class TPageControl : public TControl {
public:
    std::vector<TTabSheet*> Pages;
    // Before a tab click changes the page; clear allow to refuse the change.
    std::function<void(bool& allow)> OnChanging;
    // After a tab click changed the page.
    std::function<void()> OnChange;

    int PageCount() const { return static_cast<int>(Pages.size()); }
    int ActivePageIndex() const { return activePageIndex_; }
    // A change made by the program: no events.
    void SetActivePageIndex(int index);
    // A person clicking a tab. Returns whether the page changed; a hidden tab,
    // the active tab or a refusal by OnChanging leaves it as it is.
    bool ClickTab(int index);

private:
    int activePageIndex_ = 0;
};

}  // namespace brindle::wizard
