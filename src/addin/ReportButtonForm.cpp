/*
 * Builds the one-button form and turns its Qt events into calls on the connected receiver; with
 * none connected they get Qt's handling alone. A key press can arrive by two routes, through
 * eventFilter on its way to the button or at the form's own keyPressEvent. Both lead to keyPress,
 * where the handler may keep, replace or swallow the character. buttonKey_ and sendingChangedKey_
 * carry state between these methods so that one key is not reported twice.
 */
#include "addin/ReportButtonForm.h"

#include "gui/WizardIcon.h"
#include "platform/I18n.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>

#include <utility>

namespace brindle::addin {
namespace {

// The top bit marks the value as a system colour index instead of a colour.
constexpr OLE_COLOR kSystemColour = 0x80000000;

// The palette role of a system colour index; the window's for those without one here.
QPalette::ColorRole roleOfSystemColour(OLE_COLOR index) {
    switch (index) {
        case 5: return QPalette::Base;           // window background
        case 8: return QPalette::WindowText;     // window text
        case 13: return QPalette::Highlight;     // highlight
        case 15: return QPalette::Button;        // button face
        case 18: return QPalette::ButtonText;    // button text
        default: return QPalette::Window;
    }
}

}  // namespace

ReportButtonForm::ReportButtonForm() : btnBrindle_(new QPushButton(this)) {
    setObjectName(QStringLiteral("ReportButton"));
    setWindowTitle(QStringLiteral("ReportButton"));
    setAutoFillBackground(true);
    setFontDescription({"MS Sans Serif", 8.25, false, false, false, false});  // 11 pixels at 96 pixels per inch
    setColor(clBtnFace);

    btnBrindle_->setObjectName(QStringLiteral("btnBrindle"));
    btnBrindle_->setText(QStringLiteral("Brindle"));
    btnBrindle_->setIcon(gui::wizardIcon());
    btnBrindle_->setIconSize(QSize(16, 16));
    btnBrindle_->setGeometry(kButtonRect);
    // The form sees the button's events before the button does; KeyPreview depends on it.
    btnBrindle_->installEventFilter(this);
    // The handler is looked up at each click, so it may be set or replaced after construction.
    QObject::connect(btnBrindle_, &QPushButton::clicked, this, [this] {
        if (buttonClick_) buttonClick_();
    });
    // Comes last because the size is taken from the button's geometry set above.
    setAutoSize(true);
}

ReportButtonForm::~ReportButtonForm() = default;

void ReportButtonForm::translate() {
    setWindowTitle(QString::fromStdString(platform::tr(windowTitle().toStdString())));
    btnBrindle_->setText(QString::fromStdString(platform::tr(btnBrindle_->text().toStdString())));
}

void ReportButtonForm::setAutoSize(bool value) {
    autoSize_ = value;
    if (!autoSize_) return;
    // QRect's right() and bottom() name the last pixel inside: the 113 by 23 button at 0, 0 gives
    // 112 and 22, hence the + 1.
    const QRect content = childrenRect();
    resize(content.right() + 1, content.bottom() + 1);
}

std::string ReportButtonForm::caption() const { return windowTitle().toStdString(); }

void ReportButtonForm::setCaption(const std::string& value) { setWindowTitle(QString::fromStdString(value)); }

void ReportButtonForm::setColor(OLE_COLOR value) {
    QColor colour;
    // 0x8000000F leaves index 15, the palette's Button colour. Without the top bit the lowest byte
    // is red and the third is blue, so 0x00FF0000 is pure blue.
    if (value & kSystemColour)
        colour = palette().color(roleOfSystemColour(value & ~kSystemColour));
    else
        colour = QColor(value & 0xFF, value >> 8 & 0xFF, value >> 16 & 0xFF);
    QPalette shown = palette();
    shown.setColor(QPalette::Window, colour);
    setPalette(shown);
    // Kept as given, so color() returns a system index and not the colour it was resolved to.
    color_ = value;
}

platform::com::FontDescription ReportButtonForm::fontDescription() const {
    const QFont& shown = font();
    return {shown.family().toStdString(), shown.pointSizeF(), shown.bold(), shown.italic(), shown.underline(),
            shown.strikeOut()};
}

void ReportButtonForm::setFontDescription(const platform::com::FontDescription& value) {
    QFont shown(QString::fromStdString(value.name));
    // Qt requires a point size above zero; otherwise the font keeps its default size.
    if (value.size > 0) shown.setPointSizeF(value.size);
    shown.setBold(value.bold);
    shown.setItalic(value.italic);
    shown.setUnderline(value.underline);
    shown.setStrikeOut(value.strikethrough);
    setFont(shown);
}

bool ReportButtonForm::event(QEvent* event) {
    if (events_ != nullptr) {
        if (event->type() == QEvent::WindowActivate) events_->FormActivate();
        if (event->type() == QEvent::WindowDeactivate) events_->FormDeactivate();
    }
    return QWidget::event(event);
}

bool ReportButtonForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == btnBrindle_ && event->type() == QEvent::KeyPress) {
        // The button's key is the button's: should it pass up to the form, the
        // form does not take it for its own. With KeyPreview the form sees it first.
        buttonKey_ = event;
        // True stops the event before it reaches the button; false lets the button handle it as
        // typed.
        if (keyPreview_) return keyPress(*btnBrindle_, static_cast<QKeyEvent&>(*event));
    }
    return QWidget::eventFilter(watched, event);
}

void ReportButtonForm::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (events_ != nullptr) events_->FormPaint();
}

void ReportButtonForm::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // Letting go outside the form after a press inside it is no click.
    if (events_ != nullptr && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        events_->FormClick();
}

void ReportButtonForm::mouseDoubleClickEvent(QMouseEvent* event) {
    QWidget::mouseDoubleClickEvent(event);
    if (events_ != nullptr && event->button() == Qt::LeftButton) events_->FormDblClick();
}

void ReportButtonForm::keyPressEvent(QKeyEvent* event) {
    // Reads and clears the mark in one step, so it applies to a single key press.
    const bool fromButton = std::exchange(buttonKey_, nullptr) == event;
    if (!fromButton && keyPress(*this, *event)) return;
    QWidget::keyPressEvent(event);
}

bool ReportButtonForm::keyPress(QObject& target, QKeyEvent& event) {
    // Keys without exactly one UTF-16 unit of text, such as the arrows, take Qt's normal way. The
    // flag keeps a replaced key from being reported again when sendEvent brings it back here.
    if (events_ == nullptr || sendingChangedKey_ || event.text().size() != 1) return false;
    const char16_t typed = event.text().at(0).unicode();
    char16_t key = typed;
    events_->FormKeyPress(key);
    if (key == typed) return false;
    if (key == 0) return true;
    // The key as the handler left it goes on in place of the typed one.
    sendingChangedKey_ = true;
    // Only the text changes; key code and modifiers stay those of the key pressed. sendEvent
    // returns after delivery, so a local event is enough.
    QKeyEvent changed(QEvent::KeyPress, event.key(), event.modifiers(), QString(QChar(key)));
    QCoreApplication::sendEvent(&target, &changed);
    sendingChangedKey_ = false;
    return true;
}

}  // namespace brindle::addin
