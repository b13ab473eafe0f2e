// TReportButton, the control itself: its form and button, the properties by
// vtable and by DISPID, the events a sink gets, its identity answers, Install,
// AttachToForm, and errors that come back as HRESULTs.
#include "addin/AddinFixture.h"
#include "addin/ModalDialogs.h"

#include "addin/ReportButtonImpl.h"
#include "platform/EventSink.h"
#include "platform/I18n.h"
#include "platform/VtableSlots.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>
#include <QtTest/QTest>

namespace {

using namespace brindle::addin;
namespace fs = std::filesystem;
using brindle_test::AddinPathScope;
using brindle_test::ModalDialogs;
using brindle_test::RecordingSink;
using brindle_test::ScratchFolder;
using brindle::gui::testing::click;

// Runs TReportButton in the test's own process, with no library loaded, through its vtable, its
// IDispatch and its Qt form. The fixture makes one control for each test and a ModalDialogs that
// answers whatever the control opens, so a click or an Install cannot block. Sink connects a
// RecordingSink to the events, InstallTest adds a source and a destination folder, and
// FakeHostForm with Panel and PlainControl plays the host for AttachToForm. Tests that need an
// "Addin Path" hold an AddinPathScope around the call, because the control reads it from the
// registry file.
class ReportButtonTest : public ::testing::Test {
protected:
    // An answer left in the queue means that a dialog the test counted on did not open.
    void TearDown() override { EXPECT_TRUE(dialogs.allAnswered()); }

    // Takes a member function, so that each identity getter can be read with one expression, as in
    // text(&TReportButton::GetName).
    std::string text(com::HRESULT (TReportButton::*get)(com::BSTR*)) {
        com::Bstr value;
        EXPECT_EQ((control.get()->*get)(value.put()), com::S_OK);
        return value.utf8();
    }

    // Declared before the control, because members are destroyed in reverse order and the control
    // is counted here until it is gone.
    com::ModuleCount module;
    com::ComPtr<TReportButton> control =
        com::makeObject<TReportButton>(module, fs::path(BRINDLE_ADDIN_DIR) / "locale");
    // Installs its event filter on the application object, so a QApplication must exist before the
    // fixture is built.
    ModalDialogs dialogs;
};

TEST_F(ReportButtonTest, TheFormHoldsTheBrindleButtonWithItsGlyphAndTakesItsSize) {
    ReportButtonForm& form = *control->form();
    QPushButton& button = form.btnBrindle();
    EXPECT_EQ(button.objectName(), "btnBrindle");
    EXPECT_EQ(button.text(), "Brindle");
    EXPECT_EQ(button.geometry(), QRect(0, 0, 113, 23));
    EXPECT_EQ(button.iconSize(), QSize(16, 16));
    EXPECT_FALSE(button.icon().isNull());
    // The form is exactly as large as the button at its origin, 113 by 23.
    EXPECT_EQ(form.size(), QSize(113, 23));
    EXPECT_EQ(form.windowTitle(), "ReportButton");
    EXPECT_EQ(form.fontDescription().size, 8.25);
    // The form stays hidden until somebody shows it.
    EXPECT_TRUE(form.isHidden());
    // The control counts as one object; its form and button add nothing to the count.
    EXPECT_EQ(module.objects(), 1);
}

TEST_F(ReportButtonTest, PropertiesSlotsFollowTheTypeLibrarysOrder) {
    using brindle_test::slotOf;
    // A host compiled against the type library calls by slot number, so a method moved within
    // IReportButton would make it call the wrong one without an error.
    struct Case {
        const char* method;
        std::ptrdiff_t slot;
        std::ptrdiff_t expected;
    };
    // IUnknown takes slots 0 to 2 and IDispatch 3 to 6, so the first property starts at 7. A
    // read-write property takes two slots: four of them fill 7 to 14 and put get_Caption at 15.
    // Font takes three, 19 to 21, and a read-only property takes one, so get_Active at 30 is
    // followed by get_DropTarget at 31.
    const Case cases[] = {
        {"get_Visible", slotOf(&IReportButton::get_Visible), 7},
        {"put_Visible", slotOf(&IReportButton::put_Visible), 8},
        {"get_Caption", slotOf(&IReportButton::get_Caption), 15},
        {"get_Font", slotOf(&IReportButton::get_Font), 19},
        {"put_Font", slotOf(&IReportButton::put_Font), 20},
        {"putref_Font", slotOf(&IReportButton::putref_Font), 21},
        {"get_KeyPreview", slotOf(&IReportButton::get_KeyPreview), 22},
        {"get_Active", slotOf(&IReportButton::get_Active), 30},
        {"get_DropTarget", slotOf(&IReportButton::get_DropTarget), 31},
        {"get_AlignDisabled", slotOf(&IReportButton::get_AlignDisabled), 41},
        {"get_VisibleDockClientCount", slotOf(&IReportButton::get_VisibleDockClientCount), 42},
        {"put_Enabled", slotOf(&IReportButton::put_Enabled), 44},
    };
    for (const Case& c : cases) EXPECT_EQ(c.slot, c.expected) << c.method;
}

// Invoke on a DISPID: a property's value, or the HRESULT of a put.
com::HRESULT invoke(com::IDispatch& object, com::DISPID member, com::WORD flags, com::VARIANT* value,
                    com::VARIANT* result) {
    // IDispatch wants the new value of a property as a named argument with this reserved id. The
    // parameters point at this local, which lives until Invoke has returned.
    com::DISPID named = com::DISPID_PROPERTYPUT;
    com::DISPPARAMS params;
    // One argument, and that one named. For a read the parameters stay empty.
    if (value != nullptr) params = {value, &named, 1, 1};
    return object.Invoke(member, com::GUID_NULL, 0, flags, &params, result, nullptr, nullptr);
}

TEST_F(ReportButtonTest, EveryPropertyAnswersItsNameAndDispidAndPassesThroughToTheForm) {
    // One row for each property except Font, which takes an object and has its own test.
    struct Case {
        const char* name;
        com::DISPID id;
        std::function<void(com::VARIANT&)> newValue;  // none: read-only
        std::function<bool(const ReportButtonForm&)> onForm;  // the form shows the new value
    };
    // These return a function that fills a VARIANT, so that the table can hold the values before
    // any VARIANT exists.
    const auto flag = [](bool on) { return [on](com::VARIANT& v) { com::setVariant(v, on); }; };
    const auto number = [](com::LONG n) { return [n](com::VARIANT& v) { com::setVariant(v, n); }; };
    // Color is a number with blue in the high byte and red in the low one: 0x00336699 has blue
    // 0x33, green 0x66 and red 0x99, which the form must show as QColor(0x99, 0x66, 0x33).
    const Case cases[] = {
        {"Visible", 201, flag(true), [](const auto& f) { return !f.isHidden(); }},
        {"AutoScroll", 202, flag(true), [](const auto& f) { return f.autoScroll(); }},
        {"AutoSize", 203, flag(false), [](const auto& f) { return !f.autoSize(); }},
        {"AxBorderStyle", 204, number(afbRaised), [](const auto& f) { return f.axBorderStyle() == afbRaised; }},
        {"Caption", -518, [](com::VARIANT& v) { com::setVariant(v, std::string_view("Atlas")); },
         [](const auto& f) { return f.windowTitle() == "Atlas"; }},
        {"Color", -501, number(0x00336699), [](const auto& f) { return f.palette().color(QPalette::Window) == QColor(0x99, 0x66, 0x33); }},
        {"KeyPreview", 205, flag(true), [](const auto& f) { return f.keyPreview(); }},
        {"PixelsPerInch", 206, number(120), [](const auto& f) { return f.pixelsPerInch() == 120; }},
        {"PrintScale", 207, number(poPrintToFit), [](const auto& f) { return f.printScale() == poPrintToFit; }},
        {"Scaled", 208, flag(false), [](const auto& f) { return !f.scaled(); }},
        {"Active", 209, nullptr, nullptr},
        {"DropTarget", 210, flag(true), [](const auto& f) { return f.acceptDrops(); }},
        {"HelpFile", 211, [](com::VARIANT& v) { com::setVariant(v, std::string_view("brindle.chm")); },
         [](const auto& f) { return f.helpFile() == "brindle.chm"; }},
        {"ScreenSnap", 212, flag(true), [](const auto& f) { return f.screenSnap(); }},
        {"SnapBuffer", 213, number(4), [](const auto& f) { return f.snapBuffer() == 4; }},
        {"DoubleBuffered", 214, flag(true), [](const auto& f) { return f.doubleBuffered(); }},
        {"AlignDisabled", 215, nullptr, nullptr},
        {"VisibleDockClientCount", 216, nullptr, nullptr},
        {"Enabled", -514, flag(false), [](const auto& f) { return !f.isEnabled(); }},
    };
    // The cast by way of IReportButton chooses the IDispatch that belongs to the properties.
    com::IDispatch& dispatch = *static_cast<IReportButton*>(control.get());
    for (const Case& c : cases) {
        // GetIDsOfNames takes pointers to writable characters, hence a copy of its own and not a
        // literal.
        std::u16string name = com::utf8ToUtf16(c.name);
        com::OLECHAR* names[] = {name.data()};
        com::DISPID id = 0;
        EXPECT_EQ(dispatch.GetIDsOfNames(com::GUID_NULL, names, 1, 0, &id), com::S_OK) << c.name;
        EXPECT_EQ(id, c.id) << c.name;
        com::Variant before;
        // Every property can be read, the read-only ones included.
        EXPECT_EQ(invoke(dispatch, c.id, com::DISPATCH_PROPERTYGET, nullptr, before.put()), com::S_OK) << c.name;
        com::Variant value;
        // Without a new value the row is read-only, and a put must be refused, not quietly
        // accepted. The value true is arbitrary, since the refusal depends on the member.
        if (!c.newValue) {
            com::setVariant(*value.put(), true);
            EXPECT_EQ(invoke(dispatch, c.id, com::DISPATCH_PROPERTYPUT, value.put(), nullptr), com::DISP_E_MEMBERNOTFOUND)
                << c.name;
            continue;
        }
        c.newValue(*value.put());
        // The parameters take a non-const pointer; the value itself is compared with the answer
        // below.
        EXPECT_EQ(invoke(dispatch, c.id, com::DISPATCH_PROPERTYPUT, const_cast<com::VARIANT*>(&value.get()), nullptr),
                  com::S_OK)
            << c.name;
        // Looks at the form itself, because a control that merely remembered the value would pass
        // the read that follows.
        EXPECT_TRUE(c.onForm(*control->form())) << c.name;
        com::Variant after;
        EXPECT_EQ(invoke(dispatch, c.id, com::DISPATCH_PROPERTYGET, nullptr, after.put()), com::S_OK) << c.name;
        // The kind of the answer decides the comparison: texts as text, everything else as a
        // number, which covers flags, enumerations and the colour.
        if (after.get().vt == com::VT_BSTR)
            EXPECT_EQ(com::variantText(after.get()), com::variantText(value.get())) << c.name;
        else
            EXPECT_EQ(com::variantLong(after.get()), com::variantLong(value.get())) << c.name;
    }
    // The read-only ones, read through the vtable.
    com::VARIANT_BOOL alignDisabled = -1;
    // Starts at -1, which is VARIANT_TRUE, so the VARIANT_FALSE after the call must have been
    // written by it. The count below starts at -1 for the same reason.
    EXPECT_EQ(control->get_AlignDisabled(&alignDisabled), com::S_OK);
    EXPECT_EQ(alignDisabled, com::VARIANT_FALSE);
    com::LONG docked = -1;
    EXPECT_EQ(control->get_VisibleDockClientCount(&docked), com::S_OK);
    EXPECT_EQ(docked, 0);
    std::u16string unknown = u"Width";
    com::OLECHAR* names[] = {unknown.data()};
    com::DISPID id = 0;
    EXPECT_EQ(dispatch.GetIDsOfNames(com::GUID_NULL, names, 1, 0, &id), com::DISP_E_UNKNOWNNAME);
    // The id starts at 0, so this also shows that a failed lookup overwrites it.
    EXPECT_EQ(id, com::DISPID_UNKNOWN);
}

TEST_F(ReportButtonTest, TheFontPassesThroughAsAFontObject) {
    com::ComPtr<com::IFontDisp> font;
    ASSERT_EQ(control->get_Font(font.put()), com::S_OK);
    EXPECT_EQ(com::readFont(*font).name, control->form()->font().family().toStdString());
    // The flags after the size are, in order, bold, italic and underline, as the checks on the
    // form's font show; this font sets the first and third.
    const auto changed = com::makeObject<com::FontObject>(com::FontDescription{"DejaVu Serif", 12, true, false, true, false});
    ASSERT_EQ(control->put_Font(changed.get()), com::S_OK);
    EXPECT_EQ(control->form()->font().family(), "DejaVu Serif");
    EXPECT_TRUE(control->form()->font().bold());
    EXPECT_TRUE(control->form()->font().underline());
    // By reference through Invoke, too.
    const auto third = com::makeObject<com::FontObject>(com::FontDescription{"DejaVu Sans", 9, false, true, false, false});
    com::VARIANT value;
    com::setVariant(value, static_cast<com::IDispatch*>(third.get()));
    // An object-valued property can also be set by reference, a different Invoke flag from the
    // plain put.
    EXPECT_EQ(invoke(*static_cast<IReportButton*>(control.get()), dispid::Font, com::DISPATCH_PROPERTYPUTREF, &value,
                     nullptr),
              com::S_OK);
    // A bare VARIANT releases nothing by itself, so the reference to the font is given back here.
    com::VariantClear(&value);
    EXPECT_TRUE(control->form()->font().italic());
}

// Connects a recording sink for as long as the control lives. It never calls Unadvise, which is
// what lets a test see OnDestroy. The events are offered under their own interface id only, so
// asking for IDispatch must find no connection point. The checks are EXPECT because a fatal
// assertion cannot return from a constructor.
class Sink {
public:
    explicit Sink(TReportButton& control) {
        com::ComPtr<com::IConnectionPoint> found;
        EXPECT_EQ(control.FindConnectionPoint(com::IDispatch::iid, found.put()), com::CONNECT_E_NOCONNECTION);
        EXPECT_EQ(control.FindConnectionPoint(DIID_IReportButtonEvents, point.put()), com::S_OK);
        EXPECT_EQ(point->Advise(sink->identity(), &cookie), com::S_OK);
    }
    // The test's own reference keeps the record readable after the control and its connection are
    // gone.
    com::ComPtr<RecordingSink> sink = com::makeObject<RecordingSink>(DIID_IReportButtonEvents);
    com::ComPtr<com::IConnectionPoint> point;
    com::DWORD cookie = 0;
};

TEST_F(ReportButtonTest, TheFormsEventsReachAConnectedSinkWithTheirDispids) {
    Sink connected(*control);
    ReportButtonForm& form = *control->form();
    // Turned off before the resize, so that the form does not go back to the button's size.
    form.setAutoSize(false);
    form.resize(200, 60);  // room beside the button
    form.show();
    // Until the window is exposed a repaint need not produce a paint event.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    struct Case {
        const char* event;
        std::function<void()> act;
        com::DISPID expected;
    };
    // The clicks land at (150, 40), outside the button's 113 by 23 but inside the 200 by 60 form.
    // Activation is sent as an event directly, so it does not depend on a window manager giving
    // the window focus.
    const Case cases[] = {
        {"Paint", [&] { form.repaint(); }, dispid::OnPaint},
        {"Click", [&] { QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(150, 40)); }, dispid::OnClick},
        {"DblClick", [&] { QTest::mouseDClick(&form, Qt::LeftButton, {}, QPoint(150, 40)); }, dispid::OnDblClick},
        {"Activate", [&] { QEvent e(QEvent::WindowActivate); QCoreApplication::sendEvent(&form, &e); }, dispid::OnActivate},
        {"Deactivate", [&] { QEvent e(QEvent::WindowDeactivate); QCoreApplication::sendEvent(&form, &e); }, dispid::OnDeactivate},
        {"KeyPress", [&] { QTest::keyClick(&form, Qt::Key_A, {}); }, dispid::OnKeyPress},
    };
    for (const Case& c : cases) {
        connected.sink->received.clear();
        c.act();
        const auto& got = connected.sink->received;
        // Looks for the event among those received instead of expecting it alone, since one action
        // may raise others too, such as a paint.
        EXPECT_NE(std::find(got.begin(), got.end(), c.expected), got.end()) << c.event;
    }
    EXPECT_TRUE(connected.sink->methodCalls);
    // A click on the button is the button's, not the form's.
    connected.sink->received.clear();
    // Disabled, the button does not run its own click, which off a host form opens a message. The
    // form still must not report the click as its own.
    form.btnBrindle().setEnabled(false);
    QTest::mouseClick(&form.btnBrindle(), Qt::LeftButton);
    EXPECT_EQ(std::count(connected.sink->received.begin(), connected.sink->received.end(), dispid::OnClick), 0);

    // OnDestroy comes as the control goes; the sink may take and give back a reference meanwhile.
    connected.sink->received.clear();
    // A plain pointer without a reference, since a counted one would keep the control from being
    // destroyed.
    com::IUnknown* dying = control->identity();
    // Taking and returning a reference during OnDestroy brings the count up and down to zero once
    // more, which must not start a second destruction.
    connected.sink->onEvent = [dying](com::DISPID member, com::DISPPARAMS&) {
        if (member != dispid::OnDestroy) return;
        dying->AddRef();
        dying->Release();
    };
    // Dropped first, so that the reset of the control lets go of the last reference the test
    // holds.
    connected.point.reset();
    control.reset();
    // Compares the whole list: OnDestroy arrives exactly once and nothing comes with it.
    EXPECT_EQ(connected.sink->received, std::vector<com::DISPID>{dispid::OnDestroy});
}

// Records the keys the form gets.
class KeyRecorder final : public QObject {
public:
    // The text of each key press in order of arrival, so a replaced key shows up after the typed
    // one.
    QString keys;

protected:
    // Returns false so that the form still handles every key it would without the recorder.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) keys += static_cast<QKeyEvent*>(event)->text();
        return false;
    }
};

TEST_F(ReportButtonTest, KeyPressHandsTheKeyToTheSinkAndGoesOnWithTheKeyItLeaves) {
    Sink connected(*control);
    QString seen;
    // The handler below captures this by reference, so changing it later changes what the sink
    // answers.
    char16_t replacement = u'b';
    connected.sink->onEvent = [&](com::DISPID member, com::DISPPARAMS& params) {
        if (member != dispid::OnKeyPress) return;
        ASSERT_EQ(params.cArgs, 1u);
        // The key comes by reference: what the sink writes through piVal is what the control reads
        // back.
        ASSERT_EQ(params.rgvarg[0].vt, com::VT_I2 | com::VT_BYREF);
        seen += QChar(static_cast<char16_t>(*params.rgvarg[0].piVal));
        *params.rgvarg[0].piVal = static_cast<com::SHORT>(replacement);
    };
    ReportButtonForm& form = *control->form();
    KeyRecorder recorder;
    form.installEventFilter(&recorder);

    QTest::keyClick(&form, Qt::Key_A);
    // Only the typed key was offered to the sink; the "b" that replaced it did not raise
    // OnKeyPress again.
    EXPECT_EQ(seen, "a");
    EXPECT_EQ(recorder.keys, "ab");  // the typed key, then the sink's in its place

    // A key of 0 means no key goes on, so the recorder sees the typed "c" and no second press
    // after it.
    replacement = 0;  // swallowed
    seen.clear();
    recorder.keys.clear();
    QTest::keyClick(&form, Qt::Key_C);
    EXPECT_EQ(seen, "c");
    EXPECT_EQ(recorder.keys, "c");

    // The button's keys reach the form first only with KeyPreview.
    seen.clear();
    QTest::keyClick(&form.btnBrindle(), Qt::Key_D);
    EXPECT_EQ(seen, "");
    ASSERT_EQ(control->put_KeyPreview(com::VARIANT_TRUE), com::S_OK);
    QTest::keyClick(&form.btnBrindle(), Qt::Key_D);
    // The same key on the same button now reaches the sink, and once only.
    EXPECT_EQ(seen, "d");
}

TEST_F(ReportButtonTest, IdentityAnswersNameImageAndADescriptionWithTheLibrarysVersion) {
    EXPECT_EQ(text(&TReportButton::GetName), "Brindle");
    EXPECT_EQ(text(&TReportButton::GetImageFileName), "brindle.bmp");
    EXPECT_EQ(text(&TReportButton::GetFormClassName), "TfrmFilterResult");
    const ScratchFolder empty;
    struct Case {
        const char* what;
        std::string addinPath;
        std::string version;
    };
    // The version is that of the library found through "Addin Path", not of the code that is
    // running. When no library is found there, each part reads x, giving x.x.x.x, and the call
    // still succeeds.
    const Case cases[] = {
        {"the build's add-in folder", std::string(BRINDLE_ADDIN_DIR) + "/", brindle_test::builtVersion()},
        {"a folder without the library", empty.path().string() + "/", "x.x.x.x"},
        {"no Addin Path", "", "x.x.x.x"},
    };
    for (const Case& c : cases) {
        // Ends with each turn of the loop and removes the registry file, so no case sees the path
        // of the one before.
        const AddinPathScope scope(c.addinPath);
        EXPECT_EQ(text(&TReportButton::GetDescription), brindle_test::englishDescription(c.version)) << c.what;
    }

    // In German from the catalogue beside the library; the name is a name.
    ::setenv("LANGUAGE", "de", 1);
    // Opened only after the loop's scopes have ended, because each scope removes the same registry
    // file when it goes.
    const AddinPathScope scope(std::string(BRINDLE_ADDIN_DIR) + "/");
    // LANGUAGE is set around this one call and removed before anything else is read, so that later
    // tests get English texts again.
    const std::string german = text(&TReportButton::GetDescription);
    ::unsetenv("LANGUAGE");
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(german.rfind("Brindle: ", 0), 0u) << german;
    // The untranslated word would show that the catalogue was not found or not used.
    EXPECT_EQ(german.find("description"), std::string::npos) << german;
    EXPECT_NE(german.find("\r\nVersion " + brindle_test::builtVersion() + "\r\n\r\n"), std::string::npos) << german;
    EXPECT_EQ(text(&TReportButton::GetName), "Brindle");
}

class InstallTest : public ReportButtonTest {
protected:
    // Lays out a folder as an add-in is delivered. The files hold short marker texts, which is
    // enough to recognise a copy; Brindle.so is no loadable library here, just a path to give to
    // Install.
    InstallTest() {
        source.write("Brindle/coordsys.ini", "[QQQ]\n");
        source.write("Brindle/processing1.sql", "SELECT 1;\n");
        source.write("locale/de/LC_MESSAGES/brindle.mo", "catalogue");
        source.write("Brindle.so", "library");
    }
    // The temporary Bstr lives until the whole expression ends, so the text is valid throughout
    // the call.
    com::HRESULT install() { return control->Install(com::Bstr((source / "Brindle.so").string()).get()); }
    // Joins the folder names straight onto the path, so addinPath must end in a slash: "/a/" gives
    // "/a/Brindle/". An empty path gives plain "Brindle/" and "locale/", the text expected when no
    // "Addin Path" is set.
    std::string hint(const std::string& addinPath) const {
        const std::string from = source.path().string() + "/";
        return "You can complete the installation by copying the " + from + "Brindle/ and " + from +
               "locale/ folder to " + addinPath + "Brindle/ and " + addinPath + "locale/ respectively.";
    }
    ScratchFolder source;
    // Starts empty, so the first copy into it meets no folder of the same name.
    ScratchFolder addins;
};

TEST_F(InstallTest, FromTheAddinFolderItselfNothingIsCopiedAndNothingSaid) {
    // The "Addin Path" is the very folder that holds the library being installed.
    const AddinPathScope scope(source.path().string() + "/");
    EXPECT_EQ(install(), com::S_OK);
    EXPECT_TRUE(dialogs.shown.empty());
    // A copy of the folder into itself would have left this nested one.
    EXPECT_FALSE(fs::exists(source / "Brindle" / "Brindle"));
}

TEST_F(InstallTest, CopiesTheBrindleAndLocaleFoldersIntoTheAddinFolder) {
    const std::string addinPath = addins.path().string() + "/";
    const AddinPathScope scope(addinPath);
    EXPECT_EQ(install(), com::S_OK);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(brindle_test::readBytes(addins / "Brindle" / "coordsys.ini"), "[QQQ]\n");
    EXPECT_EQ(brindle_test::readBytes(addins / "Brindle" / "processing1.sql"), "SELECT 1;\n");
    // The catalogue lies three folders deep, so this shows that whole trees are copied.
    EXPECT_EQ(brindle_test::readBytes(addins / "locale" / "de" / "LC_MESSAGES" / "brindle.mo"), "catalogue");
    // Install brings over the two folders, not the library.
    EXPECT_FALSE(fs::exists(addins / "Brindle.so"));
}

TEST_F(InstallTest, AFailedOrCancelledCopyIsToldWithTheManualHintAndStillSucceeds) {
    const std::string addinPath = addins.path().string() + "/";
    const std::string from = source.path().string() + "/";
    {
        // The locale folder is missing: the Brindle folder is copied, the shell says why the rest is not.
        fs::remove_all(source / "locale");
        const AddinPathScope scope(addinPath);
        EXPECT_EQ(install(), com::S_OK);
        // Three messages in this order: the reason, the cancellation, the manual hint. No answer
        // is queued, so ModalDialogs closes each one.
        EXPECT_EQ(dialogs.messages(), (std::vector<QString>{
                                          QString::fromStdString("Cannot copy " + from + "locale: the folder does not exist."),
                                          "Cancelled", QString::fromStdString(hint(addinPath))}));
        EXPECT_TRUE(fs::exists(addins / "Brindle" / "coordsys.ini"));
    }
    {
        // The Brindle folder is there already and the person cancels.
        dialogs.shown.clear();
        // A different content in the existing file, so that an overwrite would be noticed.
        brindle_test::writeBytes(addins / "Brindle" / "coordsys.ini", "mine");
        // Answers the question about the existing folder, which comes first; the two messages
        // after it are closed without an answer.
        dialogs.queue(click(QMessageBox::Cancel));
        const AddinPathScope scope(addinPath);
        EXPECT_EQ(install(), com::S_OK);
        // The locale folder is still missing from the source, yet no message speaks of it:
        // cancelling at the Brindle folder ends the copying. The size is asserted because the
        // lines below index into the list.
        ASSERT_EQ(dialogs.messages().size(), 3u);
        EXPECT_TRUE(dialogs.messages()[0].contains("already contains a folder named Brindle"));
        EXPECT_EQ(dialogs.shown[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(dialogs.messages()[1], "Cancelled");
        EXPECT_EQ(dialogs.messages()[2], QString::fromStdString(hint(addinPath)));
        EXPECT_EQ(brindle_test::readBytes(addins / "Brindle" / "coordsys.ini"), "mine");
    }
    {
        // Without an Addin Path there is nowhere to copy to.
        dialogs.shown.clear();
        // With no destination the first folder already fails, so the message names Brindle and not
        // locale.
        const AddinPathScope scope("");
        EXPECT_EQ(install(), com::S_OK);
        EXPECT_EQ(dialogs.messages(),
                  (std::vector<QString>{QString::fromStdString("Cannot copy " + from + "Brindle: no destination folder was given."),
                                        "Cancelled", QString::fromStdString(hint(""))}));
    }
}

// A host form that answers FindControl as told and records EmbedControl.
class FakeHostForm final : public com::WithoutLateBinding<com::ComObject<com::IHostForm>> {
public:
    // Answers in one of three ways: findResult when it is a failure, S_FALSE with a null control
    // when nothing is set as found, or the found control with a reference for the caller. The out
    // pointer is null in the first two.
    com::HRESULT FindControl(com::BSTR name, com::IDispatch** control) override {
        asked.push_back(com::toUtf8(name));
        *control = nullptr;
        if (com::failed(findResult)) return findResult;
        return found ? com::handOut(found.get(), control) : com::S_FALSE;
    }
    com::HRESULT EmbedControl(com::IUnknown* control, com::CLSID classId, com::IHostPanel* parent, com::LONG left,
                              com::LONG top, com::LONG width, com::LONG height) override {
        embedded.push_back({control, classId, parent, QRect(left, top, width, height)});
        return embedResult;
    }

    // The pointers are kept without references, for comparison only, so they mean something just
    // as long as the test holds the objects.
    struct Embedded {
        com::IUnknown* control;
        com::CLSID classId;
        com::IHostPanel* parent;
        QRect rectangle;
    };
    // Set by a test before the call; as they stand the form finds nothing and accepts any
    // embedding.
    com::HRESULT findResult = com::S_OK;
    com::ComPtr<com::IDispatch> found;
    com::HRESULT embedResult = com::S_OK;
    std::vector<std::string> asked;
    std::vector<Embedded> embedded;
};

class Panel final : public com::WithoutLateBinding<com::ComObject<com::IHostPanel>> {};
// Has IDispatch but not IHostPanel, unlike Panel, so it can be found by name and still not serve
// as a parent.
class PlainControl final : public com::WithoutLateBinding<com::ComObject<com::IDispatch>> {};

TEST_F(ReportButtonTest, AttachToFormEmbedsTheButtonInThePanelAt129And6) {
    const auto form = com::makeObject<FakeHostForm>();
    const auto panel = com::makeObject<Panel>();
    // This constructor adds a reference where adopt takes one over, so the form and the test each
    // hold the panel.
    form->found = com::ComPtr<com::IDispatch>(panel.get());
    ASSERT_EQ(control->AttachToForm(form.get()), com::S_OK);
    EXPECT_EQ(form->asked, std::vector<std::string>{"pnlButtons"});
    ASSERT_EQ(form->embedded.size(), 1u);
    // COM objects are compared by their IUnknown, the one pointer that stays the same whichever
    // interface was asked for.
    EXPECT_EQ(form->embedded[0].control, control->identity());
    EXPECT_EQ(form->embedded[0].classId, CLASS_ReportButton);
    EXPECT_EQ(form->embedded[0].parent, static_cast<com::IHostPanel*>(panel.get()));
    // The position is fixed at (129, 6); the width and height are those of the form, 113 by 23.
    EXPECT_EQ(form->embedded[0].rectangle, QRect(129, 6, 113, 23));
}

TEST_F(ReportButtonTest, AttachToFormFailsAndEmbedsNothingWithoutAPanel) {
    struct Case {
        const char* what;
        com::HRESULT findResult;
        com::ComPtr<com::IDispatch> found;
        com::HRESULT expected;
    };
    // In the second case the host reports no failure but leaves the control null, as S_FALSE does,
    // and AttachToForm must turn that into E_FAIL. In the third the control is found but gives no
    // IHostPanel, so the query's own E_NOINTERFACE comes back.
    const Case cases[] = {
        {"FindControl fails", com::E_ACCESSDENIED, nullptr, com::E_ACCESSDENIED},
        {"no control of that name", com::S_OK, nullptr, com::E_FAIL},
        {"a control that is no panel", com::S_OK,
         com::ComPtr<com::IDispatch>(com::makeObject<PlainControl>().get()), com::E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        const auto form = com::makeObject<FakeHostForm>();
        form->findResult = c.findResult;
        form->found = c.found;
        EXPECT_EQ(control->AttachToForm(form.get()), c.expected) << c.what;
        EXPECT_TRUE(form->embedded.empty()) << c.what;
    }
    // The host's own refusal to embed comes back as it is.
    const auto form = com::makeObject<FakeHostForm>();
    form->found = com::ComPtr<com::IDispatch>(com::makeObject<Panel>().get());
    // The panel is found this time, so the error can only come from EmbedControl.
    form->embedResult = com::E_INVALIDARG;
    EXPECT_EQ(control->AttachToForm(form.get()), com::E_INVALIDARG);
    EXPECT_EQ(control->AttachToForm(nullptr), com::E_POINTER);
}

// A font object whose properties cannot be read.
class BrokenFont final : public com::WithoutLateBinding<com::ComObject<com::IFontDisp>> {
public:
    // A font object's name, size and style are read through Invoke, so failing here makes every
    // property unreadable, with a code the test can recognise.
    com::HRESULT Invoke(com::DISPID, const com::IID&, com::LCID, com::WORD, com::DISPPARAMS*, com::VARIANT*,
                        com::EXCEPINFO*, com::UINT*) override {
        return com::E_ACCESSDENIED;
    }
};

TEST_F(ReportButtonTest, ErrorsComeBackAsHResultsAndTheControlStaysUsable) {
    const QFont before = control->form()->font();
    EXPECT_EQ(control->put_Font(com::makeObject<BrokenFont>().get()), com::E_ACCESSDENIED);
    // A font that cannot be read must leave the old one whole, not half replaced.
    EXPECT_EQ(control->form()->font(), before);
    // 9 is no border style of the enumeration; it is refused as an argument, not stored.
    EXPECT_EQ(control->put_AxBorderStyle(static_cast<TxActiveFormBorderStyle>(9)), com::E_INVALIDARG);
    EXPECT_EQ(control->get_Caption(nullptr), com::E_POINTER);
    EXPECT_EQ(control->GetName(nullptr), com::E_POINTER);
    EXPECT_EQ(control->Slot15(nullptr), com::E_POINTER);
    com::Variant unused;
    EXPECT_EQ(invoke(*static_cast<IReportButton*>(control.get()), 999, com::DISPATCH_PROPERTYGET, nullptr, unused.put()),
              com::DISP_E_MEMBERNOTFOUND);
    com::VARIANT wrongKind;
    // A text that cannot be turned into a number, put to a property that wants one.
    com::setVariant(wrongKind, std::string_view("no number"));
    EXPECT_EQ(invoke(*static_cast<IReportButton*>(control.get()), dispid::SnapBuffer, com::DISPATCH_PROPERTYPUT,
                     &wrongKind, nullptr),
              com::DISP_E_TYPEMISMATCH);
    // Frees the text, which a bare VARIANT does not do by itself.
    com::VariantClear(&wrongKind);
    EXPECT_EQ(control->put_Caption(com::Bstr("Still here").get()), com::S_OK);

    // Once the host has destroyed the form, the form's properties fail and the rest answers.
    delete control->form();
    com::Bstr caption("left");
    EXPECT_EQ(control->get_Caption(caption.put()), com::E_UNEXPECTED);
    // After a failure the caller is left with no text, not with the old one.
    EXPECT_EQ(caption.get(), nullptr);
    EXPECT_EQ(control->put_Enabled(com::VARIANT_TRUE), com::E_UNEXPECTED);
    // Starts non-null so that the null below shows that the failing call cleared it.
    com::WindowHandle window = reinterpret_cast<com::WindowHandle>(1);
    EXPECT_EQ(control->GetWindow(&window), com::E_UNEXPECTED);
    EXPECT_EQ(window, nullptr);
    const auto form = com::makeObject<FakeHostForm>();
    // The host would find a panel here, so the failure is due to the missing form alone.
    form->found = com::ComPtr<com::IDispatch>(com::makeObject<Panel>().get());
    EXPECT_EQ(control->AttachToForm(form.get()), com::E_UNEXPECTED);
    EXPECT_EQ(text(&TReportButton::GetName), "Brindle");
}

TEST_F(ReportButtonTest, AClickOffAHostFormTellsWhyNoWizardOpens) {
    // The message runs its own event loop inside this click. ModalDialogs closes it from there,
    // and only then does mouseClick return.
    QTest::mouseClick(&control->form()->btnBrindle(), Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "The Brindle button is not placed on a form of a records host");
    EXPECT_EQ(dialogs.shown[0].icon, QMessageBox::Critical);
    EXPECT_EQ(dialogs.shown[0].title, "Brindle");
}

TEST_F(ReportButtonTest, TheHostPlacesTheWindowAndTakesItBackWithClose) {
    com::WindowHandle handle = nullptr;
    ASSERT_EQ(control->GetWindow(&handle), com::S_OK);
    // The window handle is the form's QWidget pointer itself.
    EXPECT_EQ(handle, static_cast<QWidget*>(control->form()));
    // A QWidget deletes its children when it is destroyed, so the form must be out of this panel
    // before the test ends; Close takes it out.
    QWidget panel;
    control->form()->setParent(&panel);
    control->form()->show();
    EXPECT_EQ(control->Close(), com::S_OK);
    // Without a parent the form belongs to the control again, and hiding it keeps it from
    // appearing as a window of its own.
    EXPECT_EQ(control->form()->parentWidget(), nullptr);
    EXPECT_TRUE(control->form()->isHidden());
}

}  // namespace
