/*
 * Walks from the control's site to the host's open database connection: the settings object first,
 * then its data access object, then the connection object. The last two are asked for on first use
 * and kept for later calls.
 */
#include "addin/HostSettings.h"

#include "platform/I18n.h"

namespace brindle::addin {

std::shared_ptr<wizard::IRecorder2000> SiteHost::CreateAutoApplicationSettings() {
    if (!site_)
        throw com::ComError(com::E_UNEXPECTED, platform::tr("The Brindle button is not placed on a form of a records host"));
    com::ComPtr<com::IDispatch> object;
    com::check(site_->CreateObject(com::Bstr(com::kHostSettingsProgId).get(), object.put()),
               "Creating the host's object Recorder2000.AutoApplicationSettings");
    return std::make_shared<HostSettings>(com::require<com::IRecorder2000>(object, "The host's settings object"));
}

wizard::IHostDataAccess& HostSettings::GetDataAccess() {
    if (!dataAccess_) {
        com::check(settings_->GetDataAccess(dataAccess_.put()), "The host's GetDataAccess");
        if (!dataAccess_) throw com::ComError(com::E_POINTER, "The host gave no data access object");
    }
    // HostSettings is itself the wizard's data access interface, so the reference handed out lives
    // as long as the settings.
    return *this;
}

db::Connection& HostSettings::GetConnection() {
    // database_ is filled last, so a step that threw before it leaves it null and the next call
    // tries again.
    if (database_ == nullptr) {
        GetDataAccess();
        com::ComPtr<com::IDispatch> object;
        com::check(dataAccess_->GetConnection(object.put()), "The host's GetConnection");
        connection_ = com::require<com::_Connection>(object, "The host's connection object");
        com::check(connection_->GetDatabaseConnection(&database_), "The host's connection");
        if (database_ == nullptr) throw com::ComError(com::E_POINTER, "The host gave no open connection");
    }
    return *database_;
}

}  // namespace brindle::addin
