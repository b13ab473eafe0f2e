// Answers the modal dialogs a program opens with its own exec(), as a person
// would: each dialog is recorded when it shows and then answered, from the
// event loop it runs, by the next queued answer, or closed when none is
// queued. For code a test cannot hand a dialog runner to, such as a library
// the host loaded. No test waits for anyone.
#pragma once

#include "gui/DialogScript.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

namespace brindle_test {

class ModalDialogs final : public QObject {
public:
    using Answer = std::function<void(QDialog& dialog)>;

    struct Shown {
        QString name;  // the dialog's object name
        QString title;
        QString text;  // a message's text
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
    };

    ModalDialogs() { QCoreApplication::instance()->installEventFilter(this); }
    ~ModalDialogs() override { QCoreApplication::instance()->removeEventFilter(this); }

    void queue(Answer answer) { answers_.push_back(std::move(answer)); }
    bool allAnswered() const { return answers_.empty(); }

    std::vector<Shown> shown;
    // The texts of the messages shown, in order.
    std::vector<QString> messages() const {
        std::vector<QString> texts;
        for (const Shown& dialog : shown)
            if (!dialog.text.isNull()) texts.push_back(dialog.text);
        return texts;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog == nullptr || !dialog->isWindow()) return false;
        Shown seen{owned(dialog->objectName()), owned(dialog->windowTitle()), {}, QMessageBox::NoIcon, {}};
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            seen.text = owned(box->text());
            seen.icon = box->icon();
            seen.buttons = box->standardButtons();
        }
        shown.push_back(seen);
        // Answered once its own event loop runs.
        QTimer::singleShot(0, dialog, [this, target = QPointer<QDialog>(dialog)] {
            if (target && target->isVisible()) answer(*target);
        });
        return false;
    }

private:
    // A text of its own: a dialog of a library the host unloads may hold text
    // that lives in that library, as a name written as a literal does, and is
    // gone with it before the test reads what was shown.
    static QString owned(const QString& text) {
        return text.isNull() ? QString() : QString(text.constData(), text.size());
    }

    void answer(QDialog& dialog) {
        if (answers_.empty()) {
            dialog.reject();
            return;
        }
        const Answer next = std::move(answers_.front());
        answers_.pop_front();
        next(dialog);
    }

    std::deque<Answer> answers_;
};

}  // namespace brindle_test
