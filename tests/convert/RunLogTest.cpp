#include "RunLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(RunLogTest, OnlyControlCharactersAreEscaped) {
    for (int c = 1; c < 256; ++c) {
        const std::string byte(1, static_cast<char>(c));
        char expected[8];
        std::snprintf(expected, sizeof expected, "\\x%02X", c);
        const bool control = c < 0x20 || c == 0x7F;
        EXPECT_EQ(RunLog::ShownPath("a" + byte + "b"), "a" + (control ? expected : byte) + "b")
            << c;
    }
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
