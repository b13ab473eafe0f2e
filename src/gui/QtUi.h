// UiServices on Qt: message boxes, the save and folder dialogs, the busy
// cursor and the message pump that lets a click on Cancel through during a
// run. Each dialog is built here in full and then handed to a runner: the
// default runs its event loop until a person answers; a test's runner looks at
// the dialog and answers it as a person would, so no test waits for anyone.
#pragma once

#include "platform/ui/UiServices.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QDialog;

namespace brindle::gui {

// Shows a dialog that is ready to be answered and returns once it is; the
// dialog itself then holds the answer (its result, the button clicked, the
// file typed). The dialog is destroyed after the runner returns.
using ModalRunner = std::function<void(QDialog& dialog)>;

// The runner for people: the dialog's own modal event loop.
void execModal(QDialog& dialog);

// Object names of the dialogs, for a runner that tells them apart.
inline constexpr const char* kSaveFileDialogName = "saveFileDialog";
inline constexpr const char* kFolderDialogName = "selectFolderDialog";

class QtUi final : public platform::UiServices {
public:
    explicit QtUi(ModalRunner runner = execModal);
    // Gives back a busy cursor that is still set.
    ~QtUi() override;
    QtUi(const QtUi&) = delete;
    QtUi& operator=(const QtUi&) = delete;

    // The window the dialogs belong to: modal to it and centred over it. Not
    // owned; none, or a window destroyed meanwhile, gives top-level dialogs.
    void setOwner(QWidget* owner) { owner_ = owner; }

    // Plain text; closing a question without a choice answers Cancel (No for
    // Yes/No, whose No is then the way out).
    platform::MessageAnswer messageBox(const std::string& text, const std::string& caption,
                                       platform::MessageIcon icon, platform::MessageButtons buttons) override;
    // Qt's own file dialog, the same on every desktop: the filters appear as
    // their descriptions, a name typed without extension gets the default one,
    // and it asks about an existing file only when the request says so.
    std::optional<std::string> saveFileDialog(const platform::SaveFileRequest& request) override;
    // Takes a typed folder that does not exist yet as it is, without creating it.
    std::optional<std::string> selectFolderDialog(const std::string& startFolder) override;
    // Handles every waiting event (repaints, clicks, keys); nothing without an application.
    void processMessages() override;
    // Nested calls keep the cursor busy until the outermost ends.
    void setBusyCursor(bool busy) override;

private:
    // Runs a dialog with the normal cursor, also while the program is busy.
    void runModal(QDialog& dialog);

    ModalRunner runner_;
    QPointer<QWidget> owner_;
    int busyDepth_ = 0;
};

}  // namespace brindle::gui
