#include "RunLog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RunLogTest, OpenShowsThePathWithItsControlCharactersEscaped) {
    RunLog log;
    ASSERT_TRUE(log.Start());
    log.Open("Loading: ", "a\nb\x1B.lpt");
    EXPECT_EQ(log.Text(), "Loading: a\\x0Ab\\x1B.lpt");
}

TEST(RunLogTest, ClosingTextsNeverTakeTheSummarysRoom) {
    RunLog log;
    ASSERT_TRUE(log.Start());
    log.Open("Loading: ", "x.lpt");
    const std::size_t capacity = log.Text().capacity();
    int closed = 0;
    while (log.Close("Loading: ", "...Fail!\r\n\r\n")) ++closed;
    EXPECT_GT(closed, 0);
    const std::string summary(RunLog::kSummaryRoom - 1, 's');
    log.End(summary);
    EXPECT_EQ(log.Text().substr(log.Text().size() - summary.size()), summary);
    EXPECT_EQ(log.Text().capacity(), capacity);  // no memory asked for since the Open
}

}  // namespace
