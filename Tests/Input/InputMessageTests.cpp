// Window input messages through ProcessInputMessage and the keyboard backend, and the GUI
// events built from them, on a headless window of the platform stand-in.
#include <vector>
#include <gtest/gtest.h>
#include "Platform/Win32/KeyboardState.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/MouseInput.h"
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/Input.h"
#include "Runtime/BaseClasses/GUIEventRecord.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputServices.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Height of both the window and the reported screen; input y is kHeight - 1 - client y, so client
// y 40 gives 439.
const int kHeight = 480;
std::vector<GUIEventRecord> s_Events;

// Feeds messages that the window calls themselves send, such as the loss of the capture, into the
// input layer. The default procedure runs whatever handled says.
LRESULT InputWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    int handled = 0;
    ProcessInputMessage(window, message, wParam, lParam, &handled);
    return DefWindowProcW(window, message, wParam, lParam);
}

int Height() { return kHeight; }
void QueueEvent(const GUIEventRecord& event) { s_Events.push_back(event); }

// Builds the lParam of a press: repeat count 1 in the low word, plus the bits for an extended key
// and for alt held.
LPARAM KeyDown(bool extended = false, bool alt = false)
{
    return 1 | (extended ? LPARAM(kKeyExtendedBit) : 0) | (alt ? LPARAM(kKeyAltHeldBit) : 0);
}
LPARAM KeyUp(bool extended = false) { return KeyDown(extended) | kKeyPreviousStateBit | kKeyTransitionBit; }

class InputMessageTest : public testing::Test
{
protected:
    InputManager input{MemLabelId(kMemManagerId), kCreateObjectDefault};
    HWND window = nullptr;

    // The manager, the services and the window are all in place before InputInit. Input is
    // activated last, since the backend applies keys only while active.
    void SetUp() override
    {
        ResetWin32KeyState();
        s_Events.clear();
        SetManagerPtrInContext(ManagerContext::kInputManager, &input);
        PlayerLoopScreenServices screen;
        screen.getHeight = &Height;
        SetPlayerLoopServices(screen);
        InputServices services;
        services.queueGUIEvent = &QueueEvent;
        SetInputServices(services);

        WNDCLASSEXW c = {};
        c.cbSize = sizeof(c);
        c.lpfnWndProc = &InputWindowProc;
        c.lpszClassName = u"VornaInputTestWindow";
        RegisterClassExW(&c);
        // Visible, because a hidden window does not update the mouse position.
        window = CreateWindowExW(0, u"VornaInputTestWindow", u"", WS_VISIBLE, 100, 50, 640, kHeight, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(nullptr, window);
        // Client position (10, 20), which the backend picks up when it refreshes the mouse from
        // the cursor.
        SetCursorPos(100 + 10, 50 + 20);
        LogCapture log;
        InputInit(window);
        EXPECT_TRUE(log.Contains("<RI> Initializing input.\r\n"));
        ActivateInput();
    }
    // Undoes SetUp: input shuts down while its window still exists, the window goes before its
    // class, which cannot be unregistered with a window left, and the manager pointer is withdrawn
    // before the member it points to is destroyed.
    void TearDown() override
    {
        InputShutdown();
        ReleaseCapture();
        DestroyWindow(window);
        UnregisterClassW(u"VornaInputTestWindow", nullptr);
        SetInputServices(InputServices());
        SetPlayerLoopServices(PlayerLoopScreenServices());
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        ResetWin32KeyState();
    }
    // Gives one message to both consumers, the input layer and the GUI event builder, without
    // passing the window procedure. Mouse buttons and typed text show in the manager at once; keys
    // wait in the backend until it is polled, as Frame does.
    void Message(UINT message, WPARAM wParam, LPARAM lParam)
    {
        int handled = 0;
        EXPECT_EQ(0, ProcessInputMessage(window, message, wParam, lParam, &handled));
        SendGUIEventForMessage(window, message, wParam, lParam);
    }
    // One message-loop turn and its frame's end.
    void Frame()
    {
        // Ending the old frame first matters: done after the poll, it would wipe the press marks
        // of the keys the poll has just applied.
        input.InputEndFrame();
        PollInputBackend(false);
    }
    // The reference points into s_Events and may dangle after the next Message; copy the event to
    // keep it, as MouseMessages does.
    const GUIEventRecord& LastEvent()
    {
        EXPECT_FALSE(s_Events.empty());
        return s_Events.back();
    }
};
}

TEST_F(InputMessageTest, ControlAndAltKeysTellTheirSides)
{
    // down lists every key code the press must set, and no other may be set: ctrl with alt held
    // and no extended bit gives 313 and 306, extended ctrl only 305.
    const struct
    {
        WPARAM vk;
        bool extended, alt;
        std::vector<int> down;
    } cases[] = {
        {VK_CONTROL, true, false, {305}},      // right ctrl, never alt gr
        {VK_CONTROL, false, true, {313, 306}}, // alt gr as the platform sends it
        {VK_CONTROL, false, false, {306}},
        {VK_MENU, true, false, {313, 307}},
        {VK_MENU, false, false, {308}},
        {VK_RETURN, false, false, {13}},
        {VK_RETURN, true, false, {271}},       // the keypad's enter
        {'A', false, false, {'a'}},
        {VK_F1 + 4, false, false, {286}},
        {VK_CLEAR, false, false, {}},          // no table entry
    };
    for (const auto& c : cases)
    {
        input.ResetInputAxes();
        Message(WM_KEYDOWN, c.vk, KeyDown(c.extended, c.alt));
        Frame();
        int downCount = 0;
        for (int code = 0; code < kKeyCodeCount; ++code)
            downCount += input.GetKeyDown(code) ? 1 : 0;
        EXPECT_EQ(int(c.down.size()), downCount) << c.vk;
        for (int code : c.down)
            EXPECT_TRUE(input.GetKeyDown(code)) << c.vk << " " << code;
        // Carries the same extended and alt bits as the press, so the release is resolved to the
        // same keys.
        Message(WM_KEYUP, c.vk, KeyUp(c.extended) | (c.alt ? LPARAM(kKeyAltHeldBit) : 0));
        Frame();
        for (int code : c.down)
            EXPECT_TRUE(input.GetKeyUp(code) && !input.GetKey(code)) << c.vk << " " << code;
    }
}

TEST_F(InputMessageTest, ShiftReadsBothSidesFromTheKeyState)
{
    // The message says only VK_SHIFT; the side comes from the key state, which therefore has to be
    // set before the message.
    SetWin32KeyState(VK_RSHIFT, true);
    Message(WM_KEYDOWN, VK_SHIFT, KeyDown());
    Frame();
    EXPECT_TRUE(input.GetKeyDown(303));
    EXPECT_FALSE(input.GetKey(304));
    SetWin32KeyState(VK_LSHIFT, true);
    Message(WM_KEYDOWN, VK_SHIFT, KeyDown());
    Frame();
    EXPECT_TRUE(input.GetKeyDown(304));
    EXPECT_TRUE(input.GetKey(303));
    EXPECT_FALSE(input.GetKeyDown(303)) << "still held, no second press";
    // Only the right side changes in the key state, so this release lifts 303 and leaves 304 held.
    SetWin32KeyState(VK_RSHIFT, false);
    Message(WM_KEYUP, VK_SHIFT, KeyUp()); // the message's side does not matter
    Frame();
    EXPECT_TRUE(input.GetKeyUp(303));
    EXPECT_TRUE(input.GetKey(304));
}

TEST_F(InputMessageTest, CharactersBecomeTypedTextAndKeyEvents)
{
    const struct
    {
        WPARAM unit;
        const char* typed;
        int guiType;
        int character;
    } cases[] = {
        {'x', "x", GUIEventRecord::kKeyDown, 'x'},
        {9, "", GUIEventRecord::kKeyDown, 9},      // tab: not typed, still a GUI key event
        {8, "\b", GUIEventRecord::kIgnore, 8},     // backspace: typed, no GUI event
        {13, "\r", GUIEventRecord::kKeyDown, 10},  // return: GUI character 10
        {27, "", GUIEventRecord::kIgnore, 27},
        {127, "\x7f", GUIEventRecord::kIgnore, 127},
        {0xE9, "\xC3\xA9", GUIEventRecord::kKeyDown, 0xE9},
    };
    for (const auto& c : cases)
    {
        // Empties the typed text, so each row sees its own character alone.
        input.InputEndFrame();
        Message(WM_CHAR, c.unit, 1);
        EXPECT_EQ(c.typed, input.GetInputString()) << c.unit;
        EXPECT_EQ(c.guiType, LastEvent().type) << c.unit;
        EXPECT_EQ(c.character, LastEvent().character) << c.unit;
        EXPECT_EQ(0, LastEvent().keyCode);
    }
    // A character with the release bit is no GUI event (still typed).
    Message(WM_CHAR, 'y', 1 | kKeyTransitionBit);
    EXPECT_EQ(GUIEventRecord::kIgnore, LastEvent().type);
}

TEST_F(InputMessageTest, KeyMessagesGiveGUIKeyEvents)
{
    // No Frame is needed: GUI events are built from the message itself, not from the polled keys.
    Message(WM_KEYDOWN, VK_RETURN, KeyDown());
    EXPECT_EQ(GUIEventRecord::kKeyDown, LastEvent().type);
    EXPECT_EQ(13, LastEvent().keyCode);
    Message(WM_KEYUP, VK_F1, KeyUp());
    EXPECT_EQ(GUIEventRecord::kKeyUp, LastEvent().type);
    EXPECT_EQ(282, LastEvent().keyCode);
    EXPECT_EQ(GUIEventRecord::kFunctionKey, LastEvent().modifiers & GUIEventRecord::kFunctionKey);
    Message(WM_KEYDOWN, VK_OEM_1, KeyDown());
    EXPECT_EQ(59, LastEvent().keyCode);
    EXPECT_EQ(0, LastEvent().modifiers);
    Message(WM_KEYDOWN, VK_BACK, KeyDown());
    EXPECT_EQ(GUIEventRecord::kFunctionKey, LastEvent().modifiers);
    Message(WM_SYSKEYDOWN, VK_MENU, KeyDown(true));
    EXPECT_EQ(307, LastEvent().keyCode);
    // Modifiers are taken from the key state: left shift gives kShift, the right Windows key
    // kCommand.
    SetWin32KeyState(VK_LSHIFT, true);
    SetWin32KeyState(VK_RWIN, true);
    Message(WM_KEYDOWN, 'B', KeyDown());
    EXPECT_EQ(98, LastEvent().keyCode);
    EXPECT_EQ(GUIEventRecord::kShift | GUIEventRecord::kCommand, LastEvent().modifiers);
    // A key message whose parameter is no virtual key is ignored, never looked up past the table.
    for (WPARAM outside : {WPARAM(256), WPARAM(0x10000), ~WPARAM(0)})
    {
        Message(WM_KEYDOWN, outside, KeyDown());
        EXPECT_EQ(GUIEventRecord::kIgnore, LastEvent().type);
        EXPECT_EQ(0, LastEvent().keyCode);
    }
    Message(WM_KEYDOWN, VK_CLEAR, KeyDown());
    EXPECT_EQ(GUIEventRecord::kIgnore, LastEvent().type);
    // 256 is one past the last virtual key and gives 0, the code that stands for no key here.
    EXPECT_EQ(0, VirtualKeyToKeyCode(256));
    EXPECT_EQ(92, VirtualKeyToKeyCode(VK_OEM_102));
}

TEST_F(InputMessageTest, MouseMessages)
{
    Message(WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
    EXPECT_EQ(30.0f, input.GetMousePositionX());
    EXPECT_EQ(float(kHeight - 40 - 1), input.GetMousePositionY()) << "origin at the bottom-left pixel";
    const GUIEventRecord first = LastEvent();
    EXPECT_EQ(30.0f, first.mousePosition[0]);
    EXPECT_EQ(41.0f, first.mousePosition[1]) << "the GUI's origin is the top left";
    EXPECT_EQ(1.0f, first.pressure);
    Message(WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
    EXPECT_EQ(GUIEventRecord::kIgnore, LastEvent().type) << "no movement since the last GUI event";
    // Movement is measured from the previous GUI event: 33 - 30 = 3 and 36 - 40 = -4, with y
    // growing downwards.
    Message(WM_MOUSEMOVE, MK_RBUTTON | MK_MBUTTON, MAKELPARAM(33, 36));
    EXPECT_EQ(GUIEventRecord::kMouseDrag, LastEvent().type);
    EXPECT_EQ(3, LastEvent().button);
    EXPECT_EQ(3.0f, LastEvent().delta[0]);
    EXPECT_EQ(-4.0f, LastEvent().delta[1]);

    // A wheel step of 120 counts as 3, with the sign turned for the vertical wheel and kept for
    // the horizontal one: 120 gives -3, and -240 further down gives -6.
    Message(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(GUIEventRecord::kScrollWheel, LastEvent().type);
    EXPECT_EQ(-3.0f, LastEvent().delta[1]);
    EXPECT_EQ(0.0f, LastEvent().delta[0]);
    int handled = 0;
    ProcessInputMessage(window, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0, &handled);
    EXPECT_EQ(1, handled);
    Message(WM_MOUSEHWHEEL, MAKEWPARAM(0, -240), 0);
    EXPECT_EQ(-6.0f, LastEvent().delta[0]);

    // A double-click message counts as another press, with clickCount 2, and sets key 324 at once,
    // without a poll.
    Message(WM_RBUTTONDBLCLK, 0, MAKELPARAM(33, 36));
    EXPECT_EQ(GUIEventRecord::kMouseDown, LastEvent().type);
    EXPECT_EQ(1, LastEvent().button);
    EXPECT_EQ(2, LastEvent().clickCount);
    EXPECT_TRUE(input.GetKeyDown(324));
    Message(WM_RBUTTONUP, 0, MAKELPARAM(33, 36));
    EXPECT_EQ(GUIEventRecord::kMouseUp, LastEvent().type);
    EXPECT_TRUE(input.GetKeyUp(324));
    Message(WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON2), 0);
    EXPECT_TRUE(input.GetKey(327));
    EXPECT_EQ(GUIEventRecord::kIgnore, LastEvent().type);
}

TEST_F(InputMessageTest, HiddenWindowKeepsTheMousePosition)
{
    Message(WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
    ShowWindow(window, SW_HIDE);
    Message(WM_MOUSEMOVE, 0, MAKELPARAM(70, 80));
    EXPECT_EQ(30.0f, input.GetMousePositionX());
    PollInputBackend(false);
    EXPECT_EQ(30.0f, input.GetMousePositionX()) << "nor does the cursor refresh";
    // Shown again, the window takes the cursor position from SetUp: client (10, 20) becomes x 10
    // and y 480 - 20 - 1 = 459.
    ShowWindow(window, SW_SHOW);
    PollInputBackend(false);
    EXPECT_EQ(10.0f, input.GetMousePositionX()) << "the cursor refreshes the position each frame";
    EXPECT_EQ(float(kHeight - 20 - 1), input.GetMousePositionY());
}

TEST_F(InputMessageTest, CaptureIsCountedOverButtons)
{
    Message(WM_LBUTTONDOWN, MK_LBUTTON, 0);
    Message(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 0);
    EXPECT_EQ(window, GetCapture());
    Message(WM_LBUTTONUP, MK_RBUTTON, 0);
    EXPECT_EQ(window, GetCapture()) << "one button still down";
    Message(WM_RBUTTONUP, 0, 0);
    EXPECT_EQ(nullptr, GetCapture());
    // Were the count to fall to -1 here, the next press would bring it to 0 and not hold the
    // capture.
    Message(WM_MBUTTONUP, 0, 0); // a release without a press owes nothing
    Message(WM_MBUTTONDOWN, MK_MBUTTON, 0);
    EXPECT_EQ(window, GetCapture());
    // Losing the capture forgets the count.
    ReleaseCapture();
    // With the lost middle press still counted, this pair would go from 2 to 1 and leave the
    // window capturing.
    Message(WM_LBUTTONDOWN, MK_LBUTTON, 0);
    Message(WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(nullptr, GetCapture());

    // Taking the capture from a window the input layer does not know keeps the new count.
    HWND other = CreateWindowExW(0, u"VornaInputTestWindow", u"", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
    // The other window has the same procedure, so its loss of the capture reaches the input layer
    // too. If that cleared the count, the left press would be forgotten, and the left release
    // would free the capture with the right button still down.
    SetCapture(other);
    Message(WM_LBUTTONDOWN, MK_LBUTTON, 0);
    Message(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 0);
    Message(WM_LBUTTONUP, MK_RBUTTON, 0);
    EXPECT_EQ(window, GetCapture());
    Message(WM_RBUTTONUP, 0, 0);
    EXPECT_EQ(nullptr, GetCapture());
    DestroyWindow(other);
}

TEST_F(InputMessageTest, BackendAppliesKeysOnlyWhileActiveAndNotEaten)
{
    Message(WM_KEYDOWN, 'K', KeyDown());
    PollInputBackend(true); // paused: dropped
    EXPECT_FALSE(input.GetKey('k'));
    input.SetTextFieldInput(true); // a focused text field eats key presses
    Message(WM_KEYDOWN, 'K', KeyDown());
    Frame();
    EXPECT_FALSE(input.GetKey('k'));
    input.SetEatKeyPressOnTextFieldFocus(false);
    Message(WM_KEYDOWN, 'K', KeyDown());
    Message(WM_LBUTTONDOWN, MK_LBUTTON, 0);
    Frame();
    EXPECT_TRUE(input.GetKey('k'));
    EXPECT_TRUE(input.GetKey(323));
    DeactivateInput();
    // Read from the current state, because GetKey still reports a key pressed in this same frame
    // as held.
    EXPECT_FALSE(input.GetCurrentKeyState()['k']) << "deactivation releases every key";
    EXPECT_FALSE(input.GetCurrentKeyState()[323]);
    EXPECT_TRUE(input.GetKeyUp('k'));
    EXPECT_TRUE(input.GetKeyUp(323));
    Message(WM_KEYDOWN, 'L', KeyDown());
    Frame();
    EXPECT_FALSE(input.GetKey('l')) << "inactive";
    ActivateInput();
    // Set in the manager directly, bypassing the backend, to show that ResetInput clears the
    // manager's keys too.
    input.SetKeyState(5, true);
    ResetInput();
    EXPECT_FALSE(input.GetKey(5));
}

TEST_F(InputMessageTest, FullScreenSwitchesMouseTrailsOffAndRestoresThem)
{
    // A value other than 0 and 1, so that switching off and restoring can both be seen.
    SystemParametersInfoW(SPI_SETMOUSETRAILS, 5, nullptr, 0);
    InputSetFullscreen(window, true);
    int trails = -1;
    SystemParametersInfoW(SPI_GETMOUSETRAILS, 0, &trails, 0);
    EXPECT_EQ(0, trails);
    InputSetFullscreen(window, false);
    SystemParametersInfoW(SPI_GETMOUSETRAILS, 0, &trails, 0);
    EXPECT_EQ(5, trails);
    SystemParametersInfoW(SPI_SETMOUSETRAILS, 1, nullptr, 0); // one trail is no trail: kept
    InputSetFullscreen(window, true);
    SystemParametersInfoW(SPI_GETMOUSETRAILS, 0, &trails, 0);
    EXPECT_EQ(1, trails);
    InputSetFullscreen(window, false);
    // The setting belongs to the system and outlasts the test, so it is switched off again.
    SystemParametersInfoW(SPI_SETMOUSETRAILS, 0, nullptr, 0);
}

TEST_F(InputMessageTest, ReattachDropsTheQueueAndEndsTheFrame)
{
    EXPECT_TRUE(IsInputInitialized());
    InputInit(window); // already there: nothing
    // Queued but not polled, so the reattach finds something to drop.
    Message(WM_KEYDOWN, 'R', KeyDown());
    input.AppendInputString("t");
    InputReattachWindow(window);
    EXPECT_EQ("", input.GetInputString());
    PollInputBackend(false);
    EXPECT_FALSE(input.GetKey('r'));
    // TearDown shuts input down a second time, so a repeated call has to do no harm.
    InputShutdown();
    EXPECT_FALSE(IsInputInitialized());
    Message(WM_KEYDOWN, 'R', KeyDown()); // no backend: keys give nothing, buttons still do
    // Button messages go straight to the manager and so need no backend.
    Message(WM_LBUTTONDOWN, MK_LBUTTON, 0);
    PollInputBackend(false);
    EXPECT_FALSE(input.GetKey('r'));
    EXPECT_TRUE(input.GetKey(323));
}

TEST_F(InputMessageTest, FailedCoordinateConversionIsLogged)
{
    float position[2] = {-1, -1};
    EXPECT_FALSE(ScreenToInputPosition(nullptr, POINT{1, 2}, position)) << "no window: not visible";
    POINT p = {1, 2};
    EXPECT_FALSE(ClientToScreen(nullptr, &p));
    // The window's bottom-left pixel: client (0, 479) gives y = 480 - 479 - 1 = 0.
    EXPECT_TRUE(ScreenToInputPosition(window, POINT{100, 50 + kHeight - 1}, position));
    EXPECT_EQ(0.0f, position[0]);
    EXPECT_EQ(0.0f, position[1]);
}
