/*
 * Compares the formatter's output with fixed texts, then checks its limits and the writers that
 * send text to a descriptor. Formatted passes its arguments on to SafeFormatV, while the buffer
 * tests call SafeFormat directly because they need its return value and a buffer of a chosen size.
 */
#include "Platform/DbgHelp/SafeFormat.h"
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace
{
// Texts of 256 characters or more would come back cut, so expected texts must stay shorter.
std::string Formatted(const char* format, ...)
{
    char buffer[256];
    va_list arguments;
    va_start(arguments, format);
    SafeFormatV(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    return buffer;
}
}

TEST(SafeFormat, ConversionsOfTheCrashReport)
{
    // The expected texts are worked out by hand from the conversion rules.
    EXPECT_EQ("00000010", Formatted("%08x", 0x10u));
    EXPECT_EQ("c0000005", Formatted("%08x", 0xC0000005u));
    EXPECT_EQ("0x100000010", Formatted("0x%08llx", 0x100000010ull)); // wider than 8: all nine digits, no padding
    EXPECT_EQ("ff ?? 0a ", Formatted("%02x ?? %02x ", 0xffu, 0x0au));
    EXPECT_EQ("0033:", Formatted("%04x:", 0x33u));
    EXPECT_EQ("2026-01-05_090703", Formatted("%d-%02d-%02d_%02d%02d%02d", 2026, 1, 5, 9, 7, 3));
    EXPECT_EQ("-42|42   |   42", Formatted("%d|%-5d|%5d", -42, 42, 42));
    EXPECT_EQ("File Size:  123         End", Formatted("File Size:  %-10d  End", 123));
    EXPECT_EQ("-2147483648", Formatted("%d", int(-2147483647 - 1)));
    EXPECT_EQ("18446744073709551615", Formatted("%llu", 18446744073709551615ull));
    EXPECT_EQ("99% x (null)", Formatted("%d%% %c %s", 99, 'x', static_cast<const char*>(nullptr)));
    EXPECT_EQ("(0x00000000deadbeef)", Formatted("(0x%p)", reinterpret_cast<void*>(0xdeadbeefull)));
    EXPECT_EQ("size 7", Formatted("size %zu", size_t(7)));
}

TEST(SafeFormat, CutsAtTheBufferAndAlwaysTerminates)
{
    // The '#' filling shows that the terminator comes from the call. Six bytes hold five
    // characters and the zero, and the result is the 5 written, not the 8 wanted.
    char small[6] = {'#', '#', '#', '#', '#', '#'};
    EXPECT_EQ(5u, SafeFormat(small, sizeof(small), "%s", "abcdefgh"));
    EXPECT_STREQ("abcde", small);
    char one[1] = {'#'};
    // A one-byte buffer has room for the terminator alone.
    EXPECT_EQ(0u, SafeFormat(one, sizeof(one), "%d", 12345));
    EXPECT_EQ(0, one[0]);
}

TEST(SafeFormat, WritesWholeTextsAndReportsAClosedDescriptor)
{
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    EXPECT_TRUE(SafeWriteText(fds[1], "crash line\n"));
    // The 11 bytes stay in the pipe after its write end is closed, so the read below still gets
    // them.
    close(fds[1]);
    char buffer[64] = {};
    EXPECT_EQ(11, read(fds[0], buffer, sizeof(buffer)));
    EXPECT_STREQ("crash line\n", buffer);
    close(fds[0]);
    // The write end was closed above, so the write fails.
    EXPECT_FALSE(SafeWriteAll(fds[1], "x", 1));
}
