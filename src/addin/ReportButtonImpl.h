// TReportButton: the ReportButton control. It answers the host's add-in
// interfaces (identity, install, the form it joins), passes IReportButton's
// properties through to its form, fires the form's events at a connected
// sink, and opens the export wizard when btnBrindle is clicked. No error
// leaves a COM method: each returns it as a failing HRESULT.
#pragma once

#include "addin/Brindle_TLB.h"
#include "addin/ReportButtonForm.h"
#include "gui/QtUi.h"
#include "platform/com/ComObject.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/ControlHosting.h"
#include "platform/com/HostContract.h"

#include <QPointer>

#include <filesystem>
#include <string>

namespace brindle::addin {

// The add-in library's file name in the add-in folder.
inline constexpr const char* kLibraryFileName = "Brindle.so";
// The host form whose button panel receives the control.
inline constexpr const char* kHostFormClassName = "TfrmFilterResult";
inline constexpr const char* kButtonPanelName = "pnlButtons";
inline constexpr int kButtonLeft = 129;
inline constexpr int kButtonTop = 6;

// The host's "Addin Path" (HKEY_LOCAL_MACHINE), ending in a separator; empty
// when the registry lacks it.
std::string ReadAddinPath();

// Copies the folder source into destination through the shell; throws
// std::runtime_error with the translation of "Cancelled" when the copy fails
// or is cancelled.
void CopyFolder(platform::UiServices& ui, const std::string& source, const std::string& destination);

class TReportButton final : public com::ComObject<IReportButton, com::IAddinIdentity, com::IFormAttachment,
                                                  com::IConnectionPointContainer, com::IControl>,
                            private ReportButtonFormEvents {
public:
    // Counts itself in module while it lives; its texts come from the
    // catalogues in localeFolder. Needs a QApplication.
    TReportButton(com::ModuleCount& module, std::filesystem::path localeFolder);
    ~TReportButton() override;

    // The form; null once someone else has destroyed it.
    ReportButtonForm* form() const { return form_.data(); }
    // The way the control speaks to the person: message boxes over its form.
    gui::QtUi& ui() { return ui_; }

    // Opens the export wizard over the host's connection, modally and without
    // an owner, and frees it when it closes. A wizard that refuses to open has
    // told why; any other error is shown.
    void btnBrindleClick();

    // --- IDispatch: IReportButton's properties by name and DISPID ---
    com::HRESULT GetTypeInfoCount(com::UINT* count) override;
    com::HRESULT GetTypeInfo(com::UINT index, com::LCID locale, com::ITypeInfo** info) override;
    com::HRESULT GetIDsOfNames(const com::IID& riid, com::OLECHAR** names, com::UINT count, com::LCID locale,
                               com::DISPID* ids) override;
    com::HRESULT Invoke(com::DISPID member, const com::IID& riid, com::LCID locale, com::WORD flags,
                        com::DISPPARAMS* params, com::VARIANT* result, com::EXCEPINFO* exception,
                        com::UINT* argumentError) override;

    // --- IReportButton ---
    com::HRESULT get_Visible(com::VARIANT_BOOL* value) override;
    com::HRESULT put_Visible(com::VARIANT_BOOL value) override;
    com::HRESULT get_AutoScroll(com::VARIANT_BOOL* value) override;
    com::HRESULT put_AutoScroll(com::VARIANT_BOOL value) override;
    com::HRESULT get_AutoSize(com::VARIANT_BOOL* value) override;
    com::HRESULT put_AutoSize(com::VARIANT_BOOL value) override;
    com::HRESULT get_AxBorderStyle(TxActiveFormBorderStyle* value) override;
    com::HRESULT put_AxBorderStyle(TxActiveFormBorderStyle value) override;
    com::HRESULT get_Caption(com::BSTR* value) override;
    com::HRESULT put_Caption(com::BSTR value) override;
    com::HRESULT get_Color(OLE_COLOR* value) override;
    com::HRESULT put_Color(OLE_COLOR value) override;
    com::HRESULT get_Font(com::IFontDisp** value) override;
    com::HRESULT put_Font(com::IFontDisp* value) override;
    com::HRESULT putref_Font(com::IFontDisp* value) override;
    com::HRESULT get_KeyPreview(com::VARIANT_BOOL* value) override;
    com::HRESULT put_KeyPreview(com::VARIANT_BOOL value) override;
    com::HRESULT get_PixelsPerInch(com::LONG* value) override;
    com::HRESULT put_PixelsPerInch(com::LONG value) override;
    com::HRESULT get_PrintScale(TxPrintScale* value) override;
    com::HRESULT put_PrintScale(TxPrintScale value) override;
    com::HRESULT get_Scaled(com::VARIANT_BOOL* value) override;
    com::HRESULT put_Scaled(com::VARIANT_BOOL value) override;
    com::HRESULT get_Active(com::VARIANT_BOOL* value) override;
    com::HRESULT get_DropTarget(com::VARIANT_BOOL* value) override;
    com::HRESULT put_DropTarget(com::VARIANT_BOOL value) override;
    com::HRESULT get_HelpFile(com::BSTR* value) override;
    com::HRESULT put_HelpFile(com::BSTR value) override;
    com::HRESULT get_ScreenSnap(com::VARIANT_BOOL* value) override;
    com::HRESULT put_ScreenSnap(com::VARIANT_BOOL value) override;
    com::HRESULT get_SnapBuffer(com::LONG* value) override;
    com::HRESULT put_SnapBuffer(com::LONG value) override;
    com::HRESULT get_DoubleBuffered(com::VARIANT_BOOL* value) override;
    com::HRESULT put_DoubleBuffered(com::VARIANT_BOOL value) override;
    com::HRESULT get_AlignDisabled(com::VARIANT_BOOL* value) override;
    com::HRESULT get_VisibleDockClientCount(com::LONG* value) override;
    com::HRESULT get_Enabled(com::VARIANT_BOOL* value) override;
    com::HRESULT put_Enabled(com::VARIANT_BOOL value) override;

    // --- IAddinIdentity ---
    // "Brindle", not translated.
    com::HRESULT GetName(com::BSTR* name) override;
    // "Brindle: ", the description, the version of the add-in library in the
    // add-in folder and the credit of the shape export, each translated.
    com::HRESULT GetDescription(com::BSTR* description) override;
    com::HRESULT GetImageFileName(com::BSTR* fileName) override;
    // Copies the folders Brindle and locale from path's folder into the add-in
    // folder unless they are the same folder. A failed copy is told (its
    // message, then how to copy by hand) and the call still succeeds.
    com::HRESULT Install(com::BSTR path) override;

    // --- IFormAttachment ---
    com::HRESULT GetFormClassName(com::BSTR* className) override;
    com::HRESULT Slot8(com::LONG first, com::LONG second) override;
    com::HRESULT Slot9() override;
    com::HRESULT Slot10() override;
    // Embeds the button in the form's panel pnlButtons at (129, 6). Fails,
    // embedding nothing, when the form has no such control or it is no panel.
    com::HRESULT AttachToForm(com::IHostForm* form) override;
    com::HRESULT Slot12() override;
    com::HRESULT Slot13() override;
    com::HRESULT Slot14() override;
    // True.
    com::HRESULT Slot15(com::VARIANT_BOOL* answer) override;

    // --- IConnectionPointContainer: the events interface only ---
    com::HRESULT EnumConnectionPoints(com::IEnumConnectionPoints** points) override;
    com::HRESULT FindConnectionPoint(const com::IID& events, com::IConnectionPoint** point) override;

    // --- IControl ---
    com::HRESULT SetSite(com::IControlSite* site) override;
    com::HRESULT GetWindow(com::WindowHandle* window) override;
    com::HRESULT Close() override;

private:
    // Form creation, in this order: translate the form, set the text domain,
    // standard initialisation of a form-based control, connect the events.
    void Initialize();
    // The Create event: the form translated again, then OnCreate.
    void FormCreate();
    void FireEvent(com::DISPID member);

    void FormActivate() override { FireEvent(dispid::OnActivate); }
    void FormClick() override { FireEvent(dispid::OnClick); }
    void FormDblClick() override { FireEvent(dispid::OnDblClick); }
    void FormDeactivate() override { FireEvent(dispid::OnDeactivate); }
    // The key goes to the sink by reference and comes back as the sink left it.
    void FormKeyPress(char16_t& key) override;
    void FormPaint() override { FireEvent(dispid::OnPaint); }

    // Throws ComError(E_UNEXPECTED) when the form is gone.
    ReportButtonForm& requireForm() const;
    template <typename T, typename Get>
    com::HRESULT read(T* value, Get&& get);
    template <typename Set>
    com::HRESULT write(Set&& set);

    std::filesystem::path localeFolder_;
    QPointer<ReportButtonForm> form_;
    gui::QtUi ui_;
    com::ConnectionPoint events_;
    com::ComPtr<com::IControlSite> site_;
};

}  // namespace brindle::addin
