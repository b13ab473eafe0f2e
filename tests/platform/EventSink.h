// A sink for a dispatch event interface that records the events it gets and
// lets a test act on each one (e.g. change a by-reference argument).
#pragma once

#include "platform/com/ComObject.h"

#include <functional>
#include <vector>

namespace brindle_test {

namespace com = brindle::platform::com;

class RecordingSink final : public com::WithoutLateBinding<com::ComObject<com::IDispatch>> {
public:
    // events is the IID the sink answers besides IUnknown and IDispatch.
    explicit RecordingSink(const com::IID& events) : events_(events) {}

    com::HRESULT Invoke(com::DISPID member, const com::IID&, com::LCID, com::WORD flags, com::DISPPARAMS* params,
                        com::VARIANT*, com::EXCEPINFO*, com::UINT*) override {
        received.push_back(member);
        methodCalls = methodCalls && flags == com::DISPATCH_METHOD;
        if (onEvent && params != nullptr) onEvent(member, *params);
        return com::S_OK;
    }

    std::vector<com::DISPID> received;
    bool methodCalls = true;  // every event came as a method call
    std::function<void(com::DISPID, com::DISPPARAMS&)> onEvent;

protected:
    void* findInterface(const com::IID& riid) override {
        if (riid == events_) return static_cast<com::IDispatch*>(this);
        return WithoutLateBinding::findInterface(riid);
    }

private:
    com::IID events_;
};

}  // namespace brindle_test
