/*
 * Leads an add-in from its control site to the host's database step by step. The site makes a
 * settings object, which makes a data access object, which hands out the connection object with
 * the database connection behind it. New settings and data access objects are made on each call,
 * but they share one ConnectionObject, so its close() cuts them all off.
 */
#include "host/HostObjects.h"

#include "platform/TextCompare.h"

namespace brindle::host {

com::HRESULT ConnectionObject::GetDatabaseConnection(db::Connection** connection) {
    if (connection == nullptr) return com::E_POINTER;
    *connection = connection_;
    return connection_ ? com::S_OK : com::E_UNEXPECTED;
}

com::HRESULT DataAccess::GetConnection(com::IDispatch** connection) {
    return com::handOut(static_cast<com::IDispatch*>(static_cast<com::_Connection*>(connection_.get())), connection);
}

com::HRESULT AutoApplicationSettings::GetDataAccess(com::IDataAccess** dataAccess) {
    if (dataAccess == nullptr) return com::E_POINTER;
    *dataAccess = nullptr;
    return com::guarded([&] {
        *dataAccess = com::makeObject<DataAccess>(connection_).detach();
        return com::S_OK;
    });
}

com::HRESULT ControlSite::CreateObject(com::BSTR progId, com::IDispatch** object) {
    if (object == nullptr) return com::E_POINTER;
    *object = nullptr;
    return com::guarded([&] {
        if (!platform::equalsIgnoringCase(com::toUtf8(progId), com::kHostSettingsProgId))
            return com::CLASS_E_CLASSNOTAVAILABLE;
        if (connection_ == nullptr) return com::E_UNEXPECTED;
        // The settings object holds a counted reference, so lent() is true while it lives, even if
        // its connection is never asked for.
        auto settings = com::makeObject<AutoApplicationSettings>(com::ComPtr<ConnectionObject>(connection_));
        *object = static_cast<com::IDispatch*>(static_cast<com::IRecorder2000*>(settings.detach()));
        return com::S_OK;
    });
}

}  // namespace brindle::host
