/*
 * Checks the text a RunLog builds after Start. Open writes the path with control characters shown
 * as \xNN escapes. However many failure lines follow, they never use the room End needs for its
 * summary, so the buffer is never enlarged.
 */
#include "convert/RunLog.h"

#include <gtest/gtest.h>

#include <string>

namespace quorrel {

namespace {

TEST(RunLogTest, OpenShowsThePathWithItsControlCharactersEscaped) {
    RunLog log;
    ASSERT_TRUE(log.Start());
    log.Open(RunStep::Kind::Load, "a\nb\x1B.lpt");
    EXPECT_EQ(log.Text(), "Loading: a\\x0Ab\\x1B.lpt");
}

TEST(RunLogTest, ClosingTextsNeverTakeTheSummarysRoom) {
    RunLog log;
    ASSERT_TRUE(log.Start());
    log.Open(RunStep::Kind::Load, "x.lpt");
    const std::size_t capacity = log.Text().capacity();
    std::size_t size = log.Text().size();
    int closed = 0;
    // FailUnopened is repeated until it adds nothing, which is the point where the log keeps its
    // remaining room for the summary.
    for (;;) {
        log.FailUnopened(RunStep::Kind::Save);
        if (log.Text().size() == size) break;
        size = log.Text().size();
        ++closed;
    }
    EXPECT_GT(closed, 0);
    // In this run each accepted FailUnopened moved Line() on by two.
    EXPECT_EQ(log.Line(), 2 * closed);
    // The longest summary there is.
    const std::string summary =
        "\r\n-2147483648 file(s) processed with -2147483648 error(s). Operation Completed.\r\n";
    // INT32_MIN for both counts gives the longest numbers, 11 characters each, and so the longest
    // summary.
    log.End(-2147483647 - 1, -2147483647 - 1, false);
    EXPECT_EQ(log.Text().substr(log.Text().size() - summary.size()), summary);
    // An unchanged capacity shows that no line, not even the summary, made the string reallocate.
    EXPECT_EQ(log.Text().capacity(), capacity);  // no memory asked for since the Open
}

}  // namespace

}  // namespace quorrel
