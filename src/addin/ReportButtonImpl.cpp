/*
 * Runs the add-in's button as a COM control: it owns a ReportButtonForm, answers calls on its
 * properties and passes the form's events to the connected sink. Properties are reached directly
 * or by name through GetIDsOfNames and Invoke; both ways end in the same accessors, which use read
 * or write to get at the form. SetSite supplies the way back to the host, and a click on the
 * button uses that site to run the export wizard. Construction ends with Initialize, Close takes
 * the form out of its container, and the destructor deletes it.
 */
#include "addin/ReportButtonImpl.h"

#include "addin/HostSettings.h"
#include "addin/ShellFileOperation.h"
#include "addin/VersionInfo.h"
#include "gui/ExportWizardView.h"
#include "platform/Error.h"
#include "platform/I18n.h"
#include "platform/Registry.h"
#include "platform/TextCompare.h"
#include "wizard/ExportWizard.h"

#include <QPushButton>

#include <stdexcept>

namespace brindle::addin {
namespace {

namespace fs = std::filesystem;
using com::HRESULT;
using platform::tr;

constexpr const char* kName = "Brindle";
constexpr const char* kImageFileName = "brindle.bmp";
// N_ only marks the text for the message catalogue; the translation itself is looked up by tr in
// GetDescription, once the catalogue is bound.
constexpr const char* kCredit = N_("Shape export uses Shape Viewer Objects from Ecological Software Solutions (http://www.ecostats.com)");

// A text into a caller's out-parameter.
HRESULT handOutText(const std::string& text, com::BSTR* out) {
    // The out-parameter is cleared before the text is built, so a failure leaves null and not a
    // stale pointer. On success detach gives the string to the caller, who has to free it.
    if (out == nullptr) return com::E_POINTER;
    *out = nullptr;
    return com::guarded([&] {
        *out = com::Bstr(text).detach();
        return com::S_OK;
    });
}

// The dialog's owner for the messages while it is open.
class OwnerScope {
public:
    // Messages shown during the scope get owner as their parent window. The destructor switches to
    // afterwards, also when the dialog is left by an exception.
    OwnerScope(gui::QtUi& ui, QWidget* owner, QWidget* afterwards) : ui_(ui), afterwards_(afterwards) {
        ui_.setOwner(owner);
    }
    ~OwnerScope() { ui_.setOwner(afterwards_); }
    // A copy would switch the owner back a second time, when the copy goes.
    OwnerScope(const OwnerScope&) = delete;
    OwnerScope& operator=(const OwnerScope&) = delete;

private:
    gui::QtUi& ui_;
    QWidget* afterwards_;
};

// IReportButton's accessors called by Invoke, by the kind of their value.
struct Accessors {
    // The type of the member pointer selects the overload, so a single call in Invoke serves
    // booleans, numbers, texts and fonts. Each get fills the VARIANT only after its getter
    // succeeded, and passes a failing status on unchanged.
    IReportButton& control;

    HRESULT get(HRESULT (IReportButton::*getter)(com::VARIANT_BOOL*), com::VARIANT& result) const {
        // For VARIANT_BOOL this overload is preferred to the Number template, which would hand out
        // true as the number -1 instead of a boolean.
        com::VARIANT_BOOL value = 0;
        const HRESULT status = (control.*getter)(&value);
        if (com::succeeded(status)) com::setVariant(result, value != com::VARIANT_FALSE);
        return status;
    }
    template <typename Number>
    HRESULT get(HRESULT (IReportButton::*getter)(Number*), com::VARIANT& result) const {
        // Serves LONG, OLE_COLOR and the enums, all passed as LONG. A system colour turns negative
        // on the way, 0x8000000F becoming -2147483633, but keeps its bits, so put restores the
        // same colour.
        Number value{};
        const HRESULT status = (control.*getter)(&value);
        if (com::succeeded(status)) com::setVariant(result, static_cast<com::LONG>(value));
        return status;
    }
    HRESULT get(HRESULT (IReportButton::*getter)(com::BSTR*), com::VARIANT& result) const {
        com::Bstr value;
        const HRESULT status = (control.*getter)(value.put());
        if (com::succeeded(status)) {
            // detach moves the string into the VARIANT; if value kept it, the text would be freed
            // on return and the caller left with a dangling pointer.
            result.vt = com::VT_BSTR;
            result.bstrVal = value.detach();
        }
        return status;
    }
    HRESULT get(HRESULT (IReportButton::*getter)(com::IFontDisp**), com::VARIANT& result) const {
        com::ComPtr<com::IFontDisp> value;
        const HRESULT status = (control.*getter)(value.put());
        if (com::succeeded(status)) com::setVariant(result, static_cast<com::IDispatch*>(value.get()));
        return status;
    }

    HRESULT put(HRESULT (IReportButton::*setter)(com::VARIANT_BOOL), const com::VARIANT& value) const {
        return (control.*setter)(com::toVariantBool(com::variantBool(value)));
    }
    template <typename Number>
    HRESULT put(HRESULT (IReportButton::*setter)(Number), const com::VARIANT& value) const {
        // The cast accepts numbers that no enumerator has; put_AxBorderStyle and put_PrintScale
        // check the range themselves.
        return (control.*setter)(static_cast<Number>(com::variantLong(value)));
    }
    HRESULT put(HRESULT (IReportButton::*setter)(com::BSTR), const com::VARIANT& value) const {
        const com::Bstr text(com::variantText(value));
        return (control.*setter)(text.get());
    }
    HRESULT put(HRESULT (IReportButton::*setter)(com::IFontDisp*), const com::VARIANT& value) const {
        const com::ComPtr<com::IDispatch> object(com::variantDispatch(value));
        const auto font = object.query<com::IFontDisp>();
        // An object that is no font is a type mismatch. A null object goes on as null, and
        // put_Font answers it with E_POINTER.
        if (object && !font) return com::DISP_E_TYPEMISMATCH;
        return (control.*setter)(font.get());
    }
};

}  // namespace

std::string ReadAddinPath() {
    const platform::Registry registry = platform::Registry::openDefault();
    // A missing registry value gives an empty text, not an error.
    return registry.readString(platform::kHostMachineKey, "Addin Path").value_or("");
}

void CopyFolder(platform::UiServices& ui, const std::string& source, const std::string& destination) {
    const ShellOperationResult copied = ShellCopyFolder(ui, source, destination);
    // The operation can report 0 and still have parts that were aborted, so both are tested.
    // Either one surfaces as the same "Cancelled" error, which Install shows to the user.
    if (copied.result != 0 || copied.anyOperationsAborted) throw platform::Error(tr("Cancelled"));
}

TReportButton::TReportButton(com::ModuleCount& module, std::filesystem::path localeFolder)
    : ComObject(&module),
      localeFolder_(std::move(localeFolder)),
      form_(new ReportButtonForm),
      events_(*this, DIID_IReportButtonEvents) {
    Initialize();
}

TReportButton::~TReportButton() {
    // The form can be gone before the control, hence the test. OnDestroy goes out while the form
    // still exists; then the form is disconnected, so that nothing it raises while being deleted
    // calls back into a control in destruction.
    if (form_) {
        FireEvent(dispid::OnDestroy);
        form_->connectEvents(nullptr);
        delete form_.data();
    }
    // Until here ui_ may still name the form as owner of its messages.
    ui_.setOwner(nullptr);
}

void TReportButton::Initialize() {
    // 1. The form's captions through the catalogue of the domain "brindle".
    form_->translate();
    // 2. Every later lookup of the library answers from the catalogue beside it.
    platform::bindTranslations(localeFolder_);
    // 3. A form hosted as a control: a hidden window of its own, sized to its
    //    content, that the container places; its messages belong to it.
    form_->hide();
    // Setting the property to its own value applies it again: if it is on, the form is fitted to
    // its button once more.
    form_->setAutoSize(form_->autoSize());
    // From now on messages belong to the form; btnBrindleClick changes this only while its dialog
    // is open.
    ui_.setOwner(form_.data());
    // The handler holds a plain this. The destructor deletes the form, so no click can arrive
    // after the control is gone.
    form_->onButtonClick([this] { btnBrindleClick(); });
    // 4. The form's events go to the sink.
    form_->connectEvents(this);
    FormCreate();
}

void TReportButton::FormCreate() {
    form_->translate();
    FireEvent(dispid::OnCreate);
}

// For the events that carry no arguments; OnKeyPress needs one and is sent by FormKeyPress.
void TReportButton::FireEvent(com::DISPID member) {
    com::DISPPARAMS none;
    // A sink's failure is its own affair; the form goes on.
    events_.fire(member, none);
}

// Hands the key to the sink by reference and takes back what the sink left in it. If the sink
// turns 97 into 65, a typed 'a' goes on as 'A'; if it writes 0, ReportButtonForm::keyPress
// swallows the key.
void TReportButton::FormKeyPress(char16_t& key) {
    // Automation passes the key as a signed 16-bit number. Codes from 0x8000 up turn negative,
    // 0x8A9E becoming -30050, and the cast at the end restores them.
    com::SHORT value = static_cast<com::SHORT>(key);
    com::VARIANT argument;
    argument.vt = com::VT_I2 | com::VT_BYREF;
    // The argument points at a local variable, so the sink may write to it only during the call.
    argument.piVal = &value;
    com::DISPPARAMS params;
    params.rgvarg = &argument;
    params.cArgs = 1;
    events_.fire(dispid::OnKeyPress, params);
    key = static_cast<char16_t>(value);
}

// Turns a missing form into an exception. Callers run it inside com::guarded, which makes an
// HRESULT of it before it can cross the COM boundary.
ReportButtonForm& TReportButton::requireForm() const {
    if (!form_) throw com::ComError(com::E_UNEXPECTED, "The control's form no longer exists");
    return *form_;
}

template <typename T, typename Get>
HRESULT TReportButton::read(T* value, Get&& get) {
    // Tested before get runs: a string or font object created for a null pointer would have no
    // owner. *value is assigned only when get has returned, so on failure it keeps its former
    // content; getters of pointers therefore clear it beforehand.
    if (value == nullptr) return com::E_POINTER;
    return com::guarded([&] {
        *value = get(requireForm());
        return com::S_OK;
    });
}

template <typename Set>
HRESULT TReportButton::write(Set&& set) {
    // set runs only with an existing form; without one the caller gets the error of requireForm
    // and nothing is changed.
    return com::guarded([&] {
        set(requireForm());
        return com::S_OK;
    });
}

// Runs one wizard session from start to end. The registry, host and environment are declared
// before the wizard and therefore outlive it, including its destruction. Exceptions stop here and
// become a message, because Qt does not support them passing through its event loop.
void TReportButton::btnBrindleClick() {
    try {
        const platform::Registry registry = platform::Registry::openDefault();
        // Takes the site as it is at this click. Without one the click still gets this far, and
        // SiteHost throws once the settings object is asked for.
        SiteHost host(site_);
        wizard::WizardEnvironment environment(ui_, host, registry);
        std::unique_ptr<wizard::TdlgExportWizard> wizard = wizard::TdlgExportWizard::Create(environment);
        if (!wizard) return;  // refused after its own message
        {
            // The view refers to the wizard, so this block ends the view before the wizard is
            // reset.
            gui::ExportWizardView view(*wizard);
            // Declared after the view and so destroyed before it: ui_ is back on the form before
            // the dialog it pointed to disappears.
            const OwnerScope owner(ui_, &view, form_.data());
            view.exec();
        }
        // Its destruction gives the host's connection back and may still tell something.
        wizard.reset();
    } catch (const std::exception& error) {
        // By now unwinding has ended any OwnerScope, so the message belongs to the form and not to
        // a closed dialog.
        ui_.showError(error.what(), tr("Brindle"));
    }
}

// --- IDispatch ---

HRESULT TReportButton::GetTypeInfoCount(com::UINT* count) {
    // A count of zero tells callers that there is no type information, in line with E_NOTIMPL from
    // GetTypeInfo. Late-bound callers find the properties through GetIDsOfNames instead.
    if (count == nullptr) return com::E_POINTER;
    *count = 0;
    return com::S_OK;
}

HRESULT TReportButton::GetTypeInfo(com::UINT, com::LCID, com::ITypeInfo** info) {
    // Cleared although the call is refused, so the caller has no stale pointer to release.
    if (info) *info = nullptr;
    return com::E_NOTIMPL;
}

HRESULT TReportButton::GetIDsOfNames(const com::IID&, com::OLECHAR** names, com::UINT count, com::LCID,
                                     com::DISPID* ids) {
    if (names == nullptr || ids == nullptr) return com::E_POINTER;
    return com::guarded([&] {
        // An unknown name does not end the loop, so each entry of ids gets a value. Asked for
        // "caption" and "nothing", it fills in the id of Caption and DISPID_UNKNOWN, and returns
        // DISP_E_UNKNOWNNAME for the whole call.
        HRESULT status = com::S_OK;
        for (com::UINT i = 0; i < count; ++i) {
            // A null entry is looked up as an empty name instead of being dereferenced.
            const std::string name = com::utf16ToUtf8(names[i] ? std::u16string_view(names[i]) : std::u16string_view());
            ids[i] = com::DISPID_UNKNOWN;
            for (const PropertyDescription& property : kReportButtonProperties)
                if (platform::equalsIgnoringCase(name, property.name)) ids[i] = property.id;
            if (ids[i] == com::DISPID_UNKNOWN) status = com::DISP_E_UNKNOWNNAME;
        }
        return status;
    });
}

// Maps a property's id to its getter and setter and lets the flags choose between them. The
// generic lambda holds the common part, so a new property needs one case here beside its entry in
// kReportButtonProperties.
HRESULT TReportButton::Invoke(com::DISPID member, const com::IID&, com::LCID, com::WORD flags,
                              com::DISPPARAMS* params, com::VARIANT* result, com::EXCEPINFO*, com::UINT*) {
    return com::guarded([&]() -> HRESULT {
        const Accessors accessors{*this};
        // A caller may read a property and pass no result; the value then goes into this local
        // Variant.
        com::Variant unwanted;
        com::VARIANT& answer = result ? *result : *unwanted.put();
        const auto property = [&](auto getter, auto setter) -> HRESULT {
            // Tests the bit and not the whole value, since callers may combine method call and
            // property get, 1 | 2 = 3. If get and put are both set, get wins.
            if (flags & com::DISPATCH_PROPERTYGET) {
                // Sets the VARIANT to empty without freeing anything, because an out-parameter may
                // arrive with undefined content.
                com::VariantInit(&answer);
                return accessors.get(getter, answer);
            }
            // nullptr in place of a setter marks a read-only property. The put branch is then not
            // compiled, as Accessors has no put for it, and an assignment ends in
            // DISP_E_MEMBERNOTFOUND.
            if constexpr (!std::is_same_v<decltype(setter), std::nullptr_t>) {
                if (flags & (com::DISPATCH_PROPERTYPUT | com::DISPATCH_PROPERTYPUTREF))
                    return accessors.put(setter, com::propertyPutValue(params));
            }
            return com::DISP_E_MEMBERNOTFOUND;
        };
        switch (member) {
            case dispid::Visible: return property(&IReportButton::get_Visible, &IReportButton::put_Visible);
            case dispid::AutoScroll: return property(&IReportButton::get_AutoScroll, &IReportButton::put_AutoScroll);
            case dispid::AutoSize: return property(&IReportButton::get_AutoSize, &IReportButton::put_AutoSize);
            case dispid::AxBorderStyle:
                return property(&IReportButton::get_AxBorderStyle, &IReportButton::put_AxBorderStyle);
            case dispid::Caption: return property(&IReportButton::get_Caption, &IReportButton::put_Caption);
            case dispid::Color: return property(&IReportButton::get_Color, &IReportButton::put_Color);
            case dispid::Font:
                // Font alone has separate setters for the two kinds of assignment; other writable
                // properties use one setter for both.
                if (flags & com::DISPATCH_PROPERTYPUTREF)
                    return property(&IReportButton::get_Font, &IReportButton::putref_Font);
                return property(&IReportButton::get_Font, &IReportButton::put_Font);
            case dispid::KeyPreview: return property(&IReportButton::get_KeyPreview, &IReportButton::put_KeyPreview);
            case dispid::PixelsPerInch:
                return property(&IReportButton::get_PixelsPerInch, &IReportButton::put_PixelsPerInch);
            case dispid::PrintScale: return property(&IReportButton::get_PrintScale, &IReportButton::put_PrintScale);
            case dispid::Scaled: return property(&IReportButton::get_Scaled, &IReportButton::put_Scaled);
            case dispid::Active: return property(&IReportButton::get_Active, nullptr);
            case dispid::DropTarget: return property(&IReportButton::get_DropTarget, &IReportButton::put_DropTarget);
            case dispid::HelpFile: return property(&IReportButton::get_HelpFile, &IReportButton::put_HelpFile);
            case dispid::ScreenSnap: return property(&IReportButton::get_ScreenSnap, &IReportButton::put_ScreenSnap);
            case dispid::SnapBuffer: return property(&IReportButton::get_SnapBuffer, &IReportButton::put_SnapBuffer);
            case dispid::DoubleBuffered:
                return property(&IReportButton::get_DoubleBuffered, &IReportButton::put_DoubleBuffered);
            case dispid::AlignDisabled: return property(&IReportButton::get_AlignDisabled, nullptr);
            case dispid::VisibleDockClientCount: return property(&IReportButton::get_VisibleDockClientCount, nullptr);
            case dispid::Enabled: return property(&IReportButton::get_Enabled, &IReportButton::put_Enabled);
            default: return com::DISP_E_MEMBERNOTFOUND;
        }
    });
}

// --- IReportButton ---

HRESULT TReportButton::get_Visible(com::VARIANT_BOOL* value) {
    // isHidden() tells the form's own state, so the answer stays true while only a parent that is
    // not shown keeps the form off the screen.
    return read(value, [](ReportButtonForm& form) { return com::toVariantBool(!form.isHidden()); });
}
HRESULT TReportButton::put_Visible(com::VARIANT_BOOL value) {
    return write([&](ReportButtonForm& form) { form.setVisible(value != com::VARIANT_FALSE); });
}
HRESULT TReportButton::get_AutoScroll(com::VARIANT_BOOL* value) {
    return read(value, [](ReportButtonForm& form) { return com::toVariantBool(form.autoScroll()); });
}
HRESULT TReportButton::put_AutoScroll(com::VARIANT_BOOL value) {
    return write([&](ReportButtonForm& form) { form.setAutoScroll(value != com::VARIANT_FALSE); });
}
HRESULT TReportButton::get_AutoSize(com::VARIANT_BOOL* value) {
    return read(value, [](ReportButtonForm& form) { return com::toVariantBool(form.autoSize()); });
}
HRESULT TReportButton::put_AutoSize(com::VARIANT_BOOL value) {
    // Switching it on resizes the form at once; switching it off leaves the present size.
    return write([&](ReportButtonForm& form) { form.setAutoSize(value != com::VARIANT_FALSE); });
}
HRESULT TReportButton::get_AxBorderStyle(TxActiveFormBorderStyle* value) {
    return read(value, [](ReportButtonForm& form) { return form.axBorderStyle(); });
}
HRESULT TReportButton::put_AxBorderStyle(TxActiveFormBorderStyle value) {
    // An enum from a COM caller is just a number, so values outside afbNone to afbRaised are
    // refused before the form stores them.
    if (value < afbNone || value > afbRaised) return com::E_INVALIDARG;
    return write([&](ReportButtonForm& form) { form.setAxBorderStyle(value); });
}
HRESULT TReportButton::get_Caption(com::BSTR* value) {
    // read writes only on success, so the pointer is cleared first; after a failure the caller
    // finds null. get_Font and get_HelpFile do the same.
    if (value) *value = nullptr;
    return read(value, [](ReportButtonForm& form) { return com::Bstr(form.caption()).detach(); });
}
HRESULT TReportButton::put_Caption(com::BSTR value) {
    return write([&](ReportButtonForm& form) { form.setCaption(com::toUtf8(value)); });
}
HRESULT TReportButton::get_Color(OLE_COLOR* value) {
    return read(value, [](ReportButtonForm& form) { return form.color(); });
}
HRESULT TReportButton::put_Color(OLE_COLOR value) {
    return write([&](ReportButtonForm& form) { form.setColor(value); });
}
HRESULT TReportButton::get_Font(com::IFontDisp** value) {
    if (value) *value = nullptr;
    return read(value, [&](ReportButtonForm& form) -> com::IFontDisp* {
        // Builds a new font object from the form's present font for each call. It gets a copy of
        // the description, so the form's font changes only through put_Font or putref_Font. detach
        // leaves the reference to the caller.
        return com::makeObject<com::FontObject>(form.fontDescription(), module()).detach();
    });
}
HRESULT TReportButton::put_Font(com::IFontDisp* value) {
    if (value == nullptr) return com::E_POINTER;
    return write([&](ReportButtonForm& form) { form.setFontDescription(com::readFont(*value)); });
}
// By reference or by value makes no difference: the font's description is copied, and later
// changes to the caller's object do not reach the form.
HRESULT TReportButton::putref_Font(com::IFontDisp* value) { return put_Font(value); }
HRESULT TReportButton::get_KeyPreview(com::VARIANT_BOOL* value) {
    return read(value, [](ReportButtonForm& form) { return com::toVariantBool(form.keyPreview()); });
}
HRESULT TReportButton::put_KeyPreview(com::VARIANT_BOOL value) {
    return write([&](ReportButtonForm& form) { form.setKeyPreview(value != com::VARIANT_FALSE); });
}
HRESULT TReportButton::get_PixelsPerInch(com::LONG* value) {
    return read(value, [](ReportButtonForm& form) { return static_cast<com::LONG>(form.pixelsPerInch()); });
}
HRESULT TReportButton::put_PixelsPerInch(com::LONG value) {
    return write([&](ReportButtonForm& form) { form.setPixelsPerInch(value); });
}
HRESULT TReportButton::get_PrintScale(TxPrintScale* value) {
    return read(value, [](ReportButtonForm& form) { return form.printScale(); });
}
HRESULT TReportButton::put_PrintScale(TxPrintScale value) {
    // Same guard as in put_AxBorderStyle, here for poNone to poPrintToFit.
    if (value < poNone || value > poPrintToFit) return com::E_INVALIDARG;
    return write([&](ReportButtonForm& form) { form.setPrintScale(value); });
}
HRESULT TReportButton::get_Scaled(com::VARIANT_BOOL* value) {
    return read(value, [](ReportButtonForm& form) { return com::toVariantBool(form.scaled()); });
}
HRESULT TReportButton::put_Scaled(com::VARIANT_BOOL value) {
    return write([&](ReportButtonForm& form) { form.setScaled(value != com::VARIANT_FALSE); });
}
HRESULT TReportButton::get_Active(com::VARIANT_BOOL* value) {
    // Answers for the window the form belongs to, so it can be true while the focus is on another
    // control of that window.
    return read(value, [](ReportButtonForm& form) { return com::toVariantBool(form.isActiveWindow()); });
}
HRESULT TReportButton::get_DropTarget(com::VARIANT_BOOL* value) {
    // Kept in Qt's own acceptDrops setting; the form has no field for it.
    return read(value, [](ReportButtonForm& form) { return com::toVariantBool(form.acceptDrops()); });
}
HRESULT TReportButton::put_DropTarget(com::VARIANT_BOOL value) {
    return write([&](ReportButtonForm& form) { form.setAcceptDrops(value != com::VARIANT_FALSE); });
}
HRESULT TReportButton::get_HelpFile(com::BSTR* value) {
    if (value) *value = nullptr;
    return read(value, [](ReportButtonForm& form) { return com::Bstr(form.helpFile()).detach(); });
}
HRESULT TReportButton::put_HelpFile(com::BSTR value) {
    return write([&](ReportButtonForm& form) { form.setHelpFile(com::toUtf8(value)); });
}
HRESULT TReportButton::get_ScreenSnap(com::VARIANT_BOOL* value) {
    return read(value, [](ReportButtonForm& form) { return com::toVariantBool(form.screenSnap()); });
}
HRESULT TReportButton::put_ScreenSnap(com::VARIANT_BOOL value) {
    return write([&](ReportButtonForm& form) { form.setScreenSnap(value != com::VARIANT_FALSE); });
}
HRESULT TReportButton::get_SnapBuffer(com::LONG* value) {
    return read(value, [](ReportButtonForm& form) { return static_cast<com::LONG>(form.snapBuffer()); });
}
HRESULT TReportButton::put_SnapBuffer(com::LONG value) {
    return write([&](ReportButtonForm& form) { form.setSnapBuffer(value); });
}
HRESULT TReportButton::get_DoubleBuffered(com::VARIANT_BOOL* value) {
    return read(value, [](ReportButtonForm& form) { return com::toVariantBool(form.doubleBuffered()); });
}
HRESULT TReportButton::put_DoubleBuffered(com::VARIANT_BOOL value) {
    return write([&](ReportButtonForm& form) { form.setDoubleBuffered(value != com::VARIANT_FALSE); });
}
HRESULT TReportButton::get_AlignDisabled(com::VARIANT_BOOL* value) {
    return read(value, [](ReportButtonForm& form) { return com::toVariantBool(form.alignDisabled()); });
}
HRESULT TReportButton::get_VisibleDockClientCount(com::LONG* value) {
    return read(value, [](ReportButtonForm& form) { return static_cast<com::LONG>(form.visibleDockClientCount()); });
}
HRESULT TReportButton::get_Enabled(com::VARIANT_BOOL* value) {
    // Unlike get_Visible this depends on the parents too: under a disabled parent it answers false
    // even after Enabled was set to true.
    return read(value, [](ReportButtonForm& form) { return com::toVariantBool(form.isEnabled()); });
}
HRESULT TReportButton::put_Enabled(com::VARIANT_BOOL value) {
    return write([&](ReportButtonForm& form) { form.setEnabled(value != com::VARIANT_FALSE); });
}

// --- IAddinIdentity ---

HRESULT TReportButton::GetName(com::BSTR* name) { return handOutText(kName, name); }

HRESULT TReportButton::GetDescription(com::BSTR* description) {
    if (description == nullptr) return com::E_POINTER;
    *description = nullptr;
    return com::guarded([&] {
        // Reads the version from the library file in the host's add-in folder at each call; the
        // text is not cached.
        const std::string version = GetFileVersionText(ReadAddinPath() + "/" + kLibraryFileName);
        return handOutText(std::string(kName) + ": " + tr("description") + "\r\n" + tr("Version") + " " + version +
                               "\r\n\r\n" + tr(kCredit),
                           description);
    });
}

HRESULT TReportButton::GetImageFileName(com::BSTR* fileName) { return handOutText(kImageFileName, fileName); }

// Copies the "Brindle" and "locale" folders from beside the given file to the host's add-in
// folder. Failure to copy is told to the user and not to the host, which gets S_OK all the same.
HRESULT TReportButton::Install(com::BSTR path) {
    return com::guarded([&] {
        const std::string addinPath = ReadAddinPath();
        // parent_path() drops the file name together with its slash, so one is added again:
        // "C:/setup/lib.dll" gives "C:/setup/".
        const std::string sourceDir = fs::path(com::toUtf8(path)).parent_path().string() + "/";
        // Source and target are the same folder, so there is nothing to copy.
        if (addinPath == sourceDir) return com::S_OK;
        try {
            CopyFolder(ui_, sourceDir + "Brindle", addinPath);
            CopyFolder(ui_, sourceDir + "locale", addinPath);
        } catch (const std::exception& error) {
            // The first copy that fails skips the other, so the reason is followed by instructions
            // that name both folders.
            ui_.showMessage(error.what());
            ui_.showMessage(platform::formatText(
                tr("You can complete the installation by copying the %s and %s folder to %s and %s respectively."),
                {sourceDir + "Brindle/", sourceDir + "locale/", addinPath + "Brindle/", addinPath + "locale/"}));
        }
        return com::S_OK;
    });
}

// --- IFormAttachment ---

HRESULT TReportButton::GetFormClassName(com::BSTR* className) { return handOutText(kHostFormClassName, className); }
// Slot8 to Slot10 accept the call and do nothing.
HRESULT TReportButton::Slot8(com::LONG, com::LONG) { return com::S_OK; }
HRESULT TReportButton::Slot9() { return com::S_OK; }
HRESULT TReportButton::Slot10() { return com::S_OK; }

// Finds the button panel on the host's form and has the host embed this control in it. A failure
// of the embedding is returned with the host's own HRESULT.
HRESULT TReportButton::AttachToForm(com::IHostForm* form) {
    if (form == nullptr) return com::E_POINTER;
    return com::guarded([&] {
        com::ComPtr<com::IDispatch> control;
        com::check(form->FindControl(com::Bstr(kButtonPanelName).get(), control.put()),
                   "Finding the host form's panel pnlButtons");
        // The lookup can succeed and still yield no object, so this is tested apart from the
        // HRESULT.
        if (!control) throw com::ComError(com::E_FAIL, "The host form has no control pnlButtons");
        const auto panel = com::require<com::IHostPanel>(control, "The host form's control pnlButtons");
        // The size is that of the button, 113 by 23 as built, so the host reserves no more room
        // than the button takes.
        const QRect button = requireForm().btnBrindle().geometry();
        return form->EmbedControl(identity(), CLASS_ReportButton, panel.get(), kButtonLeft, kButtonTop,
                                  button.width(), button.height());
    });
}

HRESULT TReportButton::Slot12() { return com::S_OK; }
HRESULT TReportButton::Slot13() { return com::S_OK; }
HRESULT TReportButton::Slot14() { return com::S_OK; }

HRESULT TReportButton::Slot15(com::VARIANT_BOOL* answer) {
    // Answers yes without looking at any state; a COM true is -1, not 1.
    if (answer == nullptr) return com::E_POINTER;
    *answer = com::VARIANT_TRUE;
    return com::S_OK;
}

// --- IConnectionPointContainer ---

HRESULT TReportButton::EnumConnectionPoints(com::IEnumConnectionPoints** points) {
    if (points) *points = nullptr;
    // Points cannot be enumerated; a sink has to ask FindConnectionPoint for the event interface
    // by its id.
    return com::E_NOTIMPL;
}

HRESULT TReportButton::FindConnectionPoint(const com::IID& events, com::IConnectionPoint** point) {
    if (point == nullptr) return com::E_POINTER;
    *point = nullptr;
    // There is one event interface. A request for another is refused with *point already null.
    if (events != DIID_IReportButtonEvents) return com::CONNECT_E_NOCONNECTION;
    return com::handOut(static_cast<com::IConnectionPoint*>(&events_), point);
}

// --- IControl ---

HRESULT TReportButton::SetSite(com::IControlSite* site) {
    // Replaces the earlier site. It is first used when the button is clicked, so it may be set at
    // any time before that.
    site_ = com::ComPtr<com::IControlSite>(site);
    return com::S_OK;
}

HRESULT TReportButton::GetWindow(com::WindowHandle* window) {
    if (window == nullptr) return com::E_POINTER;
    *window = nullptr;
    // Hands out the form as a plain QWidget for the container to place. The control still owns it
    // and deletes it in its destructor.
    return com::guarded([&] {
        *window = static_cast<QWidget*>(&requireForm());
        return com::S_OK;
    });
}

HRESULT TReportButton::Close() {
    return com::guarded([&] {
        // Lets go of the container first, so a click after Close finds no site.
        site_.reset();
        if (form_) {
            form_->hide();
            // Takes the form out of the container's window; as a child it would be deleted
            // together with that parent. It lives on, so its properties can still be read after
            // Close.
            form_->setParent(nullptr);
        }
        return com::S_OK;
    });
}

}  // namespace brindle::addin
