// The records host as the wizard needs it, reached through the control's
// site: the host's settings object, created by its ProgID, and through its
// data access object the host's open connection. The connection object is
// held only as long as the wizard holds the settings, and then given back.
#pragma once

#include "platform/com/ControlHosting.h"
#include "platform/com/HostContract.h"
#include "platform/com/ComPtr.h"
#include "wizard/HostInterfaces.h"

namespace brindle::addin {

namespace com = platform::com;

class SiteHost final : public wizard::IHostApplication {
public:
    // site may be null (a control not placed on a host form): then the host
    // gives no settings object.
    explicit SiteHost(com::ComPtr<com::IControlSite> site) : site_(std::move(site)) {}

    // Creates "Recorder2000.AutoApplicationSettings" and queries IRecorder2000
    // on it. Throws com::ComError with the host's HRESULT.
    std::shared_ptr<wizard::IRecorder2000> CreateAutoApplicationSettings() override;

private:
    com::ComPtr<com::IControlSite> site_;
};

// The host's settings object for the wizard; its data access object and the
// connection object are asked for once and kept until it goes.
class HostSettings final : public wizard::IRecorder2000, public wizard::IHostDataAccess {
public:
    explicit HostSettings(com::ComPtr<com::IRecorder2000> settings) : settings_(std::move(settings)) {}

    // Throw com::ComError with the host's HRESULT.
    wizard::IHostDataAccess& GetDataAccess() override;
    db::Connection& GetConnection() override;

private:
    com::ComPtr<com::IRecorder2000> settings_;
    com::ComPtr<com::IDataAccess> dataAccess_;
    com::ComPtr<com::_Connection> connection_;
    db::Connection* database_ = nullptr;
};

}  // namespace brindle::addin
