#include <gtest/gtest.h>
#include <cstdlib>
#include <unistd.h>
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/WinUtils.h"
#include "Tests/Utilities/LogCapture.h"

// The details text lives for the whole process: the cases that add to it run in child processes.
TEST(WinUtils, DetailsAreLoggedAndJoinedByCarriageReturnLineFeed)
{
    EXPECT_EXIT(
        {
            LogCapture log;
            AppendErrorDetails("first %d", 1);
            AppendErrorDetails("second");
            AppendErrorDetails("%s", std::string(3000, 'x').c_str()); // cut at 2047 bytes
            const bool joined = std::string(GetErrorDetails().c_str()) ==
                                "first 1\r\nsecond\r\n" + std::string(2047, 'x');
            _exit(joined && log.Contains("first 1\n") ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ("Data folder not found\r\n\r\nDetails:\r\nwhy", FormatErrorDialogText("Data folder not found", "why"));
    EXPECT_EQ("No details", FormatErrorDialogText("No details", ""));
}

TEST(WinUtils, FatalErrorWithDialogsSuppressedExitsWithCodeOneSilently)
{
    EXPECT_EXIT(
        {
            SetDialogsSuppressed(true);
            AppendErrorDetails("reason");
            ShowFatalErrorAndExit("Failed to load mono");
        },
        testing::ExitedWithCode(1), "^$");
}

TEST(WinUtils, FatalErrorShowsTheMessageAndDetailsThenExits)
{
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            AppendErrorDetails("There should be 'Game_Data'");
            ShowFatalErrorAndExit("Data folder not found");
        },
        testing::ExitedWithCode(1), "Error: Data folder not found\r\n\r\nDetails:\r\nThere should be 'Game_Data'");
}

TEST(WinUtils, ErrorCodesAndWindowClassFailures)
{
    EXPECT_EQ("Unknown error [12345]", ErrorCodeToMessage(12345));
    EXPECT_EQ("Unknown error [-1]", ErrorCodeToMessage(0xFFFFFFFFu));
    EXPECT_EQ(GetSystemErrorText(ERROR_CLASS_ALREADY_EXISTS), ErrorCodeToMessage(ERROR_CLASS_ALREADY_EXISTS));

    SetInstanceHandle(reinterpret_cast<HINSTANCE>(0x400000));
    EXPECT_EQ(reinterpret_cast<HINSTANCE>(0x400000), GetInstanceHandle());
    ASSERT_NE(0, RegisterWindowClass(u"VornaWndClass", DefWindowProcW, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_OWNDC));
    LogCapture log;
    EXPECT_EQ(0, RegisterWindowClass(u"VornaWndClass", DefWindowProcW, 0));
    EXPECT_TRUE(log.Contains((std::string("Failed to register window class VornaWndClass: ") +
                              GetSystemErrorText(ERROR_CLASS_ALREADY_EXISTS) + "\n").c_str()));
    UnregisterWindowClass(u"VornaWndClass");
    EXPECT_NE(0, RegisterWindowClass(u"VornaWndClass", DefWindowProcW, 0));
    UnregisterWindowClass(u"VornaWndClass");
    SetDialogsSuppressed(false);
    EXPECT_FALSE(AreDialogsSuppressed());
}
