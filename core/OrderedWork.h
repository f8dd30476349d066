#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace quorrel {

// True when `bytes` of memory could be had now. The memory is asked for and given back at once,
// never touched, so it costs no page.
inline bool RoomFor(std::size_t bytes) {
    // Through a volatile, so that the request is made and not optimised away with its release.
    char* volatile block = new (std::nothrow) char[bytes];
    const bool had = block != nullptr;
    delete[] block;
    return had;
}

// Work on a list of items, done ahead on worker threads and taken in the list's order. Workers
// start items in order and never more than `window` items beyond the last one taken, so that
// what is held at once stays in proportion to a few items, not to the list.
template <typename Result>
class OrderedWork {
public:
    // Makes the result of the item at `index`; called on a worker thread, for each item at most
    // once. It must not throw.
    using Make = std::function<Result(std::size_t index)>;
    // True for a result that tells the work ahead to end, as memory running short does: no item
    // is started any more, the results not yet taken are let go, and Take gives nothing from then
    // on, so that the caller does the rest itself with all the memory the workers held.
    using GiveUp = std::function<bool(const Result& result)>;

    // Starts up to `workers` threads over the items 0 .. count-1, at most `window` (at least 1)
    // ahead of the one taken last. Fewer start where the system gives no more threads, or where
    // the address space has no room for `room` bytes (the most that one item's work takes, a
    // thread's stack included) for each worker and as much again for the caller.
    OrderedWork(std::size_t count, unsigned workers, std::size_t window, Make make,
                GiveUp giveUp = {}, std::size_t room = 0)
        : count_(count),
          window_(window == 0 ? 1 : window),
          make_(std::move(make)),
          giveUp_(std::move(giveUp)) {
        if (workers > count) workers = static_cast<unsigned>(count);
        while (room != 0 && workers != 0 && !RoomFor((workers + std::size_t{1}) * room)) {
            workers /= 2;
        }
        for (unsigned i = 0; i < workers; ++i) {
            try {
                threads_.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {  // no more threads to be had
                break;
            }
        }
        if (threads_.empty()) stopped_ = true;
    }

    ~OrderedWork() { Stop(); }
    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    // The result of the next item in the list's order, waiting while a worker is on it; nothing
    // when no worker has started it (none could be started, Stop was called, or the workers are
    // behind): the caller then does the item itself, and no worker will. Either way the next call
    // is about the item after it.
    std::optional<Result> Take() {
        std::unique_lock lock(mutex_);
        const std::size_t index = taken_++;
        if (next_ <= index) {
            // Not started: the caller's own. Waiting for a worker to be scheduled would cost more
            // than a small item's work.
            next_ = index + 1;
            lock.unlock();
            room_.notify_all();
            return std::nullopt;
        }
        made_.wait(lock, [&] { return stopped_ || results_.count(index) != 0; });
        const auto found = results_.find(index);
        if (found == results_.end()) return std::nullopt;
        std::optional<Result> result(std::move(found->second));
        results_.erase(found);
        lock.unlock();
        room_.notify_all();
        return result;
    }

    // Ends the work ahead: waits for the workers to finish the items they are on and lets go of
    // every result not yet taken. Take then gives nothing.
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        room_.notify_all();
        for (std::thread& thread : threads_) thread.join();
        threads_.clear();
        std::lock_guard lock(mutex_);
        results_.clear();
    }

    // The threads working ahead; 0 once stopped.
    std::size_t Workers() const { return threads_.size(); }

    // True once the work ahead has ended: stopped, or given up.
    bool Stopped() {
        std::lock_guard lock(mutex_);
        return stopped_;
    }

private:
    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            room_.wait(lock,
                       [&] { return stopped_ || next_ >= count_ || next_ < taken_ + window_; });
            if (stopped_ || next_ >= count_) return;
            const std::size_t index = next_++;
            lock.unlock();
            Result result = make_(index);
            const bool giveUp = giveUp_ && giveUp_(result);
            lock.lock();
            if (giveUp) {
                stopped_ = true;
                results_.clear();
                room_.notify_all();
                made_.notify_all();
            }
            if (stopped_) return;
            try {
                results_.emplace(index, std::move(result));
            } catch (const std::bad_alloc&) {
                // No room to keep it: the work ahead ends, and the caller does the rest itself.
                stopped_ = true;
                room_.notify_all();
            }
            made_.notify_all();
        }
    }

    const std::size_t count_;
    const std::size_t window_;
    const Make make_;
    const GiveUp giveUp_;
    std::mutex mutex_;
    std::condition_variable room_;  // an item was taken, or the work stops
    std::condition_variable made_;  // a result is ready
    std::size_t next_ = 0;          // the next item to start
    std::size_t taken_ = 0;         // items taken so far
    bool stopped_ = false;
    std::map<std::size_t, Result> results_;  // made, not yet taken
    std::vector<std::thread> threads_;
};

// Calls `make(i)` for each i from 0 to count-1 on up to `workers` threads, and `use(i, result)`
// on the calling thread in the order of i, as each result is there; at most workers + 1 results
// wait at once. With no worker (or none to be had) each `make` runs on the calling thread, just
// before its `use`. `make` must not throw.
// A result for which `giveUp` is true ends the work ahead, as OrderedWork tells; its item is made
// again on the calling thread. `room` is as OrderedWork takes it.
template <typename Make, typename Use, typename GiveUp>
void ForEachInOrder(std::size_t count, unsigned workers, Make make, Use use, GiveUp giveUp,
                    std::size_t room = 0) {
    using Result = decltype(make(std::size_t{}));
    OrderedWork<Result> work(count, workers > 1 ? workers : 0, std::size_t{workers} + 1, make,
                             giveUp, room);
    for (std::size_t i = 0; i < count; ++i) {
        std::optional<Result> result = work.Take();
        if (!result) result.emplace(make(i));
        use(i, *result);
    }
}

}  // namespace quorrel
