// Opening the wizard as a records host does, and drawing its pages.
#include "gui/WizardProgram.h"

#include "db/Connection.h"
#include "db/RecordsReport.h"
#include "gui/ExportWizardView.h"
#include "gui/QtUi.h"
#include "platform/AddinFolder.h"
#include "platform/Error.h"
#include "platform/ExitStatus.h"
#include "platform/I18n.h"
#include "platform/Registry.h"
#include "wizard/ExportWizard.h"
#include "wizard/RecordsHost.h"

#include <QCoreApplication>
#include <QImage>

namespace brindle::gui {
namespace {

namespace fs = std::filesystem;
using platform::tr;


// The dialog's owner for the messages while it is open.
class OwnerScope {
public:
    // The view must outlive this scope. Declared after the view, it is destroyed first, so the
    // owner is cleared while the view still exists.
    OwnerScope(QtUi& ui, QWidget& owner) : ui_(ui) { ui_.setOwner(&owner); }
    ~OwnerScope() { ui_.setOwner(nullptr); }
    OwnerScope(const OwnerScope&) = delete;
    OwnerScope& operator=(const OwnerScope&) = delete;

private:
    QtUi& ui_;
};

// Pages are counted from 0 but files from 1, so page 0 becomes page1.png and page 3 becomes
// page4.png. A picture that cannot be saved stops the loop with an exception, and the files
// already written stay.
void drawPages(ExportWizardView& view, const fs::path& folder) {
    fs::create_directories(folder);
    view.show();
    // Handles the events that show() queued before the first picture is taken.
    QCoreApplication::processEvents();
    for (int page = 0; page < 4; ++page) {
        const fs::path file = folder / ("page" + std::to_string(page + 1) + ".png");
        if (!view.pagePicture(page).save(QString::fromStdString(file.string()), "PNG"))
            throw platform::Error(platform::formatText(tr("The picture %s cannot be written"), {file.string()}));
    }
    view.hide();
}

}  // namespace

void execDialog(ExportWizardView& view) { view.exec(); }

int runWizardCommand(const WizardCommand& command, QtUi& ui, const ShowDialog& show) {
    const platform::Registry registry = platform::hostRegistry(platform::Registry::openDefault());
    const fs::path addinFolder = platform::resolveAddinFolder({}, registry);
    // Bound before the first tr() below, so that even the message about a database that does not
    // open can be translated.
    platform::bindTranslations(addinFolder / "locale");

    // What a host does before its report button can be pressed.
    std::unique_ptr<db::Connection> connection;
    try {
        connection = db::openRecordsDatabase(command.database);
        if (command.reportSql.empty())
            db::fillReportOutputAll(*connection);
        else
            db::fillReportOutputFromQuery(*connection, command.reportSql);
    } catch (const std::exception& error) {
        // Opening the database and filling the report share this handler, so a refused query ends
        // the same way as a database that does not open.
        ui.showError(error.what(), tr("Brindle"));
        return platform::kFailed;
    }

    wizard::RecordsHost host(*connection);
    wizard::WizardEnvironment environment(ui, host, registry);
    environment.addinPath = addinFolder;
    environment.recordsDatabase = command.database;
    // Holds command by reference, which is sound because the wizard is destroyed before this
    // function returns.
    environment.openAnother = [&command] { return db::openRecordsDatabase(command.database); };
    const bool pictures = !command.screenshots.empty();
    if (pictures) {
        // The pictures show the dialog as it first opens and leave the user's settings alone.
        environment.settingsFile.clear();
        environment.saveSettingsOnClose = false;
    }

    std::unique_ptr<wizard::TdlgExportWizard> wizard;
    try {
        // Only a settings value that does not convert is handled here; other exceptions go on to
        // the caller.
        wizard = wizard::TdlgExportWizard::Create(environment);
    } catch (const wizard::SettingsValueError& error) {
        ui.showError(error.what(), tr("Brindle"));
        return platform::kFailed;
    }
    if (!wizard) return platform::kFailed;  // the report was refused with its message

    int status = platform::kFailed;
    {
        // The view keeps a reference to the wizard, so this block ends the view before
        // wizard.reset() below.
        ExportWizardView view(*wizard);
        const OwnerScope owner(ui, view);
        if (pictures) {
            drawPages(view, command.screenshots);
            return platform::kComplete;
        }
        show(view);
        // A dialog closed without being accepted counts as cancelled, and LastOutcome() is then
        // not asked.
        if (view.result() != QDialog::Accepted) {
            status = platform::kCancelled;
        } else {
            switch (wizard->LastOutcome()) {
                case wizard::RunOutcome::Complete: status = platform::kComplete; break;
                case wizard::RunOutcome::Cancelled: status = platform::kCancelled; break;
                // Every outcome other than Complete and Cancelled is reported as a failure.
                default: status = platform::kFailed; break;
            }
        }
    }
    // The wizard saves the settings as it goes, its messages without the dialog.
    wizard.reset();
    return status;
}

}  // namespace brindle::gui
