/*
 * Runs ConvertSelectedFiles on a thread of its own, with this object as both the run's questions
 * and its observer: events become signals, and questions go through the bridge to this object's
 * thread, where the RunDialogs answer them. Start hands over the dialogs and the selection and
 * starts the thread. When the run returns, the thread queues Finish, which joins it, drops the
 * dialogs and emits finished. Stop instead abandons the bridge and joins at once.
 */
#include "ui/ConvertRunner.h"

#include <utility>

#include "convert/ConvertSelectedFiles.h"
#include "convert/JobCount.h"
#include "ui/LocalText.h"
#include "ui/RunDialogs.h"

namespace quorrel {

ConvertRunner::ConvertRunner(CTraceData& trace, const std::atomic<bool>& noPrompt, QObject* parent)
    : QObject(parent), trace_(trace), noPrompt_(noPrompt), bridge_(*this) {
    qRegisterMetaType<ConvertRunner::Step>();
    qRegisterMetaType<ConvertSummary>();
}

ConvertRunner::~ConvertRunner() {
    Stop();
}

bool ConvertRunner::Start(std::unique_ptr<RunDialogs> dialogs,
                          std::optional<std::vector<std::string>> selection) {
    // Running() means dialogs_ is set, so a second Start during a run returns false without
    // touching the selection or the summary.
    if (Running()) return false;
    dialogs_ = std::move(dialogs);
    selection_ = std::move(selection);
    // Reset here so that finished never carries an earlier run's summary; RunEnded overwrites it
    // if the run reports one.
    summary_ = ConvertSummary{};
    worker_ = std::thread([this] {
        // With automatic naming, traces are loaded and formatted ahead on every core.
        ConvertOptions options;
        options.jobs = JobCount::Default();
        ConvertSelectedFiles(*this, *this, options);
        // Queued, so Finish runs on this object's thread after the run's last emit; the thread
        // cannot join itself.
        QMetaObject::invokeMethod(this, &ConvertRunner::Finish, Qt::QueuedConnection);
    });
    return true;
}

void ConvertRunner::Stop() {
    bridge_.Abandon();
    // The bridge is abandoned before the join, so the fallbacks below (cancel, abort Yes) answer
    // any later question and the run can end.
    if (worker_.joinable()) worker_.join();
    // Dropping the dialogs is what makes Running() false again.
    dialogs_.reset();
}

void ConvertRunner::Finish() {
    // A queued Finish can arrive after Stop has already joined the thread; it then emits nothing.
    if (!worker_.joinable()) return;  // stopped meanwhile
    worker_.join();
    dialogs_.reset();
    emit finished(summary_);
}

bool ConvertRunner::NoPrompt() {
    // A window going away asks for the next name, which is cancelled, and then to abort.
    if (bridge_.Abandoned()) return false;
    return noPrompt_.load();
}

std::optional<std::vector<std::string>> ConvertRunner::AskOpenFiles() {
    // A selection given to Start is used only once; exchange leaves selection_ empty.
    if (selection_) return std::exchange(selection_, std::nullopt);
    using Selection = std::optional<std::vector<std::string>>;
    return bridge_
        .Call<Selection>([this]() -> Selection {
            emit aboutToAsk();
            return dialogs_->AskOpenFiles();
        })
        .value_or(std::nullopt);
}

std::optional<std::string> ConvertRunner::AskSaveFile(const std::string& title) {
    using Choice = std::optional<std::string>;
    return bridge_
        .Call<Choice>([this, title]() -> Choice {
            emit aboutToAsk();
            return dialogs_->AskSaveFile(title);
        })
        .value_or(std::nullopt);
}

bool ConvertRunner::AskAbort() {
    return bridge_
        .Call<bool>([this] {
            emit aboutToAsk();
            return dialogs_->AskAbort();
        })
        .value_or(true);
}

void ConvertRunner::Appended(std::string_view text) {
    emit appended(LocalText::ToQt(std::string(text)));
}

void ConvertRunner::StepEnded(const RunStep& step) {
    // The views are copied into owned strings because the signal may be delivered after the run's
    // data behind them is gone.
    emit stepEnded(Step{step.kind, step.succeeded, step.line, std::string(step.path),
                        std::string(step.reason)});
}

void ConvertRunner::Warning(std::string_view text, std::string_view caption) {
    // Text and caption are copied into the lambda for the same reason; Run gives no result back,
    // unlike Call.
    bridge_.Run([this, text = std::string(text), caption = std::string(caption)] {
        emit aboutToAsk();
        dialogs_->ShowWarning(text, caption);
    });
}

}  // namespace quorrel
