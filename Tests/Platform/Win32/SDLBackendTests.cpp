// The SDL back end under SDL's dummy video driver (set by the test's environment): real SDL
// windows without a display; SDL events pushed by the test become window messages.
#include <gtest/gtest.h>
#include <SDL.h>
#include "Platform/Win32/SDLKeyMapping.h"
#include "Platform/Win32/Win32Backend.h"
#include "Tests/Platform/Win32/MessageRecorder.h"

namespace
{
class SDLBackendTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Backend = CreateSDLBackend();
        if (m_Backend == nullptr)
            GTEST_SKIP() << "SDL video unavailable: " << SDL_GetError();
        SetWin32Backend(m_Backend);
    }
    void TearDown() override
    {
        SetWin32Backend(nullptr);
        DestroySDLBackend(m_Backend);
    }
    static void Push(SDL_Event event) { ASSERT_EQ(1, SDL_PushEvent(&event)); }
    static Uint32 LastWindowId()
    {
        // The window made last has the highest id.
        Uint32 best = 0;
        for (Uint32 id = 1; id < 64; ++id)
            if (SDL_GetWindowFromID(id) != nullptr)
                best = id;
        return best;
    }
    Win32Backend* m_Backend = nullptr;
};

std::vector<RecordedMessage> Drain(MessageRecorder& recorder)
{
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
    return recorder.Take();
}
}

TEST_F(SDLBackendTest, EventsBecomeWindowMessages)
{
    MessageRecorder recorder;
    HWND window = recorder.Create();
    ASSERT_NE(nullptr, window);
    EXPECT_FALSE(m_Backend->HasDisplay()); // the dummy driver shows nothing
    const Uint32 id = LastWindowId();
    ASSERT_NE(0u, id);
    recorder.Take();

    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    Push(e);
    e = {};
    e.type = SDL_KEYDOWN;
    e.key.windowID = id;
    e.key.keysym.scancode = SDL_SCANCODE_A;
    Push(e);
    e.key.repeat = 1;
    Push(e);
    e = {};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = id;
    SDL_strlcpy(e.text.text, "\xF0\x9F\x98\x80", sizeof(e.text.text));
    Push(e);
    e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.x = -3;
    e.motion.y = 17;
    Push(e);
    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    Push(e);

    const std::vector<RecordedMessage> got = Drain(recorder);
    std::vector<RecordedMessage> expected = {
        {window, WM_ACTIVATE, WA_ACTIVE, 0},
        {window, WM_SETFOCUS, 0, 0},
        {window, WM_NULL, 0, 0},
        {window, WM_KEYDOWN, 'A', 1 | (LPARAM(SDL_SCANCODE_A) << 16)},
        {window, WM_KEYDOWN, 'A', 1 | (LPARAM(SDL_SCANCODE_A) << 16) | kKeyPreviousStateBit},
        {window, WM_CHAR, 0xD83D, 1},
        {window, WM_CHAR, 0xDE00, 1},
        {window, WM_MOUSEMOVE, 0, MAKELPARAM(-3, 17)},
        {window, WM_CLOSE, 0, 0},
    };
    // WM_CLOSE went to the default procedure, which destroyed the window.
    ASSERT_GE(got.size(), expected.size());
    EXPECT_EQ(expected, std::vector<RecordedMessage>(got.begin(), got.begin() + long(expected.size())));
    EXPECT_FALSE(IsWindow(window));
}

// Activation reaches the window procedure as sent messages; a thread waiting in GetMessage (a
// paused player's loop) must still wake up and see its window active again.
TEST_F(SDLBackendTest, AFocusGainWakesAThreadWaitingForAMessage)
{
    MessageRecorder recorder;
    HWND window = recorder.Create();
    ASSERT_NE(nullptr, window);
    const Uint32 id = LastWindowId();
    ASSERT_NE(0u, id);
    SetActiveWindow(nullptr);
    Drain(recorder);

    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    Push(e);
    // Something posted later, so that a wait that ignores the activation still ends.
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    Push(e);
    MSG m = {};
    ASSERT_GT(GetMessage(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(UINT(WM_NULL), m.message);
    EXPECT_EQ(window, m.hwnd);
    EXPECT_EQ(window, GetActiveWindow());
    const std::vector<UINT> sent = recorder.Numbers({WM_ACTIVATE, WM_SETFOCUS});
    EXPECT_EQ((std::vector<UINT>{WM_ACTIVATE, WM_SETFOCUS}), sent);
    Drain(recorder);
}

// SDL is pumped once per turn of a message loop (a pump polls the system's event sources): an
// event that arrives while the turn takes its messages waits for the next turn, which a look
// that finds nothing starts.
TEST_F(SDLBackendTest, EventsArePumpedOncePerTurnOfTheMessageLoop)
{
    MessageRecorder recorder;
    HWND window = recorder.Create();
    ASSERT_NE(nullptr, window);
    const Uint32 id = LastWindowId();
    ASSERT_NE(0u, id);
    Drain(recorder);

    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.windowID = id;
    e.key.keysym.scancode = SDL_SCANCODE_A;
    Push(e);
    Push(e);
    MSG m = {};
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    e.key.keysym.scancode = SDL_SCANCODE_B;
    Push(e);
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(WPARAM('A'), m.wParam);
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)); // B waits for the next turn
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(WPARAM('B'), m.wParam);
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    Drain(recorder);
}

TEST(SDLKeyMapping, ScancodesToVirtualKeys)
{
    const struct
    {
        int scancode;
        WPARAM key;
        bool extended;
    } cases[] = {{SDL_SCANCODE_A, 'A', false},        {SDL_SCANCODE_Z, 'Z', false},
                 {SDL_SCANCODE_1, '1', false},        {SDL_SCANCODE_0, '0', false},
                 {SDL_SCANCODE_RETURN, VK_RETURN, false}, {SDL_SCANCODE_KP_ENTER, VK_RETURN, true},
                 {SDL_SCANCODE_F12, VK_F1 + 11, false}, {SDL_SCANCODE_F15, VK_F15, false},
                 {SDL_SCANCODE_LEFT, VK_LEFT, true},  {SDL_SCANCODE_RCTRL, VK_CONTROL, true},
                 {SDL_SCANCODE_LSHIFT, VK_SHIFT, false}, {SDL_SCANCODE_RALT, VK_MENU, true},
                 {SDL_SCANCODE_KP_9, VK_NUMPAD9, false}, {SDL_SCANCODE_KP_0, VK_NUMPAD0, false},
                 {SDL_SCANCODE_GRAVE, VK_OEM_3, false}, {SDL_SCANCODE_UNKNOWN, 0, false}};
    for (const auto& c : cases)
    {
        const VirtualKey key = VirtualKeyForScancode(c.scancode);
        EXPECT_EQ(c.key, key.code) << c.scancode;
        EXPECT_EQ(c.extended, key.extended) << c.scancode;
    }
}

TEST_F(SDLBackendTest, ClipboardTextIsSDLs)
{
    m_Backend->SetClipboardText("caf\xC3\xA9");
    char* text = SDL_GetClipboardText();
    EXPECT_STREQ("caf\xC3\xA9", text);
    SDL_free(text);
    SDL_SetClipboardText("from SDL");
    EXPECT_TRUE(m_Backend->HasClipboardText());
    EXPECT_EQ("from SDL", m_Backend->GetClipboardText());
}
