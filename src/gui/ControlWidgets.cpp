// Binding widgets to controls, and the radio group's wrapping items.
#include "gui/ControlWidgets.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

#include <algorithm>

namespace brindle::gui {

// Connects the model's controls to Qt widgets. follow copies a control's state to its widget once
// and again at each reported change, and RadioGroupBox builds on it to show a whole group as
// buttons. A person's click travels the other way, through the callback given to the box.
// WrappingRadioButton measures and paints its text itself, so its size calculations and its
// paintEvent have to wrap by the same flags.
QString uiText(const std::string& text) { return QString::fromStdString(text); }

// Qt draws a doubled ampersand as one visible character, so "A & B" is handed over as "A && B".
QString literalText(const std::string& text) { return uiText(text).replace('&', QStringLiteral("&&")); }

// Whatever kind of change is reported, the whole state is copied again, so showValue must cope
// with running when its own value has not changed.
wizard::Subscription follow(wizard::Control& control, QWidget& widget, std::function<void()> showValue) {
    auto show = [&control, &widget, showValue = std::move(showValue)] {
        widget.setHidden(!control.visible());
        widget.setEnabled(control.enabled());
        if (showValue) showValue();
    };
    show();
    return control.subscribe([show](wizard::ControlChange) { show(); });
}

namespace {

constexpr int kWrapFlags = Qt::TextWordWrap | Qt::TextShowMnemonic;
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | kWrapFlags;
// Taller than any text of a radio item, for measuring.
constexpr int kMeasuringHeight = 10000;

}  // namespace

WrappingRadioButton::WrappingRadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
    // A radio button keeps one line's height unless told it may grow.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum, QSizePolicy::RadioButton);
    // Without this flag a layout would not ask heightForWidth, and wrapped lines would be cut off.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Wraps the text in a rectangle of the given width and lets the style add the indicator and its
// margins. The width is raised to at least 1, since textWidthOf gives zero or less for a very
// narrow button.
QSize WrappingRadioButton::sizeForTextWidth(int textWidth) const {
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect text =
        fontMetrics().boundingRect(QRect(0, 0, std::max(textWidth, 1), kMeasuringHeight), kWrapFlags, this->text());
    return style()->sizeFromContents(QStyle::CT_RadioButton, &option, text.size(), this);
}

// Takes off what the style adds beside the text: with an indicator of 13 and a spacing of 6, a
// button 119 wide leaves 100 for the text.
int WrappingRadioButton::textWidthOf(int width) const {
    QStyleOptionButton option;
    initStyleOption(&option);
    const int indicator = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, this) +
                          style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, this);
    return width - indicator;
}

int WrappingRadioButton::heightForWidth(int width) const { return sizeForTextWidth(textWidthOf(width)).height(); }

QSize WrappingRadioButton::sizeHint() const { return sizeForTextWidth(QWIDGETSIZE_MAX); }

QSize WrappingRadioButton::minimumSizeHint() const {
    int longestWord = 0;
    for (const QString& word : text().split(' ', Qt::SkipEmptyParts))
        longestWord = std::max(longestWord, fontMetrics().horizontalAdvance(word));
    return sizeForTextWidth(longestWord);
}

// Draws indicator, text and focus frame one by one, because the style's own radio button label
// does not wrap.
void WrappingRadioButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    QStyleOptionButton indicator = option;
    indicator.rect = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
    painter.drawPrimitive(QStyle::PE_IndicatorRadioButton, indicator);
    const QRect contents = style()->subElementRect(QStyle::SE_RadioButtonContents, &option, this);
    painter.drawItemText(contents, kTextFlags, palette(), isEnabled(), text(), QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = fontMetrics().boundingRect(contents, kTextFlags, text()).adjusted(-1, 0, 1, 0);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

RadioGroupBox::RadioGroupBox(wizard::RadioGroup& group, std::function<void(int item)> clicked, QWidget* parent,
                             int columns)
    : QGroupBox(parent), group_(group), itemLayout_(new QGridLayout(this)), columns_(std::max(columns, 1)) {
    // Must come before showItems, which builds the buttons' names from it: a box named rg gets
    // rg0, rg1 and so on.
    setObjectName(uiText(group.name()));
    itemLayout_->setContentsMargins(6, 2, 6, 2);
    itemLayout_->setSpacing(0);
    itemLayout_->setHorizontalSpacing(12);
    // The id is the item's index, as given to addButton. idClicked is not sent for setChecked, so
    // showing the model's selection calls nothing back.
    connect(&buttons_, &QButtonGroup::idClicked, this, [clicked = std::move(clicked)](int item) { clicked(item); });
    showItems();
    shown_ = follow(group_, *this, [this] { setTitle(literalText(group_.caption())); });
    items_ = group_.subscribe([this](wizard::ControlChange change) {
        if (change == wizard::ControlChange::Items) showItems();
        if (change == wizard::ControlChange::Value) showSelection();
    });
}

void RadioGroupBox::showItems() {
    // The old items may be in the middle of telling of a click: they go at
    // the next turn of the event loop, out of the group and the box at once.
    for (QAbstractButton* button : buttons_.buttons()) {
        buttons_.removeButton(button);
        button->setParent(nullptr);
        button->deleteLater();
    }
    const auto& items = group_.items();
    // Rounded up: 5 items in 2 columns give (5 + 2 - 1) / 2 = 3 rows, so item 3 starts the second
    // column. Without items rows is 0, but then the loop does not run and nothing is divided by
    // it.
    const int rows = (static_cast<int>(items.size()) + columns_ - 1) / columns_;
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto* button = new WrappingRadioButton(literalText(items[i]), this);
        button->setObjectName(objectName() + QString::number(i));
        buttons_.addButton(button, static_cast<int>(i));
        const int at = static_cast<int>(i);
        itemLayout_->addWidget(button, at % rows, at / rows);
        // Shown now, not at the next turn of the event loop, so a picture taken
        // at once has the new items.
        button->show();
    }
    showSelection();
}

void RadioGroupBox::showSelection() {
    const int index = group_.itemIndex();
    // An index that belongs to no button means no selection, and the code below clears them all.
    if (QAbstractButton* button = buttons_.button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; no selection needs all clear.
    buttons_.setExclusive(false);
    for (QAbstractButton* button : buttons_.buttons()) button->setChecked(false);
    buttons_.setExclusive(true);
}

}  // namespace brindle::gui
