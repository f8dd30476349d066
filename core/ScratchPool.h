#pragma once

#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace quorrel {

// Working buffers that a computation uses again from one call to the next, on whatever thread it
// runs: a call takes one for as long as it works and gives it back, so its memory is allocated
// once rather than on every call. The buffers are kept in one list under a lock, not in each
// thread's own storage: MinGW's emulated thread storage is freed before the destructors of what
// it holds run when a thread ends, so an object with a destructor must not live there.
template <typename T>
class ScratchPool {
public:
    // A buffer taken from the pool, given back when the lease ends.
    class Lease {
    public:
        Lease(ScratchPool& pool, std::unique_ptr<T> item) : pool_(pool), item_(std::move(item)) {}
        ~Lease() { pool_.GiveBack(std::move(item_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        T& operator*() const { return *item_; }
        T* operator->() const { return item_.get(); }

    private:
        ScratchPool& pool_;
        std::unique_ptr<T> item_;
    };

    // A buffer used before, or a new one when every buffer is in use.
    Lease Take() {
        {
            std::lock_guard lock(mutex_);
            if (!free_.empty()) {
                std::unique_ptr<T> item = std::move(free_.back());
                free_.pop_back();
                return Lease(*this, std::move(item));
            }
        }
        return Lease(*this, std::make_unique<T>());
    }

private:
    void GiveBack(std::unique_ptr<T> item) noexcept {
        std::lock_guard lock(mutex_);
        try {
            free_.push_back(std::move(item));
        } catch (const std::bad_alloc&) {
            // No room to keep it: it is freed, and a later call allocates a new one.
        }
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<T>> free_;
};

}  // namespace quorrel
