#include "core/WarningHook.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/CTraceData.h"

namespace quorrel {

namespace {

// Each thread has its own handler: a front end that swaps its handler on one thread while a run
// reads traces on another neither takes the run's messages nor loses its own, and a scoped
// handler puts the earlier one back.
TEST(WarningHook, HandlersBelongToTheThreadThatInstalledThem) {
    std::vector<std::string> here;
    std::vector<std::string> there;
    const WarningHook::Scoped mine(
        [&here](std::string_view text, std::string_view) { here.emplace_back(text); });

    // The other thread installs its handler and keeps it while this thread reads, and reads
    // while this thread's handler is in place.
    std::promise<void> installed, readHere;
    std::thread other([&] {
        const WarningHook::Scoped theirs(
            [&there](std::string_view text, std::string_view) { there.emplace_back(text); });
        installed.set_value();
        readHere.get_future().wait();
        for (int i = 0; i < 2; ++i) {
            std::string name = "notes.txt";
            CTraceData().LoadTrace(name.data());
        }
    });
    installed.get_future().wait();
    std::string first = "first.txt";
    CTraceData().LoadTrace(first.data());
    readHere.set_value();
    other.join();
    {
        const WarningHook::Scoped inner([](std::string_view, std::string_view) {});
        std::string name = "inner.txt";
        CTraceData().LoadTrace(name.data());
    }
    std::string name = "mine.txt";
    CTraceData().LoadTrace(name.data());

    EXPECT_EQ(there, (std::vector<std::string>(2, "Please specify a filename")));
    EXPECT_EQ(here, (std::vector<std::string>(2, "Please specify a filename")));
}

}  // namespace

}  // namespace quorrel
