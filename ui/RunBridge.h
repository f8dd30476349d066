#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QObject;

namespace quorrel {

// Carries a Convert run's calls from its worker thread to the user-interface thread and waits
// for their answers: the open dialog, the save prompt, the abort question, the reader's
// messages. Once abandoned (the window is going away under a run) nothing more is shown, and
// every waiting and every later call returns at once without an answer.
class RunBridge {
public:
    // `context` lives on the user-interface thread and outlives every call.
    explicit RunBridge(QObject& context);

    // Runs `work` on the context's thread (directly when called there) and returns its result;
    // nullopt when abandoned.
    template <class Result>
    std::optional<Result> Call(std::function<Result()> work);
    // The same for work without a result: false when abandoned.
    bool Run(std::function<void()> work);

    void Abandon();
    bool Abandoned() const;

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable answered;
        bool abandoned = false;
    };

    QObject& context_;
    std::shared_ptr<Shared> shared_;
};

template <class Result>
std::optional<Result> RunBridge::Call(std::function<Result()> work) {
    // The answer is kept apart from the caller's stack, so a call that gave up waiting leaves
    // nothing behind for the work to write into.
    auto answer = std::make_shared<std::optional<Result>>();
    if (!Run([answer, work = std::move(work)] { *answer = work(); })) return std::nullopt;
    return std::move(*answer);
}

}  // namespace quorrel
