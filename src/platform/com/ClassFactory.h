// IClassFactory and a factory that makes its objects with a function.
#pragma once

#include "platform/com/ComObject.h"

#include <functional>

namespace brindle::platform::com {

struct IClassFactory : IUnknown {
    static constexpr IID iid = guidOf("{00000001-0000-0000-C000-000000000046}");
    // 3: a new object's interface riid; an outer object (aggregation) is refused.
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& riid, void** object) = 0;
    // 4: a lock keeps the library loaded although no object lives.
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

class ClassFactory final : public ComObject<IClassFactory> {
public:
    // Makes one object; may throw, which CreateInstance turns into its HRESULT.
    using Create = std::function<ComPtr<IUnknown>()>;

    // Counts itself and its locks in module, which must outlive it.
    ClassFactory(ModuleCount& module, Create create)
        : ComObject(&module), module_(module), create_(std::move(create)) {}

    HRESULT CreateInstance(IUnknown* outer, const IID& riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        return guarded([&] {
            const ComPtr<IUnknown> made = create_();
            return made->QueryInterface(riid, object);
        });
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock)
            module_.lock();
        else
            module_.unlock();
        return S_OK;
    }

private:
    ModuleCount& module_;
    Create create_;
};

}  // namespace brindle::platform::com
