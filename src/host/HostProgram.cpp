/*
 * Runs one report session from start to end. runHost completes the registry values, builds a
 * HostSession and either draws its form into a picture or passes the session to the show function;
 * an exception while building becomes a message and a failure status. The session is built from
 * the database outward to the form and the add-ins. Its destructor takes this apart in a fixed
 * order, because the site, the menu and the control maker reach other members through plain
 * pointers.
 */
#include "host/HostProgram.h"

#include "db/Connection.h"
#include "db/RecordsReport.h"
#include "platform/AddinFolder.h"
#include "platform/ExitStatus.h"
#include "platform/I18n.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QStatusBar>

#include <iostream>

namespace brindle::host {
namespace {

namespace fs = std::filesystem;
using platform::tr;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// An empty "Addin Path" counts as missing, for the machine and the user alike. "Use Recommended
// Taxon Names" may be stored as a number or as text and is missing only when neither read finds
// it.
bool lacksHostValues(const platform::Registry& registry) {
    const auto missing = [&](const char* key) {
        const auto path = registry.readString(key, "Addin Path");
        return !path || path->empty();
    };
    return missing(platform::kHostMachineKey) || missing(platform::kHostUserSettingsKey) ||
           (!registry.readDword(platform::kHostUserSettingsKey, "Use Recommended Taxon Names") &&
            !registry.readString(platform::kHostUserSettingsKey, "Use Recommended Taxon Names"));
}

void tell(const MessageRunner& messages, QWidget* owner, const std::string& text, QMessageBox::Icon icon) {
    QMessageBox box(icon, qs(tr("Brindle host")), qs(text), QMessageBox::Ok, owner);
    messages(box);
}

}  // namespace

void execMessage(QMessageBox& box) { box.exec(); }

HostSession::HostSession(const HostCommand& command, const platform::Registry& registry, MessageRunner messages)
    : messages_(std::move(messages)) {
    connection_ = db::openRecordsDatabase(command.database);
    if (command.reportSql.empty())
        db::fillReportOutputAll(*connection_);
    else
        db::fillReportOutputFromQuery(*connection_, command.reportSql);

    connectionObject_ = com::makeObject<ConnectionObject>(*connection_);
    site_ = com::makeObject<ControlSite>(*connectionObject_);
    addins_ = std::make_unique<AddinManager>(registry);

    form_ = std::make_unique<TfrmFilterResult>();
    form_->setWindowTitle(qs(platform::formatText(tr("Report - %s"), {command.database.filename().string()})));
    form_->showReport(*connection_);
    // The control maker uses addins_ whenever a control is embedded, so addins_ must be set before
    // attachToForm() and outlive the embedding.
    hostForm_ = com::makeObject<HostForm>(
        *form_, std::vector<QString>{QString::fromLatin1(TfrmFilterResult::kButtonPanelName)},
        [this](com::IUnknown* addin, const com::CLSID& classId) { return addins_->makeControl(addin, classId); },
        com::ComPtr<com::IControlSite>(site_.get()));
    addins_->attachToForm(TfrmFilterResult::kClassName, *hostForm_);
    buildAddinMenu();
    // Problems with add-ins do not stop the session: all go to standard error, and the status bar
    // shows the first.
    for (const std::string& problem : addins_->problems()) std::cerr << problem << '\n';
    if (!addins_->problems().empty()) form_->statusBar()->showMessage(qs(addins_->problems().front()));
}

// Controls are closed first, while their panels and add-ins still exist. form_ goes before
// addins_, since its menu actions keep LoadedAddin pointers. If the constructor throws, this does
// not run, and the members are destroyed in reverse order of declaration, from hostForm_ to
// connection_.
HostSession::~HostSession() {
    hostForm_->closeControls();
    hostForm_.reset();
    form_.reset();
    site_->close();
    site_.reset();
    // The connection goes back to the host before it is closed; a borrower
    // that kept it finds it closed rather than freed.
    if (connectionObject_->lent()) std::cerr << tr("An add-in still holds the host's connection") << '\n';
    connectionObject_->close();
    addins_.reset();
    connectionObject_.reset();
    connection_.reset();
}

void HostSession::buildAddinMenu() {
    QMenu* menu = form_->menuBar()->addMenu(qs(tr("&Add-ins")));
    menu->setObjectName(QStringLiteral("mnuAddins"));
    if (addins_->addins().empty()) menu->addAction(qs(tr("No add-in is registered")))->setEnabled(false);
    for (const auto& addin : addins_->addins()) {
        const LoadedAddin* one = addin.get();
        const QString image = qs(addin->library->file().parent_path() / addin->imageFileName);
        // With an empty imageFileName the path is the library's folder, which isFile() rejects, so
        // the entry gets no icon.
        const QIcon icon = QFileInfo(image).isFile() ? QIcon(QPixmap(image)) : QIcon();
        QAction* about = menu->addAction(icon, qs(platform::formatText(tr("About %s..."), {addin->name})));
        about->setObjectName(qs("about" + addin->name));
        // With form_ as context the connection ends with the form, before the add-in behind the
        // captured pointer is released.
        QObject::connect(about, &QAction::triggered, form_.get(), [this, one] { showAbout(*one); });
        QAction* install = menu->addAction(qs(platform::formatText(tr("Install the folders of %s"), {addin->name})));
        install->setObjectName(qs("install" + addin->name));
        QObject::connect(install, &QAction::triggered, form_.get(), [this, one] { this->install(*one); });
    }
}

void HostSession::showAbout(const LoadedAddin& addin) {
    QMessageBox box(QMessageBox::NoIcon, qs(addin.name), qs(addin.description), QMessageBox::Ok, form_.get());
    const QPixmap image(qs(addin.library->file().parent_path() / addin.imageFileName));
    if (!image.isNull()) box.setIconPixmap(image);
    messages_(box);
}

void HostSession::install(const LoadedAddin& addin) {
    const com::HRESULT result = addins_->install(addin);
    if (com::failed(result))
        tell(messages_, form_.get(),
             platform::formatText(tr("%s could not install its folders (%s)"), {addin.name, com::formatHResult(result)}),
             QMessageBox::Warning);
}

void runUntilClosed(HostSession& session) {
    TfrmFilterResult& form = session.form();
    QEventLoop loop;
    // The signal comes when the last top-level window closes, so closing the report while another
    // one is open does not end the loop.
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, &loop, &QEventLoop::quit);
    form.show();
    loop.exec();
}

int runHost(const HostCommand& command, const MessageRunner& messages, const ShowReport& show) {
    // The host keeps its values in the registry, where the add-in reads them.
    const platform::Registry stored = platform::Registry::openDefault();
    const platform::Registry registry = platform::hostRegistry(stored);
    // The test reads the values as found, since registry is already completed. If saving fails,
    // the user is warned and the session still runs on the completed values.
    if (lacksHostValues(stored)) {
        try {
            registry.save();
        } catch (const std::exception& error) {
            tell(messages, nullptr, error.what(), QMessageBox::Warning);
        }
    }

    std::unique_ptr<HostSession> session;
    try {
        session = std::make_unique<HostSession>(command, registry, messages);
    } catch (const std::exception& error) {
        tell(messages, nullptr, error.what(), QMessageBox::Critical);
        return platform::kFailed;
    }
    if (!command.screenshot.empty()) {
        TfrmFilterResult& form = session->form();
        form.show();
        // Lets the events queued by show() run, so that the window is laid out before it is
        // grabbed.
        QCoreApplication::processEvents();
        const QString file = qs(command.screenshot.string());
        // The format does not follow the file name: report.jpg would hold PNG data too.
        if (!form.grab().save(file, "PNG")) {
            tell(messages, nullptr, platform::formatText(tr("The picture %s cannot be written"), {command.screenshot.string()}),
                 QMessageBox::Critical);
            return platform::kFailed;
        }
        return platform::kComplete;
    }
    show(*session);
    return platform::kComplete;
}

}  // namespace brindle::host
