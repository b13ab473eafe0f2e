// Widgets bound to the wizard model's controls. Each shows its control's state
// now and after every change the control reports, so the view never polls and
// never keeps a second copy of an option. A person's action is handed to a
// callback of the dialog, which passes it to the model.
#pragma once

#include "wizard/Controls.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QString>

#include <functional>
#include <string>

class QVBoxLayout;

namespace brindle::gui {

// The model's UTF-8 text for a widget.
QString uiText(const std::string& text);
// The same for buttons, check boxes, group titles and tabs, where "&" marks a
// shortcut: a "&" of the text stays a visible "&".
QString literalText(const std::string& text);

// Shows control's visibility and enabling on widget, and whatever showValue
// shows (its caption, value or items): at once and after every change, until
// the subscription ends. The control and the widget must outlive it.
[[nodiscard]] wizard::Subscription follow(wizard::Control& control, QWidget& widget,
                                          std::function<void()> showValue = {});

// A radio button whose text wraps onto further lines where its place is too
// narrow for one, as long items in a translation need.
class WrappingRadioButton final : public QRadioButton {
public:
    explicit WrappingRadioButton(const QString& text, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // One line; the layout may give less width and then more height.
    QSize sizeHint() const override;
    // As narrow as the longest word.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The whole button, its wrapped lines included, takes clicks.
    bool hitButton(const QPoint& position) const override { return rect().contains(position); }

private:
    // The size of the button around its text set in the given width.
    QSize sizeForTextWidth(int textWidth) const;
    int textWidthOf(int width) const;
};

// A radio group as a framed group of radio buttons, one per item, rebuilt when
// the items change. A click calls clicked(item); what the group shows changes
// only when the model says so.
class RadioGroupBox final : public QGroupBox {
public:
    // group must outlive the box. The items fill the columns from the top,
    // the first column first, as many in each as the items need.
    RadioGroupBox(wizard::RadioGroup& group, std::function<void(int item)> clicked, QWidget* parent = nullptr,
                  int columns = 1);

    // The button of an item; null for an item the group does not have.
    QAbstractButton* itemButton(int item) const { return buttons_.button(item); }
    int itemCount() const { return static_cast<int>(buttons_.buttons().size()); }

private:
    void showItems();
    void showSelection();

    wizard::RadioGroup& group_;
    QButtonGroup buttons_;
    QGridLayout* itemLayout_;
    int columns_;
    wizard::Subscription shown_;
    wizard::Subscription items_;
};

}  // namespace brindle::gui
