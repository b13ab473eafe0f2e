// HRESULT codes, the error that carries one through C++ code, and guarded(),
// which every COM entry point uses so that no exception crosses the boundary.
#pragma once

#include "platform/Error.h"

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

namespace brindle::platform::com {

using HRESULT = std::int32_t;

constexpr HRESULT makeHResult(std::uint32_t code) { return static_cast<HRESULT>(code); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = makeHResult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = makeHResult(0x80004002);
inline constexpr HRESULT E_POINTER = makeHResult(0x80004003);
inline constexpr HRESULT E_FAIL = makeHResult(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = makeHResult(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = makeHResult(0x80070005);
inline constexpr HRESULT E_OUTOFMEMORY = makeHResult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = makeHResult(0x80070057);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = makeHResult(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = makeHResult(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = makeHResult(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = makeHResult(0x80020006);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = makeHResult(0x8002000E);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = makeHResult(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = makeHResult(0x80040111);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = makeHResult(0x80040200);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = makeHResult(0x80040201);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = makeHResult(0x80040202);
inline constexpr HRESULT SELFREG_E_TYPELIB = makeHResult(0x80040200);
inline constexpr HRESULT SELFREG_E_CLASS = makeHResult(0x80040201);

constexpr bool succeeded(HRESULT result) { return result >= 0; }
constexpr bool failed(HRESULT result) { return result < 0; }

// "0x80004005", the form people quote and search for.
std::string formatHResult(HRESULT result);

// An error inside C++ code that knows the HRESULT it should become.
class ComError : public platform::Error {
public:
    ComError(HRESULT result, const std::string& message) : platform::Error(message), result_(result) {}
    HRESULT result() const { return result_; }

private:
    HRESULT result_;
};

// Throws ComError(result, what + the code) when result is a failure; passes successes on.
HRESULT check(HRESULT result, const char* what);

// Runs body (which returns an HRESULT) and turns whatever leaves it into a
// failing HRESULT: a ComError its own code, a lack of memory E_OUTOFMEMORY,
// any other exception E_FAIL, anything else E_UNEXPECTED.
template <typename Body>
HRESULT guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const ComError& error) {
        return failed(error.result()) ? error.result() : E_FAIL;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::exception&) {
        return E_FAIL;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // namespace brindle::platform::com
