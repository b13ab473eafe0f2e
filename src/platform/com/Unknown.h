// IUnknown and IDispatch, the first seven slots of every interface here, and
// the VARIANT and DISPPARAMS that IDispatch::Invoke carries. Interfaces are
// pure virtual classes whose declaration order is their slot order; they have
// no virtual destructor, which would take slots of its own. Each names its IID
// as the static member iid.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Guid.h"
#include "platform/com/HResult.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace brindle::platform::com {

using ULONG = std::uint32_t;
using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using LONG = std::int32_t;
using BOOL = std::int32_t;
using SHORT = std::int16_t;
using LCID = std::uint32_t;
using DISPID = std::int32_t;
using VARIANT_BOOL = std::int16_t;
using VARTYPE = std::uint16_t;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;
constexpr VARIANT_BOOL toVariantBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

struct IUnknown {
    static constexpr IID iid = guidOf("{00000000-0000-0000-C000-000000000046}");
    // 0: the object's interface riid, added a reference; E_NOINTERFACE and null otherwise.
    virtual HRESULT QueryInterface(const IID& riid, void** object) = 0;
    // 1, 2: the new count, for diagnostics only.
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

// Not provided by this stand-in: GetTypeInfo answers E_NOTIMPL.
struct ITypeInfo;
// Never filled here; callers pass null.
struct EXCEPINFO;

enum : VARTYPE {
    VT_EMPTY = 0,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_BOOL = 11,
    VT_UNKNOWN = 13,
    VT_UI4 = 19,
    VT_BYREF = 0x4000,
};

struct IDispatch;

// A value of one of the kinds above. A VARIANT owns its BSTR and its interface
// reference unless it is VT_BYREF; VariantClear gives them up.
struct VARIANT {
    VARTYPE vt = VT_EMPTY;
    WORD reserved1 = 0, reserved2 = 0, reserved3 = 0;
    union {
        std::int64_t llVal = 0;
        SHORT iVal;
        LONG lVal;
        ULONG ulVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SHORT* piVal;
        LONG* plVal;
        VARIANT_BOOL* pboolVal;
        BSTR* pbstrVal;
    };
};

void VariantInit(VARIANT* value) noexcept;
// Frees an owned BSTR, releases an owned reference, and leaves VT_EMPTY.
HRESULT VariantClear(VARIANT* value) noexcept;

// Owns one VARIANT and clears it when it goes.
class Variant {
public:
    Variant() = default;
    ~Variant() { VariantClear(&value_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    const VARIANT& get() const { return value_; }
    // For a result: clears what is held and gives the place to fill.
    VARIANT* put() {
        VariantClear(&value_);
        return &value_;
    }

private:
    VARIANT value_;
};

// Readers for Invoke's arguments, by value or by reference. They throw
// ComError(DISP_E_TYPEMISMATCH) for a value of another kind.
bool variantBool(const VARIANT& value);
LONG variantLong(const VARIANT& value);
double variantDouble(const VARIANT& value);
std::string variantText(const VARIANT& value);
// Borrowed; null for VT_EMPTY.
IDispatch* variantDispatch(const VARIANT& value);

// Writers into an empty VARIANT (a result); they take an own copy or reference.
void setVariant(VARIANT& value, bool flag);
void setVariant(VARIANT& value, LONG number);
void setVariant(VARIANT& value, double number);
void setVariant(VARIANT& value, std::string_view utf8);
void setVariant(VARIANT& value, IDispatch* object);

// Arguments of Invoke, last argument first; a property's new value is the
// named argument DISPID_PROPERTYPUT.
struct DISPPARAMS {
    VARIANT* rgvarg = nullptr;
    DISPID* rgdispidNamedArgs = nullptr;
    UINT cArgs = 0;
    UINT cNamedArgs = 0;
};

inline constexpr WORD DISPATCH_METHOD = 1;
inline constexpr WORD DISPATCH_PROPERTYGET = 2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 8;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;

struct IDispatch : IUnknown {
    static constexpr IID iid = guidOf("{00020400-0000-0000-C000-000000000046}");
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;                        // 3
    virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;  // 4
    // 5: riid is GUID_NULL; an unknown name gets DISPID_UNKNOWN and DISP_E_UNKNOWNNAME.
    virtual HRESULT GetIDsOfNames(const IID& riid, OLECHAR** names, UINT count, LCID locale, DISPID* ids) = 0;
    // 6: calls member as flags say; result may be null when none is wanted.
    virtual HRESULT Invoke(DISPID member, const IID& riid, LCID locale, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* exception, UINT* argumentError) = 0;

protected:
    ~IDispatch() = default;
};

// IDispatch for an object that offers no late binding: no type information,
// no names, no members. A class that offers some overrides the last two.
template <class Base>
class WithoutLateBinding : public Base {
public:
    using Base::Base;
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(const IID&, OLECHAR**, UINT count, LCID, DISPID* ids) override {
        for (UINT i = 0; ids != nullptr && i < count; ++i) ids[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID, const IID&, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }
};

// The value Invoke is to put into a property: the one DISPID_PROPERTYPUT
// argument. Throws ComError(DISP_E_PARAMNOTFOUND) when it is missing.
const VARIANT& propertyPutValue(const DISPPARAMS* params);

}  // namespace brindle::platform::com
