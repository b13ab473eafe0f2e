// The host's automation objects an add-in reaches through its control site:
// the settings object "Recorder2000.AutoApplicationSettings", its data access
// object, and the connection object over the host's open records database.
#pragma once

#include "platform/com/ComObject.h"
#include "platform/com/ControlHosting.h"
#include "platform/com/HostContract.h"

namespace brindle::host {

namespace com = platform::com;

// The host's connection as the platform's connection object. The host keeps
// one reference; an add-in that borrows the connection holds another until
// it gives it back.
class ConnectionObject final : public com::WithoutLateBinding<com::ComObject<com::_Connection>> {
public:
    // connection stays the host's; close() must come before it is freed.
    explicit ConnectionObject(db::Connection& connection) : connection_(&connection) {}

    com::HRESULT GetDatabaseConnection(db::Connection** connection) override;

    // The host takes its connection back before freeing it; later calls of a
    // borrower that kept the object fail with E_UNEXPECTED.
    void close() { connection_ = nullptr; }
    // Whether anyone besides the host holds the object.
    bool lent() const { return referenceCount() > 1; }

private:
    db::Connection* connection_;
};

class DataAccess final : public com::WithoutLateBinding<com::ComObject<com::IDataAccess>> {
public:
    explicit DataAccess(com::ComPtr<ConnectionObject> connection) : connection_(std::move(connection)) {}
    com::HRESULT GetConnection(com::IDispatch** connection) override;

private:
    com::ComPtr<ConnectionObject> connection_;
};

// The settings object. Of its methods an add-in uses only GetDataAccess;
// this host answers the others E_NOTIMPL.
class AutoApplicationSettings final : public com::WithoutLateBinding<com::ComObject<com::IRecorder2000>> {
public:
    explicit AutoApplicationSettings(com::ComPtr<ConnectionObject> connection) : connection_(std::move(connection)) {}

    com::HRESULT Slot7() override { return com::E_NOTIMPL; }
    com::HRESULT Slot8() override { return com::E_NOTIMPL; }
    com::HRESULT Slot9() override { return com::E_NOTIMPL; }
    com::HRESULT Slot10() override { return com::E_NOTIMPL; }
    com::HRESULT Slot11() override { return com::E_NOTIMPL; }
    com::HRESULT Slot12() override { return com::E_NOTIMPL; }
    com::HRESULT Slot13() override { return com::E_NOTIMPL; }
    com::HRESULT Slot14() override { return com::E_NOTIMPL; }
    com::HRESULT Slot15() override { return com::E_NOTIMPL; }
    com::HRESULT Slot16() override { return com::E_NOTIMPL; }
    com::HRESULT Slot17() override { return com::E_NOTIMPL; }
    com::HRESULT Slot18() override { return com::E_NOTIMPL; }
    com::HRESULT Slot19() override { return com::E_NOTIMPL; }
    com::HRESULT Slot20() override { return com::E_NOTIMPL; }
    com::HRESULT Slot21() override { return com::E_NOTIMPL; }
    com::HRESULT Slot22() override { return com::E_NOTIMPL; }
    com::HRESULT Slot23() override { return com::E_NOTIMPL; }
    com::HRESULT Slot24() override { return com::E_NOTIMPL; }
    com::HRESULT Slot25() override { return com::E_NOTIMPL; }
    com::HRESULT Slot26() override { return com::E_NOTIMPL; }
    com::HRESULT Slot27() override { return com::E_NOTIMPL; }
    com::HRESULT Slot28() override { return com::E_NOTIMPL; }
    // A data access object over the host's connection.
    com::HRESULT GetDataAccess(com::IDataAccess** dataAccess) override;

private:
    com::ComPtr<ConnectionObject> connection_;
};

// What an embedded control reaches of the host: its automation objects by
// ProgID. The site does not hold the connection object, so that only what an
// add-in borrowed counts as lent.
class ControlSite final : public com::ComObject<com::IControlSite> {
public:
    // connection must stay until close().
    explicit ControlSite(ConnectionObject& connection) : connection_(&connection) {}
    // "Recorder2000.AutoApplicationSettings" (letter case ignored) makes a
    // settings object; any other name CLASS_E_CLASSNOTAVAILABLE; after close() E_UNEXPECTED.
    com::HRESULT CreateObject(com::BSTR progId, com::IDispatch** object) override;
    // The host lets go of its connection; a control that kept the site gets nothing more.
    void close() { connection_ = nullptr; }

private:
    ConnectionObject* connection_;
};

}  // namespace brindle::host
