// SDL key and text events through the stand-in's SDL back end (dummy video driver, set by
// the test's environment), the window messages and the keyboard backend to the key queries.
#include <SDL.h>
#include <gtest/gtest.h>
#include "Platform/Win32/KeyboardState.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Win32Backend.h"
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/Input.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"

namespace
{
// Pushes made-up SDL key and text events and checks what the InputManager reports for them. The
// SDL backend turns the events into window messages, the window procedure passes these to the
// input backend, and Turn dispatches them and polls, after which the key queries are read. The
// fixture owns the SDL backend, the window and the manager; the SDL backend has to be installed
// before the window is made and destroyed after it.
LRESULT SDLInputWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    int handled = 0;
    ProcessInputMessage(window, message, wParam, lParam, &handled);
    return DefWindowProcW(window, message, wParam, lParam);
}

class SDLInputTest : public testing::Test
{
protected:
    InputManager input{MemLabelId(kMemManagerId), kCreateObjectDefault};
    Win32Backend* backend = nullptr;
    HWND window = nullptr;
    Uint32 windowID = 0;

    void SetUp() override
    {
        backend = CreateSDLBackend();
        if (backend == nullptr)
            GTEST_SKIP() << "SDL video unavailable: " << SDL_GetError();
        SetWin32Backend(backend);
        // Key state outlives a single fixture, so it is cleared here and again in TearDown to keep
        // held keys out of the next test.
        ResetWin32KeyState();
        SetManagerPtrInContext(ManagerContext::kInputManager, &input);
        WNDCLASSEXW c = {};
        c.cbSize = sizeof(c);
        c.lpfnWndProc = &SDLInputWindowProc;
        c.lpszClassName = u"VornaSDLInputTestWindow";
        RegisterClassExW(&c);
        window = CreateWindowExW(0, u"VornaSDLInputTestWindow", u"", 0, 0, 0, 320, 240, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(nullptr, window);
        // Pushed events name their target by SDL id, which the HWND does not give, so the ids are
        // scanned. The scan ends at 63.
        for (Uint32 id = 1; id < 64; ++id) // the window made last has the highest id
            if (SDL_GetWindowFromID(id) != nullptr)
                windowID = id;
        ASSERT_NE(0u, windowID);
        InputInit(window);
        ActivateInput();
    }
    void TearDown() override
    {
        // TearDown runs after a skipped SetUp too, when nothing was installed or created.
        if (backend == nullptr)
            return;
        InputShutdown();
        DestroyWindow(window);
        UnregisterClassW(u"VornaSDLInputTestWindow", nullptr);
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
        // Uninstalled before it is destroyed, so that no pointer to a dead backend stays in use.
        SetWin32Backend(nullptr);
        DestroySDLBackend(backend);
        ResetWin32KeyState();
    }
    void Key(bool down, SDL_Scancode scancode, Uint16 mod = 0)
    {
        SDL_Event e = {};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = windowID;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        // The keysym's sym stays 0, so the key has to be recognized by its scancode and modifiers.
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = mod;
        // SDL_PushEvent returns 1 for a queued event, 0 for a filtered one and a negative value on
        // error. A failed assertion leaves this helper, not the calling test.
        ASSERT_EQ(1, SDL_PushEvent(&e));
    }
    void Text(const char* utf8)
    {
        SDL_Event e = {};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = windowID;
        // Cuts text that does not fit the event's fixed buffer and always terminates it.
        SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
        ASSERT_EQ(1, SDL_PushEvent(&e));
    }
    // One message-loop turn: every message dispatched, then the backend polled.
    void Turn()
    {
        // Ends the old frame first, so that GetKeyDown and GetKeyUp answer for this turn alone.
        input.InputEndFrame();
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        PollInputBackend(false);
    }
};
}

TEST_F(SDLInputTest, KeyEventsReachTheKeyQueries)
{
    const struct
    {
        SDL_Scancode scancode;
        Uint16 mod;
        std::vector<int> codes;
    } cases[] = {
        {SDL_SCANCODE_A, 0, {'a'}},
        {SDL_SCANCODE_RCTRL, KMOD_RCTRL, {305}},
        {SDL_SCANCODE_LCTRL, KMOD_LCTRL, {306}},
        {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, {304}},
        {SDL_SCANCODE_RSHIFT, KMOD_RSHIFT, {303}},
        {SDL_SCANCODE_LALT, KMOD_LALT, {308}},
        {SDL_SCANCODE_RETURN, 0, {13}},
        {SDL_SCANCODE_KP_ENTER, 0, {271}},
        {SDL_SCANCODE_RALT, Uint16(KMOD_RALT | KMOD_MODE), {313, 306, 307}}, // alt gr
        {SDL_SCANCODE_F5, 0, {286}},
    };
    for (const auto& c : cases)
    {
        // Clears what the previous case left behind, since all cases share one manager.
        input.ResetInputAxes();
        Key(true, c.scancode, c.mod);
        Turn();
        // Counts over all key codes, so an additional code fails the case too. Right alt with
        // KMOD_MODE must give exactly three.
        int down = 0;
        for (int code = 0; code < kKeyCodeCount; ++code)
            down += input.GetKeyDown(code) ? 1 : 0;
        EXPECT_EQ(int(c.codes.size()), down) << c.scancode;
        for (int code : c.codes)
            EXPECT_TRUE(input.GetKeyDown(code)) << c.scancode << " " << code;
        // Sent without modifiers: all codes of the press, also the three of alt gr, must still be
        // released.
        Key(false, c.scancode);
        Turn();
        for (int code : c.codes)
            EXPECT_TRUE(input.GetKeyUp(code) && !input.GetKey(code)) << c.scancode << " " << code;
    }
}

TEST_F(SDLInputTest, ShiftKeyStateFollowsBothSides)
{
    Key(true, SDL_SCANCODE_RSHIFT, KMOD_RSHIFT);
    Turn();
    // The high bit marks a held key, which makes the SHORT negative.
    EXPECT_LT(GetAsyncKeyState(VK_RSHIFT), 0);
    Key(true, SDL_SCANCODE_LSHIFT, KMOD_SHIFT);
    Turn();
    EXPECT_TRUE(input.GetKeyDown(304));
    EXPECT_TRUE(input.GetKey(303));
    // The left side is still held, as the modifier says, so 303 alone may go up.
    Key(false, SDL_SCANCODE_RSHIFT, KMOD_LSHIFT);
    Turn();
    EXPECT_TRUE(input.GetKeyUp(303));
    EXPECT_TRUE(input.GetKey(304));
}

TEST_F(SDLInputTest, TextEventsBecomeTheFramesTypedText)
{
    // Two UTF-8 bytes form one character here, so both the multi-byte conversion and the joining
    // of two events are covered.
    Text("h\xC3\xA9");
    Text("!");
    input.InputEndFrame();
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
    // Read without a poll: dispatching the messages is enough to deliver text.
    EXPECT_EQ("h\xC3\xA9!", input.GetInputString());
    input.InputEndFrame();
    EXPECT_EQ("", input.GetInputString());
}
