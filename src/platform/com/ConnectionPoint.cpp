/*
 * Holds at most one event sink and passes events to it through IDispatch. Advise stores the sink,
 * fire calls it, and Unadvise or disconnect lets it go, after which another can connect.
 * References taken on the point count on its container.
 */
#include "platform/com/ConnectionPoint.h"

namespace brindle::platform::com {

HRESULT ConnectionPoint::QueryInterface(const IID& riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (riid != IUnknown::iid && riid != IConnectionPoint::iid) return E_NOINTERFACE;
    *object = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* events) {
    if (events == nullptr) return E_POINTER;
    *events = events_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    return handOut(&container_, container);
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (cookie == nullptr) return E_POINTER;
    *cookie = 0;
    if (sink == nullptr) return E_POINTER;
    if (sink_) return CONNECT_E_ADVISELIMIT;
    void* raw = nullptr;
    // QueryInterface has already added a reference for raw, so it is adopted below without another
    // AddRef.
    if (failed(sink->QueryInterface(events_, &raw)) || raw == nullptr) return CONNECT_E_CANNOTCONNECT;
    // A dispatch event interface is IDispatch with the events' IID.
    sink_ = ComPtr<IDispatch>::adopt(static_cast<IDispatch*>(raw));
    *cookie = kCookie;
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
    if (cookie != kCookie || !sink_) return CONNECT_E_NOCONNECTION;
    sink_.reset();
    return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) {
    if (connections) *connections = nullptr;
    return E_NOTIMPL;
}

// The local copy holds its own reference until Invoke returns, so an Unadvise from inside the
// handler cannot destroy the sink during the call.
HRESULT ConnectionPoint::fire(DISPID member, DISPPARAMS& params) {
    // The sink may disconnect itself while it handles the event.
    const ComPtr<IDispatch> sink = sink_;
    if (!sink) return S_FALSE;
    return sink->Invoke(member, GUID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}

}  // namespace brindle::platform::com
