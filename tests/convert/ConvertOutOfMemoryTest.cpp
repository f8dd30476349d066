// A Convert run where one request for memory fails, at each point of the run in turn.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "convert/ConvertSelectedFiles.h"
#include "core/CsvText.h"
#include "core/Utf8Path.h"
#include "tests/convert/ScriptedHost.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBuilder.h"

namespace quorrel {

namespace {

// The number of requests for memory to grant before one fails; negative: none fails.
long gGrantsLeft = -1;

void* Allocate(std::size_t size) noexcept {
    if (gGrantsLeft >= 0 && gGrantsLeft-- == 0) return nullptr;  // gGrantsLeft is -1 again
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}

}  // namespace

}  // namespace quorrel

// This test program's own allocation functions, so that a request can be made to fail.
void* operator new(std::size_t size) {
    using namespace quorrel;
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    using namespace quorrel;
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    using namespace quorrel;
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    using namespace quorrel;
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace quorrel {

namespace {

namespace fs = std::filesystem;

// Fails the request for memory that comes `grants` requests after the selection was taken. What
// the host records is never failed, so the test sees all that the run showed and reported.
class FailingHost : public ScriptedHost {
public:
    long grants = -1;

    std::optional<std::vector<std::string>> AskOpenFiles() override {
        std::optional<std::vector<std::string>> chosen = ScriptedHost::AskOpenFiles();
        gGrantsLeft = grants;
        return chosen;
    }
    void Appended(std::string_view text) override {
        const Paused paused;
        ScriptedHost::Appended(text);
    }
    void StepEnded(const RunStep& step) override {
        const Paused paused;
        ScriptedHost::StepEnded(step);
    }
    void Warning(std::string_view, std::string_view) override {}

private:
    struct Paused {
        Paused() : left(gGrantsLeft) { gGrantsLeft = -1; }
        ~Paused() { gGrantsLeft = left; }
        long left;
    };
};

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(ConvertOutOfMemoryTest, AFailedRequestAnywhereFailsOneFileAndTheRunEndsWithItsSummary) {
    TempDir tmp;
    const std::vector<TracePoint> points = {{1000.0f, -98765}, {2000.0f, -101250}};
    struct TraceBuilder::Block block;
    block.points = points;
    std::vector<std::string> files;
    for (const char* name : {"a.lpt", "b.lpt", "c.lpt"}) {
        files.push_back(tmp / name);
        TraceBuilder().Block(block).Write(files.back());
    }
    long grants = 0;
    for (; grants < 100000; ++grants) {
        SCOPED_TRACE("request " + std::to_string(grants + 1) + " failed");
        for (const char* csv : {"A.csv", "B.csv", "C.csv"}) fs::remove(tmp.Path() / csv);
        FailingHost host;
        host.selection = files;
        host.grants = grants;

        const ConvertSummary summary = ConvertSelectedFiles(host, host, {});
        const bool failedOne = gGrantsLeft < 0;
        gGrantsLeft = -1;

        const std::string& log = host.LastLog();
        char end[128];
        std::snprintf(end, sizeof end,
                      "\r\n3 file(s) processed with %d error(s). Operation Completed.\r\n",
                      summary.errorCount);
        ASSERT_GE(log.size(), std::string(end).size());
        EXPECT_EQ(log.substr(log.size() - std::string(end).size()), end);
        EXPECT_EQ(summary.filesProcessed, 3);
        EXPECT_LE(summary.errorCount, 1);
        // Every file's text is closed, and every failure shown is reported.
        EXPECT_EQ(Count(log, "Loading: "), 3u);
        EXPECT_EQ(Count(log, "...Done\r\n") + Count(log, "...Fail!\r\n"),
                  3u + Count(log, "Saving: "));
        EXPECT_EQ(Count(log, "...Fail!"), static_cast<std::size_t>(summary.errorCount));
        EXPECT_EQ(host.failures.size(), static_cast<std::size_t>(summary.errorCount));
        // A CSV is on disk exactly when the log says it was saved.
        for (const char* csv : {"A.csv", "B.csv", "C.csv"}) {
            if (log.find(Upper(Utf8Path::FromPath(tmp.Path() / "")) + csv + "...Done") !=
                std::string::npos) {
                EXPECT_EQ(ReadFile(tmp / csv), CsvText::Format(points)) << csv;
            } else {
                EXPECT_FALSE(fs::exists(tmp.Path() / csv)) << csv;
            }
        }
        if (!failedOne) {
            // The run asked for fewer: every request was granted and every file converted.
            EXPECT_EQ(summary.errorCount, 0);
            break;
        }
    }
    EXPECT_GT(grants, 10);
}

}  // namespace

}  // namespace quorrel
