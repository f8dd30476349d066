#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

class QFileDialog;

namespace quorrel {

// Plays the user at the modal dialogs and pop-up menus that code under test opens: each step
// waits for the active pop-up or modal widget that it expects and acts on it, as a user would.
// Steps run in order; a widget that no step expects within the time limit is closed and
// reported, so a test fails instead of hanging.
class ModalDriver {
public:
    using Match = std::function<bool(QWidget*)>;
    using Act = std::function<void(QWidget*)>;

    explicit ModalDriver(int timeoutMs = 10000);
    ~ModalDriver();

    ModalDriver& Expect(QString what, Match match, Act act);

    // Common steps.
    // The file dialog: goes to `folder`, types `names` into the name field and presses Enter.
    ModalDriver& FileDialog(const QString& folder, const QString& names,
                            const std::function<void(QFileDialog&)>& check = {});
    // The file dialog: presses Escape.
    ModalDriver& CancelFileDialog(const std::function<void(QFileDialog&)>& check = {});
    // A message box with `text`: presses the button with `buttonText`.
    ModalDriver& MessageBox(const QString& text, const QString& buttonText);

    bool Done() const { return steps_.empty(); }
    // What went wrong: steps that never came, widgets that no step expected.
    QStringList Problems() const;

private:
    struct Step {
        QString what;
        Match match;
        Act act;
    };
    void Poll();

    std::deque<Step> steps_;
    QTimer timer_;
    QPointer<QWidget> handled_;
    bool acting_ = false;
    int idleMs_ = 0;
    int timeoutMs_;
    QStringList problems_;
};

}  // namespace quorrel
