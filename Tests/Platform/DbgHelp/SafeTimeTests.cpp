/*
 * Runs FormatReportTime over a table of times and compares the texts. The offset is in seconds and
 * is added to the time: 1700000000 is 22:13:20 UTC, and -18000 makes it 17:13:20.
 */
#include "Platform/DbgHelp/SafeTime.h"
#include <gtest/gtest.h>
#include <string>

TEST(SafeTime, FormatsTheCalendarByHand)
{
    // Expected dates worked out with Python's datetime.
    const struct
    {
        int64_t seconds;
        long offset;
        const char* text;
    } cases[] = {
        {0, 0, "1970-01-01_000000"},
        {951782400, 0, "2000-02-29_000000"},
        {951782400, 3600, "2000-02-29_010000"},
        {-1, 0, "1969-12-31_235959"},
        {4102444799, 0, "2099-12-31_235959"},
        {1700000000, -18000, "2023-11-14_171320"},
    };
    for (const auto& c : cases)
    {
        char text[64];
        // The text is rebuilt from the returned length, so a wrong length fails too.
        const size_t length = FormatReportTime(c.seconds, c.offset, text, sizeof(text));
        EXPECT_EQ(std::string(c.text), std::string(text, length)) << c.seconds;
    }
}
