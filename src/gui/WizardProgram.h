// brindle-wizard: the export wizard on its own over a records database, opened
// as a records host opens it. The report goes into #Report_Output first, the
// host's registry values are supplied where the registry file lacks them, and
// the dialog runs until it closes; or the four pages are drawn to pictures.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace brindle::gui {

class ExportWizardView;
class QtUi;

struct WizardCommand {
    std::filesystem::path database;
    // A query giving Taxon_Occurrence_Key, or Occurrence_Key and Type; empty: every taxon occurrence.
    std::string reportSql;
    // Set: draw page1.png ... page4.png into this folder (made when missing) and show no dialog.
    std::filesystem::path screenshots;
};

// Shows the dialog and returns once it has closed.
using ShowDialog = std::function<void(ExportWizardView& view)>;

// The modal dialog for a person.
void execDialog(ExportWizardView& view);

// Opens the wizard over the command's records database and shows it with
// show, with ui as the dialogs' and messages' way to the person. Messages
// follow LC_MESSAGES with the catalogues of the add-in folder (the registry's
// "Addin Path", else the build's). What keeps
// the wizard from opening (a database that does not open, a refused query or
// report, a settings value that does not convert) is told through ui and
// returns 1. Otherwise: 0 after a completed export or the pictures, 3 when
// the dialog or the export was cancelled, 1 when the export failed.
// The pictures use no settings file and save none.
int runWizardCommand(const WizardCommand& command, QtUi& ui, const ShowDialog& show = execDialog);

}  // namespace brindle::gui
