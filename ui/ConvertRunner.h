#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "convert/ConvertSummary.h"
#include "convert/RunObserver.h"
#include "convert/RunQuestions.h"
#include "convert/RunStep.h"
#include "ui/RunBridge.h"

namespace quorrel {

class CTraceData;
class RunDialogs;

// Runs a Convert run on a thread of its own, so that the window keeps painting and answering
// the desktop while a load or a save blocks. The run's events come back as signals queued to
// this object's thread; its questions and the reader's messages are answered there, by
// RunDialogs, while the run waits. During a run only the run's thread touches the trace.
class ConvertRunner : public QObject, private RunQuestions, private RunObserver {
    Q_OBJECT

public:
    // A step that ended, as stepEnded carries it.
    struct Step {
        RunStep::Kind kind = RunStep::Kind::Load;
        bool succeeded = false;
        int line = 0;
        std::string path;  // as the run was given it
        std::string reason;
    };

    // `trace` and `noPrompt` outlive the runner; `noPrompt` is read anew for every file.
    ConvertRunner(CTraceData& trace, const std::atomic<bool>& noPrompt, QObject* parent = nullptr);
    ~ConvertRunner() override;

    // Starts a run whose questions `dialogs` answers; with `selection`, the run takes it in place
    // of the open dialog. False, and nothing started, while a run goes on.
    bool Start(std::unique_ptr<RunDialogs> dialogs,
               std::optional<std::vector<std::string>> selection = std::nullopt);
    bool Running() const { return dialogs_ != nullptr; }

    // Ends a run still going, as when the window goes away under it: nothing more is asked or
    // shown, the next name asked for is cancelled and the abort question answered Yes, so the
    // run ends after the step it is in. Returns once the run's thread has ended.
    void Stop();

signals:
    // The run began; its log is empty.
    void started();
    // Text appended to the run's log, "\r\n" and all.
    void appended(const QString& text);
    void stepEnded(const ConvertRunner::Step& step);
    // A question or a message of the run is about to be shown, on this object's thread.
    void aboutToAsk();
    // The run and its thread have ended, after every other signal of the run.
    void finished(const ConvertSummary& summary);

private:
    // The run's side, on its thread.
    CTraceData& Trace() override { return trace_; }
    bool NoPrompt() override;
    std::optional<std::vector<std::string>> AskOpenFiles() override;
    std::optional<std::string> AskSaveFile(const std::string& title) override;
    bool AskAbort() override;
    void RunStarted() override { emit started(); }
    void Appended(std::string_view text) override;
    void StepEnded(const RunStep& step) override;
    void Warning(std::string_view text, std::string_view caption) override;
    void RunEnded(const ConvertSummary& summary) override { summary_ = summary; }

    // On this object's thread, once the run has returned.
    void Finish();

    CTraceData& trace_;
    const std::atomic<bool>& noPrompt_;
    RunBridge bridge_;
    std::unique_ptr<RunDialogs> dialogs_;  // while a run goes on
    std::optional<std::vector<std::string>> selection_;
    ConvertSummary summary_;
    std::thread worker_;
};

}  // namespace quorrel

Q_DECLARE_METATYPE(quorrel::ConvertRunner::Step)
Q_DECLARE_METATYPE(quorrel::ConvertSummary)
