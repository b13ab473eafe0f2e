// The type library Brindle: its identity, the interfaces IReportButton and
// IReportButtonEvents with their DISPIDs, the coclass ReportButton and the
// enumerations. Registration writes this description into the registry and
// IDispatch answers names and calls by it.
#pragma once

#include "platform/com/Font.h"
#include "platform/com/Unknown.h"

#include <cstdint>
#include <string_view>

namespace brindle::addin {

namespace com = platform::com;

// --- the library ---
inline constexpr com::GUID LIBID_Brindle = com::guidOf("{DE71CFB8-BB8B-48CE-BA52-D4A14D081548}");
// Both numbers go into the type library entry and into the version text of the control class, so a
// change here alters both registrations.
inline constexpr std::uint16_t kLibraryMajorVersion = 1;
inline constexpr std::uint16_t kLibraryMinorVersion = 0;
// LCID 1033 is 0x0409, English (United States).
inline constexpr com::LCID kLibraryLocale = 1033;
inline constexpr const char* kLibraryName = "Brindle";
inline constexpr const char* kLibraryHelpString = "Brindle Library";

// Clients compiled against this id rely on the exact method order and signatures of IReportButton;
// by COM's rules a changed layout needs a new id.
inline constexpr com::IID IID_IReportButton = com::guidOf("{081AA231-9FB9-46FD-8DA9-BD8B243B6AD6}");
inline constexpr com::IID DIID_IReportButtonEvents = com::guidOf("{544C4D6E-835F-4F74-8079-8BB359179EAF}");
// DllGetClassObject serves this class alone, and unregistration looks for this id and the ProgID
// below. If either changes, entries registered under the old one are no longer found for removal.
inline constexpr com::CLSID CLASS_ReportButton = com::guidOf("{149CEA2D-A00C-4509-BBDD-1155C4CD2204}");
inline constexpr const char* kReportButtonHelpString = "ReportButton Control";
inline constexpr const char* kIReportButtonHelpString = "Dispatch interface for ReportButton Control";
inline constexpr const char* kIReportButtonEventsHelpString = "Events interface for ReportButton Control";
// The type-library name, a point and the coclass name.
inline constexpr const char* kReportButtonProgId = "Brindle.ReportButton";

// --- enumerations ---
enum TxActiveFormBorderStyle : std::int32_t { afbNone, afbSingle, afbSunken, afbRaised };
// The values count from 0 in the order written, so poPrintToFit is 2. Callers pass the bare
// number, so inserting a name before others would change what existing callers mean. The fixed
// 32-bit type sets the size of the value in the interface's methods.
enum TxPrintScale : std::int32_t { poNone, poProportional, poPrintToFit };
enum TxMouseButton : std::int32_t { mbLeft, mbRight, mbMiddle };

// An OLE colour: 0x00BBGGRR, or 0x80000000 with the index of a system colour.
using OLE_COLOR = std::uint32_t;
// The high bit marks a system colour and the low byte is its index: 0x0F, or 15, is the button
// face. Read as a plain 0x00BBGGRR value it would give a wrong colour.
inline constexpr OLE_COLOR clBtnFace = 0x8000000F;

// --- DISPIDs ---
namespace dispid {
// The negative ids are the stock ones OLE reserves for caption, background colour, font and
// enabled state, so a container can recognise these properties by id alone. The control's own ids
// run from 201 to 216 and must stay unique among the properties.
inline constexpr com::DISPID Visible = 201, AutoScroll = 202, AutoSize = 203, AxBorderStyle = 204,
                             Caption = -518, Color = -501, Font = -512, KeyPreview = 205, PixelsPerInch = 206,
                             PrintScale = 207, Scaled = 208, Active = 209, DropTarget = 210, HelpFile = 211,
                             ScreenSnap = 212, SnapBuffer = 213, DoubleBuffered = 214, AlignDisabled = 215,
                             VisibleDockClientCount = 216, Enabled = -514;
// These reuse numbers of the properties: 201 is OnActivate here and Visible above. They do not
// clash because events are called on the sink's interface and properties on the control's, so an
// id has a meaning only together with its interface.
inline constexpr com::DISPID OnActivate = 201, OnClick = 202, OnCreate = 203, OnDblClick = 204, OnDestroy = 205,
                             OnDeactivate = 206, OnKeyPress = 207, OnPaint = 208;
}  // namespace dispid

// Tells which accessors a property has in IReportButton: Read stands for a getter alone, ReadWrite
// for a getter and a put, and ReadWriteByReference for a getter, a put and a putref. A property's
// access therefore also gives the number of vtable slots it takes: one, two or three.
enum class PropertyAccess { Read, ReadWrite, ReadWriteByReference };

// One row of the property table. The rows must agree with the methods of IReportButton: 3
// read-only properties, 16 with a put and Font with three accessors make 3 + 32 + 3 = 38 methods,
// which fill slots 7 to 44.
struct PropertyDescription {
    std::string_view name;
    com::DISPID id;
    PropertyAccess access;
};

// IReportButton's properties in vtable order.
inline constexpr PropertyDescription kReportButtonProperties[] = {
    {"Visible", dispid::Visible, PropertyAccess::ReadWrite},
    {"AutoScroll", dispid::AutoScroll, PropertyAccess::ReadWrite},
    {"AutoSize", dispid::AutoSize, PropertyAccess::ReadWrite},
    {"AxBorderStyle", dispid::AxBorderStyle, PropertyAccess::ReadWrite},
    {"Caption", dispid::Caption, PropertyAccess::ReadWrite},
    {"Color", dispid::Color, PropertyAccess::ReadWrite},
    {"Font", dispid::Font, PropertyAccess::ReadWriteByReference},
    {"KeyPreview", dispid::KeyPreview, PropertyAccess::ReadWrite},
    {"PixelsPerInch", dispid::PixelsPerInch, PropertyAccess::ReadWrite},
    {"PrintScale", dispid::PrintScale, PropertyAccess::ReadWrite},
    {"Scaled", dispid::Scaled, PropertyAccess::ReadWrite},
    {"Active", dispid::Active, PropertyAccess::Read},
    {"DropTarget", dispid::DropTarget, PropertyAccess::ReadWrite},
    {"HelpFile", dispid::HelpFile, PropertyAccess::ReadWrite},
    {"ScreenSnap", dispid::ScreenSnap, PropertyAccess::ReadWrite},
    {"SnapBuffer", dispid::SnapBuffer, PropertyAccess::ReadWrite},
    {"DoubleBuffered", dispid::DoubleBuffered, PropertyAccess::ReadWrite},
    {"AlignDisabled", dispid::AlignDisabled, PropertyAccess::Read},
    {"VisibleDockClientCount", dispid::VisibleDockClientCount, PropertyAccess::Read},
    {"Enabled", dispid::Enabled, PropertyAccess::ReadWrite},
};

// Events need no access kind, since a sink is only ever called.
struct EventDescription {
    std::string_view name;
    com::DISPID id;
};

inline constexpr EventDescription kReportButtonEvents[] = {
    {"OnActivate", dispid::OnActivate}, {"OnClick", dispid::OnClick},       {"OnCreate", dispid::OnCreate},
    {"OnDblClick", dispid::OnDblClick}, {"OnDestroy", dispid::OnDestroy},   {"OnDeactivate", dispid::OnDeactivate},
    {"OnKeyPress", dispid::OnKeyPress}, {"OnPaint", dispid::OnPaint},
};

// The dual interface of the control: each property passes straight through
// to the form's property of the same name. Booleans are VARIANT_BOOL, texts BSTR.
struct IReportButton : com::IDispatch {
    static constexpr com::IID iid = IID_IReportButton;
    // Slots count from 0: IUnknown takes 0 to 2 and IDispatch 3 to 6, so the first property method
    // is slot 7. A method inserted or moved shifts the slots after it, and compiled clients would
    // then call the wrong one. VARIANT_BOOL's true is -1, not 1, so values should be tested
    // against 0.
    virtual com::HRESULT get_Visible(com::VARIANT_BOOL* value) = 0;  // 7
    virtual com::HRESULT put_Visible(com::VARIANT_BOOL value) = 0;
    virtual com::HRESULT get_AutoScroll(com::VARIANT_BOOL* value) = 0;
    virtual com::HRESULT put_AutoScroll(com::VARIANT_BOOL value) = 0;
    virtual com::HRESULT get_AutoSize(com::VARIANT_BOOL* value) = 0;
    virtual com::HRESULT put_AutoSize(com::VARIANT_BOOL value) = 0;
    virtual com::HRESULT get_AxBorderStyle(TxActiveFormBorderStyle* value) = 0;
    virtual com::HRESULT put_AxBorderStyle(TxActiveFormBorderStyle value) = 0;
    // By COM's convention the caller owns the string it receives here and frees it, while a string
    // passed to a put remains the caller's.
    virtual com::HRESULT get_Caption(com::BSTR* value) = 0;  // 15
    virtual com::HRESULT put_Caption(com::BSTR value) = 0;
    virtual com::HRESULT get_Color(OLE_COLOR* value) = 0;
    virtual com::HRESULT put_Color(OLE_COLOR value) = 0;
    // By the same convention the caller receives a counted reference and has to release it.
    virtual com::HRESULT get_Font(com::IFontDisp** value) = 0;  // 19
    virtual com::HRESULT put_Font(com::IFontDisp* value) = 0;
    // Shares its DISPID with put_Font; a call through IDispatch tells them apart by its flags,
    // DISPATCH_PROPERTYPUT or DISPATCH_PROPERTYPUTREF.
    virtual com::HRESULT putref_Font(com::IFontDisp* value) = 0;
    virtual com::HRESULT get_KeyPreview(com::VARIANT_BOOL* value) = 0;  // 22
    virtual com::HRESULT put_KeyPreview(com::VARIANT_BOOL value) = 0;
    virtual com::HRESULT get_PixelsPerInch(com::LONG* value) = 0;
    virtual com::HRESULT put_PixelsPerInch(com::LONG value) = 0;
    virtual com::HRESULT get_PrintScale(TxPrintScale* value) = 0;
    virtual com::HRESULT put_PrintScale(TxPrintScale value) = 0;
    virtual com::HRESULT get_Scaled(com::VARIANT_BOOL* value) = 0;
    virtual com::HRESULT put_Scaled(com::VARIANT_BOOL value) = 0;
    // Without a put, Active takes a single slot, so DropTarget starts at 31.
    virtual com::HRESULT get_Active(com::VARIANT_BOOL* value) = 0;  // 30
    virtual com::HRESULT get_DropTarget(com::VARIANT_BOOL* value) = 0;
    virtual com::HRESULT put_DropTarget(com::VARIANT_BOOL value) = 0;
    virtual com::HRESULT get_HelpFile(com::BSTR* value) = 0;
    virtual com::HRESULT put_HelpFile(com::BSTR value) = 0;
    virtual com::HRESULT get_ScreenSnap(com::VARIANT_BOOL* value) = 0;
    virtual com::HRESULT put_ScreenSnap(com::VARIANT_BOOL value) = 0;
    virtual com::HRESULT get_SnapBuffer(com::LONG* value) = 0;
    virtual com::HRESULT put_SnapBuffer(com::LONG value) = 0;
    virtual com::HRESULT get_DoubleBuffered(com::VARIANT_BOOL* value) = 0;
    virtual com::HRESULT put_DoubleBuffered(com::VARIANT_BOOL value) = 0;
    virtual com::HRESULT get_AlignDisabled(com::VARIANT_BOOL* value) = 0;           // 41
    virtual com::HRESULT get_VisibleDockClientCount(com::LONG* value) = 0;          // 42
    virtual com::HRESULT get_Enabled(com::VARIANT_BOOL* value) = 0;                 // 43
    virtual com::HRESULT put_Enabled(com::VARIANT_BOOL value) = 0;                  // 44

protected:
    // Protected, so an interface pointer cannot be deleted from outside; a COM object ends through
    // Release. Making it virtual would add entries to the vtable, whose layout clients depend on.
    ~IReportButton() = default;
};

// The events interface is dispatch-only: a sink is an IDispatch that answers
// DIID_IReportButtonEvents, called with the DISPIDs of kReportButtonEvents.
// OnKeyPress has one argument, Key, a 16-bit integer by reference.

}  // namespace brindle::addin
