/*
 * Reads, writes and clears the VARIANTs that Invoke carries. The readers choose the union member
 * by vt and throw through mismatch() for kinds they do not take. The writers do not clear first,
 * so a target that still owns a text or reference would lose it.
 */
#include "platform/com/Unknown.h"

namespace brindle::platform::com {
namespace {

[[noreturn]] void mismatch() { throw ComError(DISP_E_TYPEMISMATCH, "The value is of another kind"); }

}  // namespace

void VariantInit(VARIANT* value) noexcept {
    value->vt = VT_EMPTY;
    // The eight-byte member spans the union, so no old pointer remains.
    value->llVal = 0;
}

HRESULT VariantClear(VARIANT* value) noexcept {
    if (value == nullptr) return E_POINTER;
    // A by-reference kind such as VT_BSTR | VT_BYREF matches no case here, so what it points to is
    // left to its owner.
    switch (value->vt) {
        case VT_BSTR: SysFreeString(value->bstrVal); break;
        case VT_UNKNOWN:
            if (value->punkVal) value->punkVal->Release();
            break;
        case VT_DISPATCH:
            if (value->pdispVal) value->pdispVal->Release();
            break;
        default: break;
    }
    VariantInit(value);
    return S_OK;
}

bool variantBool(const VARIANT& value) {
    switch (value.vt) {
        // Any non-zero value counts as true, not only VARIANT_TRUE.
        case VT_BOOL: return value.boolVal != VARIANT_FALSE;
        case VT_BOOL | VT_BYREF: return *value.pboolVal != VARIANT_FALSE;
        case VT_I2: return value.iVal != 0;
        case VT_I4: return value.lVal != 0;
        default: mismatch();
    }
}

LONG variantLong(const VARIANT& value) {
    switch (value.vt) {
        case VT_I4: return value.lVal;
        case VT_I4 | VT_BYREF: return *value.plVal;
        case VT_I2: return value.iVal;
        case VT_I2 | VT_BYREF: return *value.piVal;
        // Values above 2147483647 turn negative: 4294967295 becomes -1.
        case VT_UI4: return static_cast<LONG>(value.ulVal);
        // True gives -1, the value of VARIANT_TRUE, not 1.
        case VT_BOOL: return value.boolVal;
        default: mismatch();
    }
}

double variantDouble(const VARIANT& value) {
    switch (value.vt) {
        case VT_R8: return value.dblVal;
        case VT_I4: return value.lVal;
        case VT_I2: return value.iVal;
        default: mismatch();
    }
}

std::string variantText(const VARIANT& value) {
    switch (value.vt) {
        case VT_BSTR: return toUtf8(value.bstrVal);
        case VT_BSTR | VT_BYREF: return toUtf8(*value.pbstrVal);
        default: mismatch();
    }
}

IDispatch* variantDispatch(const VARIANT& value) {
    switch (value.vt) {
        case VT_DISPATCH: return value.pdispVal;
        case VT_EMPTY: return nullptr;
        default: mismatch();
    }
}

void setVariant(VARIANT& value, bool flag) {
    value.vt = VT_BOOL;
    value.boolVal = toVariantBool(flag);
}

void setVariant(VARIANT& value, LONG number) {
    value.vt = VT_I4;
    value.lVal = number;
}

void setVariant(VARIANT& value, double number) {
    value.vt = VT_R8;
    value.dblVal = number;
}

void setVariant(VARIANT& value, std::string_view utf8) {
    // The text is made before the kind is set: if making it throws, the VARIANT is still empty and
    // clearing it frees nothing.
    value.bstrVal = Bstr(utf8).detach();
    value.vt = VT_BSTR;
}

void setVariant(VARIANT& value, IDispatch* object) {
    // This reference belongs to the VARIANT, and VariantClear releases it. A null object is stored
    // as VT_DISPATCH too.
    if (object) object->AddRef();
    value.vt = VT_DISPATCH;
    value.pdispVal = object;
}

// Named arguments come first in rgvarg, so one index serves both arrays; a plain property put has
// its value at 0. Null params end in the same error as a missing value.
const VARIANT& propertyPutValue(const DISPPARAMS* params) {
    if (params != nullptr)
        for (UINT i = 0; i < params->cNamedArgs && i < params->cArgs; ++i)
            if (params->rgdispidNamedArgs[i] == DISPID_PROPERTYPUT) return params->rgvarg[i];
    throw ComError(DISP_E_PARAMNOTFOUND, "The property's new value is missing");
}

}  // namespace brindle::platform::com
