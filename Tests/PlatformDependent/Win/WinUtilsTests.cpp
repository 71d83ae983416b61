#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/WinUtils.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tests/Utilities/LogCapture.h"

// The details text lives for the whole process: the cases that add to it run in child processes.
TEST(WinUtils, DetailsAreLoggedAndJoinedByCarriageReturnLineFeed)
{
    // Before the log file is open nothing is printed: the details reach standard error once, with
    // the fatal message.
    EXPECT_EXIT(
        {
            LogCapture log;
            AppendErrorDetails("early");
            _exit(log.Contains("early") ? 2 : 0);
        },
        testing::ExitedWithCode(0), "");
    TempFolder folder;
    const std::string logPath = folder.Sub("output_log.txt").c_str();
    EXPECT_EXIT(
        {
            SetLogFilePath(logPath.c_str());
            OpenLogFile();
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

TEST(WinUtils, FatalErrorWithDialogsSuppressedStillWritesTheMessageToStandardError)
{
    // No message box, but the message and its details on standard error, then exit code 1.
    EXPECT_EXIT(
        {
            SetDialogsSuppressed(true);
            AppendErrorDetails("reason");
            ShowFatalErrorAndExit("Failed to load mono");
        },
        testing::ExitedWithCode(1), "^Error: Failed to load mono\n\nDetails:\nreason\n$");
}

TEST(WinUtils, FatalErrorReachesStandardErrorAndTheOpenLog)
{
    // While the log holds standard error, the message goes to both the log and the standard
    // error the process started with.
    TempFolder folder;
    const std::string log = folder.Sub("output_log.txt").c_str();
    EXPECT_EXIT(
        {
            SetDialogsSuppressed(true);
            SetLogFilePath(log.c_str());
            OpenLogFile();
            AppendErrorDetails("why");
            ShowFatalErrorAndExit("Failed to initialize player");
        },
        testing::ExitedWithCode(1), "^Error: Failed to initialize player\n\nDetails:\nwhy\n$");
    FILE* file = std::fopen(log.c_str(), "rb");
    ASSERT_NE(nullptr, file);
    char text[512] = {};
    const size_t size = std::fread(text, 1, sizeof(text) - 1, file);
    std::fclose(file);
    EXPECT_EQ("why\nError: Failed to initialize player\n\nDetails:\nwhy\n", std::string(text, size));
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
        testing::ExitedWithCode(1), "Error: Data folder not found\n\nDetails:\nThere should be 'Game_Data'");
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
