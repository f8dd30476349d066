#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ui/CConverterDialog.h"
#include "ui/ResourceIds.h"
#include "ui/RunDialogs.h"
#include "ui/RunLogView.h"

namespace quorrel {

// Generous limits: CI runs the suites on a loaded two-core machine.
constexpr int kRunTimeoutMs = 60000;

// Holds the run's thread until the test opens it.
class Gate {
public:
    // On the run's thread: marks the gate reached and waits until it is opened (or a minute
    // has gone, so a failed test cannot hang).
    void Pass() {
        std::unique_lock lock(mutex_);
        reached_ = true;
        opened_.wait_for(lock, std::chrono::minutes(1), [this] { return open_; });
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    bool Reached() {
        std::lock_guard lock(mutex_);
        return reached_;
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool reached_ = false;
    bool open_ = false;
};

// Answers that a test gives the run in place of the user. What a test leaves unset goes to the
// real Qt dialogs.
struct RunScript {
    // The selection; unset: the real open dialog (or a dropped selection).
    std::optional<std::optional<std::vector<std::string>>> open;
    // One answer per save prompt, taken in turn; when none is left: the real save dialog.
    std::deque<std::optional<std::string>> saves;
    // Answers a message box of the run (the abort question); unset: the real box.
    std::function<int(QDialog&)> modal;

    // Loads that block until the test opens their gate, by trace path.
    std::map<std::string, Gate> slowLoads;

    int openAsked = 0;
    std::vector<std::string> saveTitles;
};

class ScriptedRunDialogs : public RunDialogs {
public:
    ScriptedRunDialogs(QWidget& owner, RunScript& script) : RunDialogs(owner), script_(script) {}

    std::optional<std::vector<std::string>> AskOpenFiles() override {
        ++script_.openAsked;
        if (script_.open) return *script_.open;
        return RunDialogs::AskOpenFiles();
    }
    std::optional<std::string> AskSaveFile(const std::string& title) override {
        script_.saveTitles.push_back(title);
        if (!script_.saves.empty()) {
            std::optional<std::string> answer = script_.saves.front();
            script_.saves.pop_front();
            return answer;
        }
        return RunDialogs::AskSaveFile(title);
    }

protected:
    int ExecModal(QDialog& box) override {
        if (script_.modal) return script_.modal(box);
        return RunDialogs::ExecModal(box);
    }

private:
    RunScript& script_;
};

// The main dialog with scripted run dialogs; shown, not run modally, so a test drives it
// directly.
class TestDialog : public CConverterDialog {
public:
    TestDialog() {
        // On the run's thread, right after a load's "Loading: " text was appended and queued
        // for the window: a slow load waits there.
        QObject::connect(
            &Runner(), &ConvertRunner::appended, &Runner(),
            [this](const QString& text) {
                for (auto& [path, gate] : script.slowLoads) {
                    if (text == QString::fromStdString("Loading: " + path)) gate.Pass();
                }
            },
            Qt::DirectConnection);
    }
    ~TestDialog() override { StopRun(); }  // the run's dialogs use `script`

    RunScript script;

    QWidget* Get(int id) const { return Control(id); }
    RunLogView* Log() const { return static_cast<RunLogView*>(Control(ResourceIds::IDC_LOG)); }
    // What the log control holds right now.
    QString ControlText() const { return Log()->toPlainText(); }
    // What it holds once all that was appended has gone into it.
    QString LogText() {
        FlushLog();
        return ControlText();
    }
    // Appends `runText` to the log as a run does.
    void Append(const std::string& runText) { Log()->Append(QString::fromStdString(runText)); }
    // Handles events until the run has ended.
    [[nodiscard]] bool WaitForRunEnd() {
        return QTest::qWaitFor([this] { return !IsConverting(); }, kRunTimeoutMs);
    }

protected:
    std::unique_ptr<RunDialogs> CreateRunDialogs() override {
        return std::make_unique<ScriptedRunDialogs>(*this, script);
    }
};

// The log as the run writes it, with the line breaks that the log control shows.
inline QString Shown(const std::string& runLog) {
    return QString::fromStdString(runLog).remove(QLatin1Char('\r'));
}

}  // namespace quorrel

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
