// brindle-host: a stand-in records host. It keeps its values in the registry
// file, opens a records database, runs a report into #Report_Output, loads
// the registered add-ins and shows the report-result form with their buttons
// embedded; or draws that window into a picture.
#pragma once

#include "host/AddinManager.h"
#include "host/FilterResult.h"
#include "host/HostForm.h"
#include "host/HostObjects.h"

#include <QMessageBox>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace brindle::db { class Connection; }

namespace brindle::host {

struct HostCommand {
    std::filesystem::path database;
    // A query giving Taxon_Occurrence_Key, or Occurrence_Key and Type; empty: every taxon occurrence.
    std::string reportSql;
    // Set: draw the report window with its add-in buttons into this PNG file and close.
    std::filesystem::path screenshot;
};

// Shows a host message that is ready and returns once it is answered.
using MessageRunner = std::function<void(QMessageBox& box)>;
void execMessage(QMessageBox& box);

// One report over an open records database, with the add-ins attached to its form.
class HostSession {
public:
    // Opens the database read-only, fills #Report_Output (every taxon
    // occurrence, or the command's query), loads the add-ins registry names,
    // builds the form, attaches the add-ins and offers their commands in the
    // menu "Add-ins". Throws db::DatabaseError for the database or report.
    HostSession(const HostCommand& command, const platform::Registry& registry, MessageRunner messages);
    // Closes the embedded controls and the form, takes the connection back
    // from its object, lets go of the add-ins and closes the database.
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    TfrmFilterResult& form() const { return *form_; }
    AddinManager& addins() const { return *addins_; }
    HostForm& hostForm() const { return *hostForm_; }
    ConnectionObject& connectionObject() const { return *connectionObject_; }

    // The add-in's name, description and image in a message.
    void showAbout(const LoadedAddin& addin);
    // The add-in copies its folders into the add-in folder.
    void install(const LoadedAddin& addin);

private:
    void buildAddinMenu();

    MessageRunner messages_;
    std::unique_ptr<db::Connection> connection_;
    com::ComPtr<ConnectionObject> connectionObject_;
    com::ComPtr<ControlSite> site_;
    std::unique_ptr<AddinManager> addins_;
    std::unique_ptr<TfrmFilterResult> form_;
    com::ComPtr<HostForm> hostForm_;
};

// Shows the report window until it closes.
using ShowReport = std::function<void(HostSession& session)>;
void runUntilClosed(HostSession& session);

// Completes the host's values in the registry file ("Addin Path" of the
// machine and of the user, "Use Recommended Taxon Names") where it lacks
// them, opens the session and shows it. Messages go through messages. Exit
// status: 0 when the window closed or the picture was drawn, 1 when the
// database, the report or the picture failed.
int runHost(const HostCommand& command, const MessageRunner& messages = execMessage,
            const ShowReport& show = runUntilClosed);

}  // namespace brindle::host
