// Key state, mouse capture, coordinates and the mouse-trail setting of the stand-in.
#include <gtest/gtest.h>
#include "Platform/Win32/KeyboardState.h"
#include "Platform/Win32/MouseInput.h"
#include "Tests/Platform/Win32/MessageRecorder.h"

TEST(KeyboardState, HeldSidesAndToggles)
{
    // Key state is shared by the whole process, so the test clears it on entry and again at the
    // end.
    ResetWin32KeyState();
    EXPECT_EQ(0, GetAsyncKeyState(VK_SHIFT));
    SetWin32KeyState(VK_RSHIFT, true);
    // A held key sets the top bit of the SHORT, which makes the result negative.
    EXPECT_LT(GetAsyncKeyState(VK_RSHIFT), 0);
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0) << "either side holds the generic key";
    EXPECT_EQ(0, GetAsyncKeyState(VK_LSHIFT));
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    SetWin32KeyState(VK_RSHIFT, false);
    EXPECT_EQ(0, GetAsyncKeyState(VK_SHIFT));
    SetWin32KeyState(VK_LCONTROL, true);
    SetWin32KeyState(VK_RMENU, true);
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    EXPECT_LT(GetKeyState(VK_MENU), 0);

    // A press flips the toggle; holding or releasing does not.
    SetWin32KeyState(VK_CAPITAL, true);
    // 0xFF81 joins both facts: the sign bit says held and the lowest bit says toggled on.
    EXPECT_EQ(SHORT(0xFF81), GetKeyState(VK_CAPITAL));
    // A second press without a release in between acts like auto-repeat, so the toggle is still 1
    // after the release below.
    SetWin32KeyState(VK_CAPITAL, true);
    SetWin32KeyState(VK_CAPITAL, false);
    EXPECT_EQ(1, GetKeyState(VK_CAPITAL));
    EXPECT_EQ(0, GetAsyncKeyState(VK_CAPITAL));
    SetWin32KeyState(VK_CAPITAL, true);
    SetWin32KeyState(VK_CAPITAL, false);
    EXPECT_EQ(0, GetKeyState(VK_CAPITAL));
    // These codes lie just outside 1 to 255. Setting them must be ignored, and reading them gives
    // 0.
    for (int outside : {0, 256, -1})
    {
        SetWin32KeyState(outside, true);
        EXPECT_EQ(0, GetAsyncKeyState(outside));
    }
    ResetWin32KeyState();
    // Left control was still held, so this 0 comes from the reset.
    EXPECT_EQ(0, GetKeyState(VK_CONTROL));
}

TEST(MouseInput, CaptureTellsTheWindowThatLosesIt)
{
    MessageRecorder recorder;
    HWND a = recorder.Create();
    HWND b = recorder.Create();
    // Drops the messages sent during creation, so that the comparisons below see only capture
    // changes.
    recorder.Take();
    EXPECT_EQ(nullptr, SetCapture(a));
    EXPECT_EQ(a, GetCapture());
    EXPECT_TRUE(recorder.Take().empty()) << "gaining the capture sends nothing";
    // SetCapture returns the previous holder. The message goes to that loser and names the new
    // holder in lParam, or 0 after a plain release.
    EXPECT_EQ(a, SetCapture(b));
    const std::vector<RecordedMessage> expected = {{a, WM_CAPTURECHANGED, 0, LPARAM(b)}};
    EXPECT_EQ(expected, recorder.Take());
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(nullptr, GetCapture());
    const std::vector<RecordedMessage> released = {{b, WM_CAPTURECHANGED, 0, 0}};
    EXPECT_EQ(released, recorder.Take());
    // Releasing when nothing is captured still succeeds, but no window is told.
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_TRUE(recorder.Take().empty());
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST(MouseInput, ClientAndScreenCoordinatesAndTheCursor)
{
    MessageRecorder recorder;
    HWND window = recorder.Create();
    // The client area starts at the window's own position here, so (5, -7) maps to (200 + 5, 100 -
    // 7) = (205, 93). Negative client coordinates are valid.
    SetWindowPos(window, nullptr, 200, 100, 320, 240, SWP_NOZORDER);
    POINT p = {5, -7};
    ASSERT_TRUE(ClientToScreen(window, &p));
    EXPECT_EQ(205, p.x);
    EXPECT_EQ(93, p.y);
    ASSERT_TRUE(ScreenToClient(window, &p));
    EXPECT_EQ(5, p.x);
    EXPECT_EQ(-7, p.y);
    DestroyWindow(window);
    EXPECT_FALSE(ScreenToClient(window, &p));
    EXPECT_EQ(DWORD(ERROR_INVALID_WINDOW_HANDLE), GetLastError());

    SetCursorPos(12, 34);
    POINT cursor = {};
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(12, cursor.x);
    EXPECT_EQ(34, cursor.y);
    EXPECT_FALSE(GetCursorPos(nullptr));

    // Starting from -1 proves that the query wrote the value.
    int trails = -1;
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETMOUSETRAILS, 7, nullptr, 0));
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETMOUSETRAILS, 0, &trails, 0));
    EXPECT_EQ(7, trails);
    // Puts the setting back to 0 so that the 7 does not leak into later tests.
    SystemParametersInfoW(SPI_SETMOUSETRAILS, 0, nullptr, 0);
    EXPECT_FALSE(SystemParametersInfoW(0x1234, 0, &trails, 0));
}
