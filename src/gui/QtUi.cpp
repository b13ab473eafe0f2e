// Message boxes and file dialogs built from the requests, and what a
// person's answer to each means.
#include "gui/QtUi.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace brindle::gui {
namespace {

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;

QString qs(const std::string& text) { return QString::fromStdString(text); }

QMessageBox::Icon iconOf(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information: return QMessageBox::Information;
        case MessageIcon::Warning: return QMessageBox::Warning;
        case MessageIcon::Error: return QMessageBox::Critical;
        case MessageIcon::Question: return QMessageBox::Question;
        case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// The buttons in their order; the first is the default, as on the system the
// dialogs come from.
std::vector<QMessageBox::StandardButton> buttonsOf(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok: return {QMessageBox::Ok};
        case MessageButtons::OkCancel: return {QMessageBox::Ok, QMessageBox::Cancel};
        case MessageButtons::YesNo: return {QMessageBox::Yes, QMessageBox::No};
        case MessageButtons::YesNoCancel: return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    }
    return {QMessageBox::Ok};
}

// Qt's form of a filter, "Description (*.ext)"; the dialog shows the description alone.
QString nameFilterOf(const platform::FileFilter& filter) {
    return qs(filter.description) + " (" + qs(filter.pattern) + ")";
}

// Qt's folder dialog refuses a folder that does not exist: it disables its
// Choose button while such a name is typed, and its accept() rejects it. This
// one keeps the button for any typed name and takes a new name as chosen,
// leaving its creation to whoever writes there.
class FolderDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // Call once the dialog's options are set, when its parts exist.
    void allowNewFolderNames() {
        nameBox_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
            choose_ = buttons->button(QDialogButtonBox::Open);
        if (choose_ != nullptr) choose_->installEventFilter(this);
    }

    void accept() override {
        const QStringList files = selectedFiles();
        if (!files.isEmpty() && !files.first().isEmpty() && !QFileInfo::exists(files.first())) {
            typedFolder_ = files.first();
            QDialog::accept();
            return;
        }
        typedFolder_.clear();
        QFileDialog::accept();
    }

    // The folder chosen, after the dialog was accepted.
    QString chosenFolder() const {
        if (!typedFolder_.isEmpty()) return typedFolder_;
        const QStringList files = selectedFiles();
        return files.isEmpty() ? QString() : files.first();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == choose_ && event->type() == QEvent::EnabledChange && !choose_->isEnabled() &&
            nameBox_ != nullptr && !nameBox_->text().isEmpty())
            choose_->setEnabled(true);
        return QFileDialog::eventFilter(watched, event);
    }

private:
    QPointer<QLineEdit> nameBox_;
    QPointer<QPushButton> choose_;
    QString typedFolder_;
};

}  // namespace

void execModal(QDialog& dialog) { dialog.exec(); }

QtUi::QtUi(ModalRunner runner) : runner_(std::move(runner)) {}

QtUi::~QtUi() {
    while (busyDepth_ > 0) setBusyCursor(false);
}

void QtUi::runModal(QDialog& dialog) {
    // A question asked in the middle of a busy step must not show the wait cursor.
    const bool busy = busyDepth_ > 0 && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (busy) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    try {
        runner_(dialog);
    } catch (...) {
        if (busy) QGuiApplication::restoreOverrideCursor();
        throw;
    }
    if (busy) QGuiApplication::restoreOverrideCursor();
}

MessageAnswer QtUi::messageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                               MessageButtons buttons) {
    QMessageBox box(owner_.data());
    box.setWindowTitle(qs(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(qs(text));
    box.setIcon(iconOf(icon));
    const auto standard = buttonsOf(buttons);
    for (const QMessageBox::StandardButton button : standard) box.addButton(button);
    box.setDefaultButton(standard.front());
    runModal(box);

    if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    QAbstractButton* clicked = box.clickedButton();
    switch (clicked != nullptr ? box.standardButton(clicked) : QMessageBox::NoButton) {
        case QMessageBox::Ok: return MessageAnswer::Ok;
        case QMessageBox::Yes: return MessageAnswer::Yes;
        case QMessageBox::No: return MessageAnswer::No;
        default: return MessageAnswer::Cancel;
    }
}

std::optional<std::string> QtUi::saveFileDialog(const platform::SaveFileRequest& request) {
    QFileDialog dialog(owner_.data(), qs(request.title), qs(request.initialFolder));
    dialog.setObjectName(kSaveFileDialogName);
    // Qt's own dialog on every desktop, so the options below hold everywhere.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.askOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const platform::FileFilter& filter : request.filters) filters << nameFilterOf(filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        if (request.filterIndex >= 0 && request.filterIndex < filters.size())
            dialog.selectNameFilter(filters.at(request.filterIndex));
    }
    dialog.setDefaultSuffix(qs(request.defaultExtension));
    if (!request.fileName.empty()) dialog.selectFile(qs(request.fileName));
    runModal(dialog);

    if (dialog.result() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty()) return std::nullopt;
    return files.first().toStdString();
}

std::optional<std::string> QtUi::selectFolderDialog(const std::string& startFolder) {
    FolderDialog dialog(owner_.data(), QString(), qs(startFolder));
    dialog.setObjectName(kFolderDialogName);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.allowNewFolderNames();
    runModal(dialog);

    if (dialog.result() != QDialog::Accepted) return std::nullopt;
    const QString folder = dialog.chosenFolder();
    if (folder.isEmpty()) return std::nullopt;
    return folder.toStdString();
}

void QtUi::processMessages() {
    if (QCoreApplication::instance() == nullptr) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtUi::setBusyCursor(bool busy) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
    if (busy) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        ++busyDepth_;
    } else if (busyDepth_ > 0) {
        QGuiApplication::restoreOverrideCursor();
        --busyDepth_;
    }
}

}  // namespace brindle::gui
