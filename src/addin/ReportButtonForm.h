// The form of the ReportButton control on Qt Widgets: one bitmap button,
// btnBrindle, and the form properties that IReportButton passes through. The
// form tells its own events (activation, clicks, keys, painting) to whoever
// is connected; a key's handler may change or swallow the key.
#pragma once

#include "addin/Brindle_TLB.h"

#include <QWidget>

#include <functional>
#include <string>

class QPushButton;

namespace brindle::addin {

class ReportButtonFormEvents {
public:
    virtual void FormActivate() = 0;
    virtual void FormClick() = 0;
    virtual void FormDblClick() = 0;
    virtual void FormDeactivate() = 0;
    // key may be changed; 0 swallows it.
    virtual void FormKeyPress(char16_t& key) = 0;
    virtual void FormPaint() = 0;

protected:
    ~ReportButtonFormEvents() = default;
};

class ReportButtonForm final : public QWidget {
public:
    static constexpr QRect kButtonRect{0, 0, 113, 23};

    // Untranslated until translate(); events are told once connectEvents() names a receiver.
    ReportButtonForm();
    ~ReportButtonForm() override;

    QPushButton& btnBrindle() const { return *btnBrindle_; }

    // Passes every text of the form through the message catalogue, from its message id.
    void translate();
    // events must outlive the form or be disconnected with null.
    void connectEvents(ReportButtonFormEvents* events) { events_ = events; }
    // Called with the button's clicks.
    void onButtonClick(std::function<void()> handler) { buttonClick_ = std::move(handler); }

    // --- the form's properties ---
    bool autoScroll() const { return autoScroll_; }
    void setAutoScroll(bool value) { autoScroll_ = value; }
    bool autoSize() const { return autoSize_; }
    // On: the form takes the size of its content.
    void setAutoSize(bool value);
    TxActiveFormBorderStyle axBorderStyle() const { return axBorderStyle_; }
    void setAxBorderStyle(TxActiveFormBorderStyle value) { axBorderStyle_ = value; }
    std::string caption() const;
    void setCaption(const std::string& value);
    OLE_COLOR color() const { return color_; }
    // A system colour index above 0x80000000 takes the palette's colour of that role.
    void setColor(OLE_COLOR value);
    platform::com::FontDescription fontDescription() const;
    void setFontDescription(const platform::com::FontDescription& value);
    bool keyPreview() const { return keyPreview_; }
    void setKeyPreview(bool value) { keyPreview_ = value; }
    int pixelsPerInch() const { return pixelsPerInch_; }
    void setPixelsPerInch(int value) { pixelsPerInch_ = value; }
    TxPrintScale printScale() const { return printScale_; }
    void setPrintScale(TxPrintScale value) { printScale_ = value; }
    bool scaled() const { return scaled_; }
    void setScaled(bool value) { scaled_ = value; }
    const std::string& helpFile() const { return helpFile_; }
    void setHelpFile(const std::string& value) { helpFile_ = value; }
    bool screenSnap() const { return screenSnap_; }
    void setScreenSnap(bool value) { screenSnap_ = value; }
    int snapBuffer() const { return snapBuffer_; }
    void setSnapBuffer(int value) { snapBuffer_ = value; }
    bool doubleBuffered() const { return doubleBuffered_; }
    void setDoubleBuffered(bool value) { doubleBuffered_ = value; }
    // Nothing docks into this form, and its alignment is never switched off.
    bool alignDisabled() const { return false; }
    int visibleDockClientCount() const { return 0; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The form's KeyPress for a key event on target: true when the event is
    // done with (swallowed, or sent on changed).
    bool keyPress(QObject& target, QKeyEvent& event);

    QPushButton* btnBrindle_;
    ReportButtonFormEvents* events_ = nullptr;
    std::function<void()> buttonClick_;
    bool sendingChangedKey_ = false;
    // The button's key press being handled, known again when it passes up to the form.
    const QEvent* buttonKey_ = nullptr;

    bool autoScroll_ = false;
    bool autoSize_ = true;
    TxActiveFormBorderStyle axBorderStyle_ = afbNone;
    OLE_COLOR color_ = clBtnFace;
    bool keyPreview_ = false;
    int pixelsPerInch_ = 96;
    TxPrintScale printScale_ = poProportional;
    bool scaled_ = true;
    std::string helpFile_;
    bool screenSnap_ = false;
    int snapBuffer_ = 10;
    bool doubleBuffered_ = false;
};

}  // namespace brindle::addin
