/*
 * Hands add-ins the named children of a Qt form as COM objects and places add-in controls into its
 * panels. FindControl makes one object per name and keeps it in controls_; EmbedControl accepts as
 * parent only a panel object from that list, so a panel has to be looked up before anything can be
 * embedded in it. closeControls() ends both, closing the embedded controls and forgetting the
 * objects handed out.
 */
#include "host/HostForm.h"

#include <algorithm>

namespace brindle::host {

HostForm::HostForm(QWidget& form, std::vector<QString> panelNames, ControlMaker makeControl,
                   com::ComPtr<com::IControlSite> site)
    : form_(&form), panelNames_(std::move(panelNames)), makeControl_(std::move(makeControl)), site_(std::move(site)) {}

HostForm::~HostForm() { closeControls(); }

com::HRESULT HostForm::FindControl(com::BSTR name, com::IDispatch** control) {
    if (control == nullptr) return com::E_POINTER;
    *control = nullptr;
    return com::guarded([&] {
        const QString wanted = QString::fromStdString(com::toUtf8(name));
        for (const auto& [known, object] : controls_)
            if (known == wanted) return com::handOut(object.get(), control);
        // An empty name would match a child without an object name, so it counts as not found. A
        // miss is not stored; a child added later can still be found.
        QWidget* widget = form_ && !wanted.isEmpty() ? form_->findChild<QWidget*>(wanted) : nullptr;
        if (widget == nullptr) return com::S_FALSE;
        com::ComPtr<com::IDispatch> object;
        if (std::find(panelNames_.begin(), panelNames_.end(), wanted) != panelNames_.end())
            object = com::ComPtr<com::IDispatch>(static_cast<com::IHostPanel*>(com::makeObject<HostPanel>(*widget).get()));
        else
            object = com::ComPtr<com::IDispatch>(com::makeObject<HostControl>().get());
        controls_.emplace_back(wanted, object);
        return com::handOut(object.get(), control);
    });
}

com::HRESULT HostForm::EmbedControl(com::IUnknown* control, com::CLSID classId, com::IHostPanel* parent,
                                    com::LONG left, com::LONG top, com::LONG width, com::LONG height) {
    return com::guarded([&] {
        // Only a panel of this form, as FindControl handed it out.
        QWidget* panel = nullptr;
        // Of the objects kept here only a HostPanel implements IHostPanel, which the cast relies
        // on. A null parent matches none and a panel whose widget is gone gives null; both end in
        // E_INVALIDARG.
        for (const auto& [name, object] : controls_)
            if (auto found = object.query<com::IHostPanel>(); found && found.get() == parent)
                panel = static_cast<HostPanel*>(found.get())->widget();
        if (panel == nullptr || width <= 0 || height <= 0) return com::E_INVALIDARG;

        com::ComPtr<com::IControl> embedded = makeControl_(control, classId);
        com::check(embedded->SetSite(site_.get()), "Giving the control its site");
        com::WindowHandle handle = nullptr;
        com::check(embedded->GetWindow(&handle), "Asking the control for its window");
        auto* window = static_cast<QWidget*>(handle);
        if (window == nullptr) return com::E_POINTER;
        // setParent() hides the window, so show() has to come after it.
        window->setParent(panel);
        window->setGeometry(left, top, width, height);
        window->show();
        embedded_.push_back(std::move(embedded));
        return com::S_OK;
    });
}

void HostForm::closeControls() {
    for (const auto& control : embedded_) control->Close();
    embedded_.clear();
    controls_.clear();
}

}  // namespace brindle::host
