// How a container holds a control: the control shows itself in a window the
// container places, and reaches the container's own automation objects
// through the site the container gives it. Our own pair of interfaces, in
// place of the platform's many for in-place activation.
#pragma once

#include "platform/com/Unknown.h"

namespace brindle::platform::com {

// A window of the user-interface toolkit (a QWidget* in this program), typed
// loosely so that the layers below the views need not know the toolkit.
using WindowHandle = void*;

struct IControlSite : IUnknown {
    static constexpr IID iid = guidOf("{14F15640-A047-44F8-BCE5-81DCAF9B0F50}");
    // 3: a new object of the container's that progId names, as creating an
    // automation object by its ProgID does; CLASS_E_CLASSNOTAVAILABLE for a
    // name the container does not know.
    virtual HRESULT CreateObject(BSTR progId, IDispatch** object) = 0;

protected:
    ~IControlSite() = default;
};

struct IControl : IUnknown {
    static constexpr IID iid = guidOf("{FFD1EAD0-3F51-469D-8FB5-046AC67A7FDA}");
    // 3: the container's site; null takes it away. The control keeps a reference.
    virtual HRESULT SetSite(IControlSite* site) = 0;
    // 4: the control's window. The control owns it: the container may place it
    // in a window of its own but must give it back by Close before that window goes.
    virtual HRESULT GetWindow(WindowHandle* window) = 0;
    // 5: takes the window out of the container's and lets go of the site.
    virtual HRESULT Close() = 0;

protected:
    ~IControl() = default;
};

}  // namespace brindle::platform::com
