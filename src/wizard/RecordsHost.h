// A program as the records host of the wizard: its settings object hands out
// the connection to the records database the program opened.
#pragma once

#include "wizard/HostInterfaces.h"

#include <memory>

namespace brindle::wizard {

class RecordsHost final : public IHostApplication, public IRecorder2000, public IHostDataAccess {
public:
    // connection must outlive the host.
    explicit RecordsHost(db::Connection& connection) : connection_(connection) {}
    // The host itself, owned by whoever made it.
    std::shared_ptr<IRecorder2000> CreateAutoApplicationSettings() override {
        return std::shared_ptr<IRecorder2000>(this, [](IRecorder2000*) {});
    }
    IHostDataAccess& GetDataAccess() override { return *this; }
    db::Connection& GetConnection() override { return connection_; }

private:
    db::Connection& connection_;
};

}  // namespace brindle::wizard
