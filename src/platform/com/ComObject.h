// Implementing interfaces: ComObject counts references and answers
// QueryInterface for the interfaces it derives from; ModuleCount counts the
// live objects and server locks of one library, which DllCanUnloadNow reports.
#pragma once

#include "platform/com/ComPtr.h"

#include <atomic>
#include <tuple>
#include <type_traits>
#include <utility>

namespace brindle::platform::com {

class ModuleCount {
public:
    void objectCreated() noexcept { ++objects_; }
    void objectDestroyed() noexcept { --objects_; }
    void lock() noexcept { ++locks_; }
    // Never below zero, whatever a caller does.
    void unlock() noexcept {
        long current = locks_.load();
        while (current > 0 && !locks_.compare_exchange_weak(current, current - 1)) {
        }
    }
    long objects() const noexcept { return objects_; }
    long locks() const noexcept { return locks_; }
    bool canUnload() const noexcept { return objects_ == 0 && locks_ == 0; }

private:
    std::atomic<long> objects_{0};
    std::atomic<long> locks_{0};
};

// An object implementing Interfaces...: created with one reference, which
// makeObject hands to a ComPtr, and deleted by its last Release. IUnknown is
// answered with the first interface, IDispatch with the first that derives
// from it; findInterface adds more.
template <class... Interfaces>
class ComObject : public Interfaces... {
    static_assert(sizeof...(Interfaces) > 0);

public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT QueryInterface(const IID& riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = findInterface(riid);
        if (*object == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            // A destructor that tells others (an event to a sink) may see the
            // object taken and given back; that must not delete it twice.
            references_ = kDestroying;
            delete this;
        }
        return left;
    }

    // The references held now, for a holder that must know whether it lent the object out.
    ULONG referenceCount() const { return references_; }

    // The object's identity: the same pointer whichever interface it is asked through.
    IUnknown* identity() { return static_cast<IUnknown*>(static_cast<First*>(this)); }

protected:
    // module, when given, counts this object while it lives; it must outlive it.
    explicit ComObject(ModuleCount* module = nullptr) : module_(module) {
        if (module_) module_->objectCreated();
    }
    virtual ~ComObject() {
        if (module_) module_->objectDestroyed();
    }

    // The library count this object is part of; null when none.
    ModuleCount* module() const { return module_; }

    // The interface pointer for riid without a reference; null when there is none.
    virtual void* findInterface(const IID& riid) {
        if (riid == IUnknown::iid) return identity();
        void* found = nullptr;
        ((found == nullptr && riid == Interfaces::iid ? (found = static_cast<Interfaces*>(this)) : nullptr), ...);
        if (found == nullptr && riid == IDispatch::iid) found = firstDispatch<Interfaces...>();
        return found;
    }

private:
    using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
    static constexpr ULONG kDestroying = 1u << 30;

    template <class I, class... Rest>
    void* firstDispatch() {
        if constexpr (std::is_base_of_v<IDispatch, I>)
            return static_cast<IDispatch*>(static_cast<I*>(this));
        else if constexpr (sizeof...(Rest) > 0)
            return firstDispatch<Rest...>();
        else
            return nullptr;
    }

    std::atomic<ULONG> references_{1};
    ModuleCount* module_;
};

// A new object of class T, owned by the ComPtr.
template <class T, class... Args>
ComPtr<T> makeObject(Args&&... args) {
    return ComPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

}  // namespace brindle::platform::com
