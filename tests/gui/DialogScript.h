// Answers the dialogs a test's program shows, as a person would: each dialog
// is recorded as it was set up and then answered by the next queued answer,
// or closed without a choice when none is queued. No test waits for anyone.
#pragma once

#include "gui/QtUi.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest/QTest>

#include <deque>
#include <ostream>
#include <functional>
#include <stdexcept>
#include <vector>

// Readable QStrings in the tests' failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace brindle::gui::testing {

// A dialog as it was shown.
struct ShownDialog {
    enum class Kind { Message, SaveFile, Folder, Other };
    Kind kind = Kind::Other;
    QString title;
    // A message's text; a file dialog's name in its file name box.
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QStringList nameFilters;
    QString selectedNameFilter;
    QString defaultSuffix;
    QString directory;
    bool confirmsOverwrite = false;
};

using Answer = std::function<void(QDialog& dialog)>;

// The file name box of Qt's file dialog.
inline QLineEdit& fileNameBox(QDialog& dialog) {
    auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (box == nullptr) throw std::logic_error("the file dialog has no file name box");
    return *box;
}

// Presses a file dialog's Save or Choose button.
inline void pressAccept(QDialog& dialog) {
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (buttons == nullptr) throw std::logic_error("the file dialog has no buttons");
    for (QAbstractButton* button : buttons->buttons()) {
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    throw std::logic_error("the file dialog has no accept button");
}

// Clicks a message box's button.
inline Answer click(QMessageBox::StandardButton button) {
    return [button](QDialog& dialog) {
        auto& box = dynamic_cast<QMessageBox&>(dialog);
        QAbstractButton* pressed = box.button(button);
        if (pressed == nullptr) throw std::logic_error("the message box has no such button");
        QTest::mouseClick(pressed, Qt::LeftButton);
    };
}

// Puts a name into a file dialog's name box, as typing or pasting it would,
// and presses the dialog's Save or Choose button. (Typing key by key would
// open the box's completion list, which takes the keys on a real desktop.)
inline Answer typeName(const QString& name) {
    return [name](QDialog& dialog) {
        fileNameBox(dialog).setText(name);
        pressAccept(dialog);
    };
}

// Closes a dialog by its title bar.
inline void closeWindow(QDialog& dialog) { dialog.close(); }

class DialogScript {
public:
    void queue(Answer answer) { answers_.push_back(std::move(answer)); }
    // Called with each dialog before it is answered (to look at the program behind it).
    std::function<void(const ShownDialog&)> onShown;

    ModalRunner runner() {
        return [this](QDialog& dialog) { answer(dialog); };
    }

    std::vector<ShownDialog> shown;
    // The texts of the messages shown, in order.
    std::vector<QString> messages() const {
        std::vector<QString> texts;
        for (const ShownDialog& dialog : shown)
            if (dialog.kind == ShownDialog::Kind::Message) texts.push_back(dialog.text);
        return texts;
    }
    bool allAnswered() const { return answers_.empty(); }

private:
    void answer(QDialog& dialog) {
        shown.push_back(describe(dialog));
        if (onShown) onShown(shown.back());
        dialog.show();
        if (answers_.empty()) {
            closeWindow(dialog);
        } else {
            const Answer next = std::move(answers_.front());
            answers_.pop_front();
            next(dialog);
        }
        if (dialog.isVisible()) throw std::logic_error("the answer left the dialog open");
    }

    static ShownDialog describe(QDialog& dialog) {
        ShownDialog shown;
        shown.title = dialog.windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            shown.kind = ShownDialog::Kind::Message;
            shown.text = box->text();
            shown.icon = box->icon();
            shown.buttons = box->standardButtons();
            if (box->defaultButton() != nullptr) shown.defaultButton = box->standardButton(box->defaultButton());
        } else if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            shown.kind = files->objectName() == kFolderDialogName ? ShownDialog::Kind::Folder
                                                                   : ShownDialog::Kind::SaveFile;
            shown.text = fileNameBox(dialog).text();
            shown.nameFilters = files->nameFilters();
            shown.selectedNameFilter = files->selectedNameFilter();
            shown.defaultSuffix = files->defaultSuffix();
            shown.directory = files->directory().absolutePath();
            shown.confirmsOverwrite = !files->testOption(QFileDialog::DontConfirmOverwrite);
        }
        return shown;
    }

    std::deque<Answer> answers_;
};

}  // namespace brindle::gui::testing
