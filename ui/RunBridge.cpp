/*
 * Sends work to the context's thread as a queued call and blocks on a condition variable until the
 * work marks itself done or Abandon wakes every waiter. The state sits behind a shared pointer, so
 * a queued call can still read it after its caller gave up.
 */
#include "ui/RunBridge.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace quorrel {

RunBridge::RunBridge(QObject& context) : context_(context), shared_(std::make_shared<Shared>()) {}

bool RunBridge::Run(std::function<void()> work) {
    // On the context's own thread a queued call would wait behind this one forever, so the work
    // runs in place.
    if (QThread::currentThread() == context_.thread()) {
        if (Abandoned()) return false;
        work();
        return true;
    }
    const std::shared_ptr<Shared> shared = shared_;
    auto done = std::make_shared<bool>(false);
    {
        std::lock_guard lock(shared->mutex);
        if (shared->abandoned) return false;
    }
    QMetaObject::invokeMethod(
        &context_,
        [shared, done, work = std::move(work)] {
            {
                std::lock_guard lock(shared->mutex);
                if (shared->abandoned) return;
            }
            work();
            std::lock_guard lock(shared->mutex);
            *done = true;
            shared->answered.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(shared->mutex);
    shared->answered.wait(lock, [&] { return *done || shared->abandoned; });
    return *done;
}

void RunBridge::Abandon() {
    std::lock_guard lock(shared_->mutex);
    shared_->abandoned = true;
    shared_->answered.notify_all();
}

bool RunBridge::Abandoned() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->abandoned;
}

}  // namespace quorrel
