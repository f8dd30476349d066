#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "CConverterDialog.h"
#include "DialogRunHost.h"
#include "ResourceIds.h"

// Answers that a test gives the run in place of the user. What a test leaves unset goes to the
// real Qt dialogs.
struct RunScript {
    // The selection; unset: the real open dialog (or a dropped selection).
    std::optional<std::optional<std::vector<std::string>>> open;
    // One answer per save prompt, taken in turn; when none is left: the real save dialog.
    std::deque<std::optional<std::string>> saves;
    // Answers a message box of the run (the abort question); unset: the real box.
    std::function<int(QDialog&)> modal;

    int openAsked = 0;
    std::vector<std::string> saveTitles;
};

class ScriptedRunHost : public DialogRunHost {
public:
    ScriptedRunHost(CConverterDialog& dialog, RunScript& script)
        : DialogRunHost(dialog), script_(script) {}

    std::optional<std::vector<std::string>> AskOpenFiles() override {
        ++script_.openAsked;
        if (script_.open) return *script_.open;
        return DialogRunHost::AskOpenFiles();
    }
    std::optional<std::string> AskSaveFile(const std::string& title) override {
        script_.saveTitles.push_back(title);
        if (!script_.saves.empty()) {
            std::optional<std::string> answer = script_.saves.front();
            script_.saves.pop_front();
            return answer;
        }
        return DialogRunHost::AskSaveFile(title);
    }

protected:
    int ExecModal(QDialog& box) override {
        if (script_.modal) return script_.modal(box);
        return DialogRunHost::ExecModal(box);
    }

private:
    RunScript& script_;
};

// The main dialog with a scripted host; shown, not run modally, so a test drives it directly.
class TestDialog : public CConverterDialog {
public:
    RunScript script;

    QWidget* Get(int id) const { return Control(id); }
    // What the log control holds right now.
    QString ControlText() const {
        return static_cast<QPlainTextEdit*>(Control(ResourceIds::IDC_LOG))->toPlainText();
    }
    // What it holds once the events pending for the dialog are handled.
    QString LogText() {
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        return ControlText();
    }

protected:
    std::unique_ptr<DialogRunHost> CreateRunHost() override {
        return std::make_unique<ScriptedRunHost>(*this, script);
    }
};

// The log as the run writes it, with the line breaks that the log control shows.
inline QString Shown(const std::string& runLog) {
    return QString::fromStdString(runLog).remove(QLatin1Char('\r'));
}

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
