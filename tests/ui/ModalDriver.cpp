/*
 * Plays the user at the modal widgets that code under test opens, polling every kPollMs from a
 * timer that starts in the constructor and so fires only while an event loop runs. Expect queues
 * steps in order, and the file-dialog and message-box builders wrap it with a match on the
 * widget's type and an action that types, presses keys or clicks. Poll looks at the active pop-up,
 * or else the active modal widget, and tests only the front step against it. On a match it runs
 * the step's action from a zero-delay timer. A widget left unmatched for timeoutMs_ is closed and
 * recorded, and Problems adds the steps that were still queued.
 */
#include "tests/ui/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

namespace quorrel {

namespace {
// Also the amount idleMs_ grows on each unmatched poll, so the default 10000 ms limit is 1000
// polls.
constexpr int kPollMs = 10;
}

ModalDriver::ModalDriver(int timeoutMs) : timeoutMs_(timeoutMs) {
    timer_.setInterval(kPollMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
}

ModalDriver::~ModalDriver() {
    timer_.stop();
}

// Returns *this so steps chain; a later step is never matched before the ones queued ahead of it
// are used up.
ModalDriver& ModalDriver::Expect(QString what, Match match, Act act) {
    steps_.push_back({std::move(what), std::move(match), std::move(act)});
    return *this;
}

ModalDriver& ModalDriver::FileDialog(const QString& folder, const QString& names,
                                     const std::function<void(QFileDialog&)>& check) {
    return Expect(
        QStringLiteral("file dialog for ") + names,
        [](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
        [folder, names, check](QWidget* w) {
            // The match has already checked the type, so the cast cannot give null here.
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (check) check(*dialog);
            dialog->setDirectory(folder);
            // The name field is found by its object name; Return then accepts as a user pressing
            // Enter would, which may open a nested prompt that Poll still sees.
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            edit->setFocus();
            edit->setText(names);
            QTest::keyClick(edit, Qt::Key_Return);
        });
}

ModalDriver& ModalDriver::CancelFileDialog(const std::function<void(QFileDialog&)>& check) {
    return Expect(
        QStringLiteral("file dialog to cancel"),
        [](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
        [check](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (check) check(*dialog);
            // Escape rejects the dialog, so the code under test sees a cancel.
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
}

ModalDriver& ModalDriver::MessageBox(const QString& text, const QString& buttonText) {
    return Expect(
        QStringLiteral("message box ") + text,
        [text](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // A fragment is enough: `text` need only occur within the box's text.
            return box != nullptr && box->text().contains(text);
        },
        [buttonText](QWidget* w) {
            for (QAbstractButton* button : qobject_cast<QMessageBox*>(w)->buttons()) {
                // Mnemonic ampersands are dropped before comparing, so "&Yes" matches "Yes"; with
                // no such button nothing is clicked and the box stays open until the time limit.
                if (button->text().remove(QLatin1Char('&')) == buttonText) {
                    button->click();
                    return;
                }
            }
        });
}

QStringList ModalDriver::Problems() const {
    QStringList all = problems_;
    // Steps never used up are listed after the recorded problems.
    for (const Step& step : steps_) all << QStringLiteral("never came: ") + step.what;
    return all;
}

void ModalDriver::Poll() {
    // Skips polling while an action waits in its timer, so the same widget is not matched twice.
    if (acting_) return;
    QWidget* active = QApplication::activePopupWidget();
    if (active == nullptr) active = QApplication::activeModalWidget();
    // handled_ is forgotten once it hides or another widget becomes active, so a dialog shown
    // again can match the next step.
    if (handled_ && (!handled_->isVisible() || handled_ != active)) handled_ = nullptr;
    // The time limit counts only while a widget is showing; with nothing open, idle time starts
    // again.
    if (active == nullptr || !active->isVisible()) {
        idleMs_ = 0;
        return;
    }
    // A widget already handled is never matched again while it stays active, but its idle time
    // still counts, so one the action left open is closed at the limit.
    if (active != handled_ && !steps_.empty() && steps_.front().match(active)) {
        Step step = std::move(steps_.front());
        steps_.pop_front();
        handled_ = active;
        idleMs_ = 0;
        acting_ = true;
        // Acting from a timer of its own lets this one go on polling while the action waits in
        // a nested modal loop (an overwrite question inside a file dialog's accept).
        QPointer<QWidget> target = active;
        // The step is captured by value because it has been popped; the QPointer makes the action
        // skip a widget deleted before the timer fires.
        QTimer::singleShot(0, [this, step, target] {
            acting_ = false;
            if (!target) return;
            step.act(target);
            // Closed by the action: the next showing of the same dialog is a new prompt.
            if (target && !target->isVisible() && handled_ == target) handled_ = nullptr;
        });
        return;
    }
    idleMs_ += kPollMs;
    if (idleMs_ >= timeoutMs_) {
        problems_ << QStringLiteral("left open: %1 \"%2\"")
                         .arg(QString::fromLatin1(active->metaObject()->className()),
                              active->windowTitle());
        idleMs_ = 0;
        // Marked handled so no step matches the widget while it closes.
        handled_ = active;
        // reject ends a dialog's exec with Rejected; other widgets are closed.
        if (auto* dialog = qobject_cast<QDialog*>(active)) {
            dialog->reject();
        } else {
            active->close();
        }
    }
}

}  // namespace quorrel
