// What the export wizard needs from its records host: the host's settings
// object and, through its data access object, the host's open database
// connection. The add-in and the command-line host each implement these.
#pragma once

#include <memory>

namespace brindle::db { class Connection; }

namespace brindle::wizard {

// The object the host's GetDataAccess answers.
class IHostDataAccess {
public:
    virtual ~IHostDataAccess() = default;
    // The host's open connection. The host owns it and keeps it open while the
    // wizard exists; the wizard never opens, closes or reconfigures it.
    virtual db::Connection& GetConnection() = 0;
};

// The host's settings object ("Recorder2000.AutoApplicationSettings").
class IRecorder2000 {
public:
    virtual ~IRecorder2000() = default;
    // Owned by the settings object; valid as long as it lives.
    virtual IHostDataAccess& GetDataAccess() = 0;
};

// Creates the host's automation objects, as creating an object by ProgID does.
class IHostApplication {
public:
    virtual ~IHostApplication() = default;
    // The host's settings object; throws when the host cannot give one.
    virtual std::shared_ptr<IRecorder2000> CreateAutoApplicationSettings() = 0;
};

}  // namespace brindle::wizard
