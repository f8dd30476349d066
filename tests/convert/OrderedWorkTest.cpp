// Work done ahead on threads and taken in order: the order, the bound on what is held ahead, and
// the end of the work ahead. (Here rather than beside the core's other tests: threads leave heaps
// of their own in a process, which the core's tests under an address-space limit must not meet.)

#include "core/OrderedWork.h"
#include "tests/support/Sanitizers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace quorrel {

namespace {

// Later items are quicker, so that workers finish out of order.
void Busy(std::size_t index, std::size_t count) {
    std::this_thread::sleep_for(std::chrono::microseconds(50 * (count - index)));
}

TEST(OrderedWorkTest, ResultsComeInOrderAndNoWorkerRunsMoreThanTheWindowAhead) {
    constexpr std::size_t kCount = 40;
    for (const unsigned workers : {1u, 2u, 8u}) {
        for (const std::size_t window : {std::size_t{1}, std::size_t{3}}) {
            SCOPED_TRACE(std::to_string(workers) + " workers, window " + std::to_string(window));
            // Items asked for, counted before each Take.
            std::atomic<long long> taken{0};
            // The most an item started beyond those asked for.
            std::atomic<long long> furthest{-1};
            std::mutex mutex;
            std::multiset<std::size_t> made;
            OrderedWork<std::size_t> work(kCount, workers, window, [&](std::size_t index) {
                const long long ahead = static_cast<long long>(index) - taken.load();
                for (long long seen = furthest.load();
                     ahead > seen && !furthest.compare_exchange_weak(seen, ahead);) {
                }
                Busy(index, kCount);
                std::lock_guard lock(mutex);
                made.insert(index);
                return index * 10;
            });
            EXPECT_EQ(work.Workers(), workers);
            for (std::size_t i = 0; i < kCount; ++i) {
                // A caller slower than the workers, so that they keep ahead of it.
                std::this_thread::sleep_for(std::chrono::microseconds(300));
                ++taken;
                const std::optional<std::size_t> result = work.Take();
                if (!result) {  // no worker had started it: the caller's own
                    std::lock_guard lock(mutex);
                    made.insert(i);
                    continue;
                }
                EXPECT_EQ(*result, i * 10);
            }
            EXPECT_LT(furthest.load(), static_cast<long long>(window));
            // Each item made once, by a worker or by the caller.
            EXPECT_EQ(made.size(), kCount);
            EXPECT_EQ(std::set<std::size_t>(made.begin(), made.end()).size(), kCount);
        }
    }
}

TEST(OrderedWorkTest, AResultThatGivesUpEndsTheWorkAheadAndTheCallerDoesTheRest) {
    constexpr std::size_t kCount = 30;
    constexpr std::size_t kGivesUp = 12;
    std::atomic<std::size_t> latest{0};
    std::atomic<bool> gaveUp{false};
    OrderedWork<std::size_t> work(
        kCount, 4, 3,
        [&](std::size_t index) {
            latest = std::max(latest.load(), index);
            Busy(index, kCount);
            if (index == kGivesUp) gaveUp = true;
            return index;
        },
        [](std::size_t result) { return result == kGivesUp; });
    std::vector<std::optional<std::size_t>> results;
    for (std::size_t i = 0; i < kCount; ++i) {
        // A slow caller, so that the workers are ahead of it.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        results.push_back(work.Take());
    }

    // Items the caller reached first are its own; what a worker made comes.
    for (std::size_t i = 0; i < kGivesUp; ++i) {
        if (results[i]) {
            EXPECT_EQ(*results[i], i);
        }
    }
    // A worker reached the item that gives up (unless the machine gave them no time at all):
    // then that item and all after it do not come, and nothing was started far beyond it.
    if (gaveUp) {
        for (std::size_t i = kGivesUp; i < kCount; ++i) EXPECT_FALSE(results[i]) << i;
        EXPECT_LE(latest.load(), kGivesUp + 3);
        EXPECT_TRUE(work.Stopped());
    }
}

TEST(OrderedWorkTest, ForEachInOrderUsesEveryResultInOrderAndRemakesWhatGaveUpOnItsOwnThread) {
    constexpr std::size_t kCount = 25;
    for (const unsigned workers : {1u, 2u, 8u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<std::size_t> used;
        std::atomic<bool> madeHere{false};
        ForEachInOrder(
            kCount, workers,
            [&](std::size_t index) {
                Busy(index, kCount);
                // Item 7 cannot be made on a worker, as memory that runs short there.
                const bool here = std::this_thread::get_id() == caller;
                if (index == 7 && here) madeHere = true;
                return std::optional<std::size_t>(index == 7 && !here ? std::nullopt
                                                                      : std::optional(index));
            },
            [&](std::size_t index, const std::optional<std::size_t>& result) {
                ASSERT_TRUE(result) << index;
                EXPECT_EQ(*result, index);
                used.push_back(index);
            },
            [](const std::optional<std::size_t>& result) { return !result; });
        ASSERT_EQ(used.size(), kCount);
        for (std::size_t i = 0; i < kCount; ++i) EXPECT_EQ(used[i], i);
        EXPECT_TRUE(madeHere);
    }
}

TEST(OrderedWorkTest, NoWorkerStartsWhereTheAddressSpaceHasNoRoom) {
    if (kAddressSanitizer || kThreadSanitizer) {
        GTEST_SKIP() << "a sanitizer's allocator ends the process on a request it cannot serve";
    }
    // Room for each worker beyond anything a process can have: the caller does every item.
    const std::size_t huge = std::size_t{1} << 60;
    OrderedWork<int> work(
        10, 4, 2, [](std::size_t) { return 1; }, {}, huge);
    EXPECT_EQ(work.Workers(), 0u);
    EXPECT_FALSE(work.Take());
}

}  // namespace

}  // namespace quorrel
