// The host's side of the contract: its settings object by ProgID, the data
// access object and the connection it lends and takes back, and its form's
// controls and embedding.
#include "host/HostForm.h"
#include "host/HostObjects.h"

#include "db/SqliteConnection.h"

#include <gtest/gtest.h>

#include <QPushButton>

namespace {

using namespace brindle::host;
namespace db = brindle::db;

// Follows a database connection from host to borrower and a control from request to embedded
// window. The first test goes from the site to the settings object, the data access object and the
// connection object, and watches lent() as references come and go. The form tests share a fixture
// whose factory function notes the class asked for and hands back one FakeControl, so they can
// look at its window, site and closed flag afterwards. queried gives an empty pointer if the
// object lacks the interface.
template <typename I>
com::ComPtr<I> queried(const com::ComPtr<com::IDispatch>& object) {
    return object.template query<I>();
}

TEST(HostObjects, TheSiteMakesTheSettingsObjectThatLendsTheOpenConnection) {
    const auto database = db::SqliteConnection::openInMemory();
    const auto connection = com::makeObject<ConnectionObject>(*database);
    EXPECT_FALSE(connection->lent());
    // Declared outside the block so that it outlives the site and the other objects. It is then
    // the one borrowed reference left, and lent() stays true until it is reset.
    com::ComPtr<com::_Connection> kept;
    {
        const auto site = com::makeObject<ControlSite>(*connection);
        com::ComPtr<com::IDispatch> object;
        EXPECT_EQ(site->CreateObject(com::Bstr("Other.Application").get(), object.put()), com::CLASS_E_CLASSNOTAVAILABLE);
        EXPECT_FALSE(object);
        ASSERT_EQ(site->CreateObject(com::Bstr("recorder2000.autoapplicationsettings").get(), object.put()), com::S_OK);
        const auto settings = queried<com::IRecorder2000>(object);
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->Slot7(), com::E_NOTIMPL);
        com::ComPtr<com::IDataAccess> dataAccess;
        ASSERT_EQ(settings->GetDataAccess(dataAccess.put()), com::S_OK);
        com::ComPtr<com::IDispatch> lent;
        ASSERT_EQ(dataAccess->GetConnection(lent.put()), com::S_OK);
        kept = queried<com::_Connection>(lent);
        ASSERT_TRUE(kept);
        db::Connection* borrowed = nullptr;
        ASSERT_EQ(kept->GetDatabaseConnection(&borrowed), com::S_OK);
        EXPECT_EQ(borrowed, database.get());
        EXPECT_TRUE(connection->lent());
        site->close();
        EXPECT_EQ(site->CreateObject(com::Bstr(com::kHostSettingsProgId).get(), object.put()), com::E_UNEXPECTED);
    }
    // Everything but the connection object itself is given back.
    EXPECT_TRUE(connection->lent());
    kept.reset();
    EXPECT_FALSE(connection->lent());

    // A borrower that keeps it past the host's close finds it closed, not freed.
    kept = com::ComPtr<com::_Connection>(connection.get());
    connection->close();
    // Starts out non-null, so the check for nullptr proves that the failing call cleared it.
    db::Connection* borrowed = database.get();
    EXPECT_EQ(kept->GetDatabaseConnection(&borrowed), com::E_UNEXPECTED);
    EXPECT_EQ(borrowed, nullptr);
}

// A control whose window is a plain widget; records the site and Close.
class FakeControl final : public com::ComObject<com::IControl> {
public:
    com::HRESULT SetSite(com::IControlSite* given) override {
        site = com::ComPtr<com::IControlSite>(given);
        return com::S_OK;
    }
    com::HRESULT GetWindow(com::WindowHandle* handle) override {
        *handle = static_cast<QWidget*>(&window);
        return com::S_OK;
    }
    com::HRESULT Close() override {
        // The window is a member of this object. A Qt parent deletes its children when it is
        // destroyed, so the window must be detached before the form goes.
        window.setParent(nullptr);
        site.reset();
        closed = true;
        return com::S_OK;
    }
    QWidget window;
    com::ComPtr<com::IControlSite> site;
    bool closed = false;
};

class HostFormTest : public ::testing::Test {
protected:
    HostFormTest() {
        panel->setObjectName("pnlButtons");
        button->setObjectName("btnClose");
    }

    // The order of the members matters: initializers use members above them, and destruction runs
    // backwards, so host is released before the form it was built on. panel and button are owned
    // by their Qt parents.
    QWidget form;
    QWidget* panel = new QWidget(&form);
    QPushButton* button = new QPushButton(panel);
    const std::unique_ptr<db::SqliteConnection> database = db::SqliteConnection::openInMemory();
    com::ComPtr<ConnectionObject> connection = com::makeObject<ConnectionObject>(*database);
    com::ComPtr<ControlSite> site = com::makeObject<ControlSite>(*connection);
    com::ComPtr<FakeControl> made = com::makeObject<FakeControl>();
    std::vector<com::CLSID> asked;
    com::ComPtr<HostForm> host = com::makeObject<HostForm>(
        form, std::vector<QString>{"pnlButtons"},
        [this](com::IUnknown*, const com::CLSID& classId) {
            asked.push_back(classId);
            return com::ComPtr<com::IControl>(made.get());
        },
        com::ComPtr<com::IControlSite>(site.get()));

    com::ComPtr<com::IDispatch> find(const char* name) {
        com::ComPtr<com::IDispatch> control;
        // The result code is left in last, as the function itself returns the control. The next
        // find overwrites it.
        last = host->FindControl(com::Bstr(name).get(), control.put());
        return control;
    }
    com::HRESULT last = com::S_OK;
};

// The fixture's factory does not look at this value; the tests only check that it arrives
// unchanged.
constexpr com::CLSID kClass = com::guidOf("{149CEA2D-A00C-4509-BBDD-1155C4CD2204}");

TEST_F(HostFormTest, FindControlAnswersThePanelAsAPanelAndOtherControlsPlain) {
    const auto found = find("pnlButtons");
    EXPECT_EQ(last, com::S_OK);
    EXPECT_TRUE(found.query<com::IHostPanel>());
    EXPECT_EQ(find("pnlButtons").get(), found.get());  // the same object again
    const auto plain = find("btnClose");
    EXPECT_EQ(last, com::S_OK);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain.query<com::IHostPanel>());
    EXPECT_FALSE(find("pnlMissing"));
    // S_FALSE counts as success in COM, so a caller has to look at the pointer to learn that
    // nothing was found.
    EXPECT_EQ(last, com::S_FALSE);
}

TEST_F(HostFormTest, EmbedControlPlacesTheControlsWindowInThePanelUntilTheFormCloses) {
    const auto panelObject = find("pnlButtons").query<com::IHostPanel>();
    ASSERT_TRUE(panelObject);
    ASSERT_EQ(host->EmbedControl(nullptr, kClass, panelObject.get(), 129, 6, 113, 23), com::S_OK);
    EXPECT_EQ(asked, std::vector<com::CLSID>{kClass});
    EXPECT_EQ(made->window.parentWidget(), panel);
    EXPECT_EQ(made->window.geometry(), QRect(129, 6, 113, 23));
    // isHidden and not isVisible, because the form is never shown here and a child of an unshown
    // window is not visible even after show().
    EXPECT_FALSE(made->window.isHidden());
    EXPECT_EQ(made->site.get(), static_cast<com::IControlSite*>(site.get()));
    EXPECT_EQ(host->embeddedCount(), 1u);

    host->closeControls();
    EXPECT_TRUE(made->closed);
    EXPECT_EQ(made->window.parentWidget(), nullptr);
    EXPECT_EQ(host->embeddedCount(), 0u);
}

TEST_F(HostFormTest, EmbedControlRefusesAPanelOfAnotherFormAndAnEmptyRectangle) {
    // Offers the right interface but was not handed out by this form, so having IHostPanel is not
    // enough for EmbedControl.
    class StrangePanel final : public com::WithoutLateBinding<com::ComObject<com::IHostPanel>> {};
    const auto strange = com::makeObject<StrangePanel>();
    EXPECT_EQ(host->EmbedControl(nullptr, kClass, strange.get(), 129, 6, 113, 23), com::E_INVALIDARG);
    const auto panelObject = find("pnlButtons").query<com::IHostPanel>();
    EXPECT_EQ(host->EmbedControl(nullptr, kClass, panelObject.get(), 129, 6, 0, 23), com::E_INVALIDARG);
    // Both refusals have to come before the factory is asked, so no control is made for a
    // placement that fails.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(made->window.parentWidget(), nullptr);
}

}  // namespace
