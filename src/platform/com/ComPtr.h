// ComPtr: the one owner of an interface reference, released when it goes.
#pragma once

#include "platform/com/Unknown.h"

#include <cstddef>
#include <utility>

namespace brindle::platform::com {

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a reference of its own on object.
    explicit ComPtr(T* object) : object_(object) {
        if (object_) object_->AddRef();
    }
    // Takes over the reference the caller holds (a new object, an out-parameter).
    static ComPtr adopt(T* object) {
        ComPtr owner;
        owner.object_ = object;
        return owner;
    }
    ComPtr(const ComPtr& other) : ComPtr(other.object_) {}
    ComPtr(ComPtr&& other) noexcept : object_(other.detach()) {}
    template <class U>
    ComPtr(ComPtr<U>&& other) noexcept : object_(other.detach()) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~ComPtr() { reset(); }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

    void reset() noexcept {
        if (T* object = std::exchange(object_, nullptr)) object->Release();
    }
    // For an out-parameter: lets go of what is held and gives the place to fill.
    T** put() noexcept {
        reset();
        return &object_;
    }
    // Hands the reference over.
    T* detach() noexcept { return std::exchange(object_, nullptr); }

    // Interface I of the same object; empty when the object lacks it.
    template <class I>
    ComPtr<I> query() const {
        if (object_ == nullptr) return {};
        void* raw = nullptr;
        if (failed(object_->QueryInterface(I::iid, &raw)) || raw == nullptr) return {};
        return ComPtr<I>::adopt(static_cast<I*>(raw));
    }

private:
    template <class>
    friend class ComPtr;
    T* object_ = nullptr;
};

// Interface I of object; throws ComError(E_NOINTERFACE) naming what when it lacks it.
template <class I, class T>
ComPtr<I> require(const ComPtr<T>& object, const char* what) {
    ComPtr<I> answer = object.template query<I>();
    if (!answer) throw ComError(E_NOINTERFACE, std::string(what) + " lacks the interface it needs");
    return answer;
}

// Fills an out-parameter with a reference of its own; E_POINTER without one.
template <class I>
HRESULT handOut(I* object, I** out) {
    if (out == nullptr) return E_POINTER;
    if (object) object->AddRef();
    *out = object;
    return S_OK;
}

}  // namespace brindle::platform::com
