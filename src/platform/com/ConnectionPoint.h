// Connection points: how a host connects its sink to a control's events. A
// ConnectionPoint lives inside its container and shares its references; it
// takes one sink of a dispatch event interface and fires events at it.
#pragma once

#include "platform/com/ComPtr.h"

namespace brindle::platform::com {

// Enumerations of connections are not provided by this stand-in.
struct IEnumConnections;
struct IEnumConnectionPoints;
struct IConnectionPointContainer;

struct IConnectionPoint : IUnknown {
    static constexpr IID iid = guidOf("{B196B286-BAB4-101A-B69C-00AA00341D07}");
    virtual HRESULT GetConnectionInterface(IID* events) = 0;                               // 3
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;  // 4
    // 5: connects sink, which must answer the event interface; cookie identifies it for Unadvise.
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;                          // 6
    virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;  // 7

protected:
    ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
    static constexpr IID iid = guidOf("{B196B284-BAB4-101A-B69C-00AA00341D07}");
    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;          // 3
    virtual HRESULT FindConnectionPoint(const IID& events, IConnectionPoint** point) = 0;  // 4

protected:
    ~IConnectionPointContainer() = default;
};

class ConnectionPoint final : public IConnectionPoint {
public:
    // container owns this point and must outlive it; events is the dispatch
    // event interface a sink must answer.
    ConnectionPoint(IConnectionPointContainer& container, const IID& events)
        : container_(container), events_(events) {}
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    const IID& events() const { return events_; }

    HRESULT QueryInterface(const IID& riid, void** object) override;
    ULONG AddRef() override { return container_.AddRef(); }
    ULONG Release() override { return container_.Release(); }
    HRESULT GetConnectionInterface(IID* events) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    // A second sink is refused with CONNECT_E_ADVISELIMIT, one without the
    // event interface with CONNECT_E_CANNOTCONNECT.
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;
    HRESULT EnumConnections(IEnumConnections** connections) override;

    // The connected sink; null when there is none.
    IDispatch* sink() const { return sink_.get(); }
    // Calls member on the sink with params (a method call); S_FALSE without a
    // sink, else what the sink answers.
    HRESULT fire(DISPID member, DISPPARAMS& params);
    // Lets go of the sink, e.g. when the container closes.
    void disconnect() { sink_.reset(); }

private:
    static constexpr DWORD kCookie = 1;

    IConnectionPointContainer& container_;
    IID events_;
    ComPtr<IDispatch> sink_;
};

}  // namespace brindle::platform::com
