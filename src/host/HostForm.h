// A host form as add-ins see it: its named controls, the button panel among
// them, and the embedding of an add-in's control into a panel, for real: the
// control's window is placed in the panel and stays until the form closes.
#pragma once

#include "platform/com/ComObject.h"
#include "platform/com/ControlHosting.h"
#include "platform/com/HostContract.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace brindle::host {

namespace com = platform::com;

// A named control of a host form that is no panel: add-ins only pass it on.
class HostControl final : public com::WithoutLateBinding<com::ComObject<com::IDispatch>> {};

class HostPanel final : public com::WithoutLateBinding<com::ComObject<com::IHostPanel>> {
public:
    explicit HostPanel(QWidget& panel) : panel_(&panel) {}
    // Null once the panel is gone.
    QWidget* widget() const { return panel_.data(); }

private:
    QPointer<QWidget> panel_;
};

class HostForm final : public com::WithoutLateBinding<com::ComObject<com::IHostForm>> {
public:
    // A new control of classId on behalf of the add-in object addin; throws
    // com::ComError when the host has no such add-in class.
    using ControlMaker = std::function<com::ComPtr<com::IControl>(com::IUnknown* addin, const com::CLSID& classId)>;

    // form must outlive the controls embedded in it (closeControls() first);
    // panelNames are its children that are button panels.
    HostForm(QWidget& form, std::vector<QString> panelNames, ControlMaker makeControl,
             com::ComPtr<com::IControlSite> site);
    ~HostForm() override;

    // The form's child of that object name: a panel object for a panel, a
    // plain control object otherwise; S_FALSE and null for none.
    com::HRESULT FindControl(com::BSTR name, com::IDispatch** control) override;
    // Makes the control, gives it the site, and places its window in parent
    // (a panel this form handed out) at the rectangle. E_INVALIDARG for
    // another parent or an empty rectangle.
    com::HRESULT EmbedControl(com::IUnknown* control, com::CLSID classId, com::IHostPanel* parent, com::LONG left,
                              com::LONG top, com::LONG width, com::LONG height) override;

    // Every embedded control gets its window back and is let go; for the form's close.
    void closeControls();
    std::size_t embeddedCount() const { return embedded_.size(); }

private:
    QPointer<QWidget> form_;
    std::vector<QString> panelNames_;
    ControlMaker makeControl_;
    com::ComPtr<com::IControlSite> site_;
    // The objects handed out for each name, so that a panel is known again by EmbedControl.
    std::vector<std::pair<QString, com::ComPtr<com::IDispatch>>> controls_;
    std::vector<com::ComPtr<com::IControl>> embedded_;
};

}  // namespace brindle::host
