/*
 * Puts text on the clipboard and reads it back, then opens the clipboard directly to inspect the
 * stored wide text and the rules on ownership and emptying.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include "Platform/Win32/Clipboard.h"
#include "PlatformDependent/Win/Clipboard.h"

TEST(Clipboard, TextRoundTripsThroughTheWideFormat)
{
    // The literal is split because the following "e" is a hex digit and would be read into the
    // \x9F escape. The four-byte emoji becomes a surrogate pair in the wide format.
    const EngineString text = "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80\r\nzwei";
    SetClipboardText(text);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(text, GetClipboardText());

    ASSERT_TRUE(OpenClipboard(nullptr));
    HGLOBAL block = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(std::u16string(u"Gr\u00FC\u00DFe \U0001F600\r\nzwei"), std::u16string(static_cast<const char16_t*>(GlobalLock(block))));
    std::atomic<int> otherOpened{-1};
    std::thread([&] { otherOpened = OpenClipboard(nullptr); }).join(); // one owner at a time
    EXPECT_EQ(FALSE, otherOpened.load());
    EXPECT_EQ(nullptr, GetClipboardData(CF_TEXT));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ("", GetClipboardText());
    EXPECT_FALSE(EmptyClipboard()); // not open
}
