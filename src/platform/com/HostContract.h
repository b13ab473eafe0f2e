// The interfaces between a records host and its add-in controls: what the
// control answers (identity, the form it joins), what the host's forms offer
// (finding a control, embedding one), and the host's settings object that
// hands out its open database connection. Slot numbers count IUnknown's three
// and IDispatch's four methods first; texts are BSTRs, booleans VARIANT_BOOL.
#pragma once

#include "platform/com/Unknown.h"

namespace brindle::db { class Connection; }

namespace brindle::platform::com {

// The ProgID of the host's settings object.
inline constexpr const char* kHostSettingsProgId = "Recorder2000.AutoApplicationSettings";

// Implemented by an add-in control.
struct IAddinIdentity : IDispatch {
    static constexpr IID iid = guidOf("{801EBEA7-91CE-11D3-B564-005004B0B698}");
    virtual HRESULT GetName(BSTR* name) = 0;                // 7
    virtual HRESULT GetDescription(BSTR* description) = 0;  // 8
    virtual HRESULT GetImageFileName(BSTR* fileName) = 0;   // 9
    // 10: path is the add-in library file the host installs from.
    virtual HRESULT Install(BSTR path) = 0;

protected:
    ~IAddinIdentity() = default;
};

struct IHostPanel : IDispatch {
    static constexpr IID iid = guidOf("{801EBEB5-91CE-11D3-B564-005004B0B698}");

protected:
    ~IHostPanel() = default;
};

// A host form as an add-in sees it; handed over without a query, so its IID
// is our own.
struct IHostForm : IDispatch {
    static constexpr IID iid = guidOf("{5988B99C-C230-4AF0-93DB-ED10DD0F4D06}");
    // 7: the form's control of that name; null (and S_FALSE) when it has none.
    virtual HRESULT FindControl(BSTR name, IDispatch** control) = 0;
    // 8: places a control of class classId, on behalf of the add-in control
    // control, in parent at the rectangle given in the parent's pixels.
    virtual HRESULT EmbedControl(IUnknown* control, CLSID classId, IHostPanel* parent, LONG left, LONG top,
                                 LONG width, LONG height) = 0;

protected:
    ~IHostForm() = default;
};

// Implemented by an add-in control that joins a host form. The host's meaning
// of the slots without names is unknown; a control answers them as stated.
struct IFormAttachment : IDispatch {
    static constexpr IID iid = guidOf("{801EBEC1-91CE-11D3-B564-005004B0B698}");
    virtual HRESULT GetFormClassName(BSTR* className) = 0;  // 7
    virtual HRESULT Slot8(LONG first, LONG second) = 0;     // 8
    virtual HRESULT Slot9() = 0;                            // 9
    virtual HRESULT Slot10() = 0;                           // 10
    virtual HRESULT AttachToForm(IHostForm* form) = 0;      // 11
    virtual HRESULT Slot12() = 0;                           // 12
    virtual HRESULT Slot13() = 0;                           // 13
    virtual HRESULT Slot14() = 0;                           // 14
    virtual HRESULT Slot15(VARIANT_BOOL* answer) = 0;       // 15

protected:
    ~IFormAttachment() = default;
};

// The platform's database connection object (ADO's _Connection), standing in
// for the host's open connection.
struct _Connection : IDispatch {
    static constexpr IID iid = guidOf("{00000550-0000-0010-8000-00AA006D2EA4}");
    // 7: the records database connection behind this object. It stays the
    // host's: valid while this object lives and the host keeps it open; never
    // closed or reconfigured by whoever borrows it. E_UNEXPECTED once the host
    // has closed it.
    virtual HRESULT GetDatabaseConnection(db::Connection** connection) = 0;

protected:
    ~_Connection() = default;
};

// The host's data access object, used without a query; its IID is our own.
struct IDataAccess : IDispatch {
    static constexpr IID iid = guidOf("{B7ABE0FD-5950-4182-A3EF-ADC9ECE6ED6E}");
    // 7: the host's open connection as an object that answers _Connection.
    virtual HRESULT GetConnection(IDispatch** connection) = 0;

protected:
    ~IDataAccess() = default;
};

// The host's settings object. The add-in calls slot 29 only; the slots before
// it belong to the host, which may answer them E_NOTIMPL.
struct IRecorder2000 : IDispatch {
    static constexpr IID iid = guidOf("{801EBEA5-91CE-11D3-B564-005004B0B698}");
    virtual HRESULT Slot7() = 0;
    virtual HRESULT Slot8() = 0;
    virtual HRESULT Slot9() = 0;
    virtual HRESULT Slot10() = 0;
    virtual HRESULT Slot11() = 0;
    virtual HRESULT Slot12() = 0;
    virtual HRESULT Slot13() = 0;
    virtual HRESULT Slot14() = 0;
    virtual HRESULT Slot15() = 0;
    virtual HRESULT Slot16() = 0;
    virtual HRESULT Slot17() = 0;
    virtual HRESULT Slot18() = 0;
    virtual HRESULT Slot19() = 0;
    virtual HRESULT Slot20() = 0;
    virtual HRESULT Slot21() = 0;
    virtual HRESULT Slot22() = 0;
    virtual HRESULT Slot23() = 0;
    virtual HRESULT Slot24() = 0;
    virtual HRESULT Slot25() = 0;
    virtual HRESULT Slot26() = 0;
    virtual HRESULT Slot27() = 0;
    virtual HRESULT Slot28() = 0;
    virtual HRESULT GetDataAccess(IDataAccess** dataAccess) = 0;  // 29

protected:
    ~IRecorder2000() = default;
};

}  // namespace brindle::platform::com
