// Input-method messages through HandleIMEMessage on a headless stand-in window whose
// procedure calls it as the player's does, and SDL text-editing events through the SDL back end
// (the test's video driver) into the same messages.
#include <SDL.h>
#include <cmath>
#include <limits>
#include <vector>
#include <gtest/gtest.h>
#include "Platform/Win32/Imm.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Win32Backend.h"
#include "Platform/Win32/Window.h"
#include "Platform/Win32/WindowMessages.h"
#include "PlatformDependent/Win/IMEHandler.h"
#include "Runtime/BaseClasses/GUIEventRecord.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputServices.h"
#include "Runtime/Misc/ScreenManager.h"

namespace IMEHandlerTests
{

namespace
{
// Filled by QueueEvent, which the input services call, and emptied in Open, so events of one test
// do not leak into the next.
std::vector<GUIEventRecord> s_Events;
struct Seen
{
    UINT message;
    LPARAM lParam;
    bool handled;
};
std::vector<Seen> s_Seen;

void QueueEvent(const GUIEventRecord& event) { s_Events.push_back(event); }

// Gives HandleIMEMessage the first look and passes on to DefWindowProcW what it does not claim;
// result counts only when claimed. Recording happens after the handler returns, so a message sent
// from inside the handler is listed before the one that caused it.
LRESULT IMEWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    const bool handled = HandleIMEMessage(window, message, wParam, lParam, result);
    if ((message >= WM_IME_STARTCOMPOSITION && message <= WM_IME_COMPOSITION) || message == WM_IME_REQUEST ||
        message == WM_IME_NOTIFY || message == WM_LBUTTONDOWN || message == WM_CHAR)
        s_Seen.push_back({message, lParam, handled});
    return handled ? result : DefWindowProcW(window, message, wParam, lParam);
}

class TestScreen : public ScreenManager
{
public:
    void SetFullscreen(bool fullscreen) { SetBaseFullscreen(fullscreen); }
};

// Open registers input and screen globally by address, so Close has to clear those registrations
// before the members are destroyed. SetUp and TearDown only forward, which lets a derived fixture
// put work before Open and after Close.
class IMEHandlerTest : public testing::Test
{
protected:
    InputManager input{MemLabelId(kMemManagerId), kCreateObjectDefault};
    TestScreen screen;
    HWND window = nullptr;

    void SetUp() override { Open(); }
    void TearDown() override { Close(); }

    // Managers and services come before CreateWindowExW because Win32 sends messages to the
    // procedure during creation, and the handler may then need them. The window's place at 50, 40
    // enters the numbers of the character position test.
    void Open()
    {
        s_Events.clear();
        s_Seen.clear();
        input.SetIMECompositionMode(1);
        SetManagerPtrInContext(ManagerContext::kInputManager, &input);
        SetScreenManager(&screen);
        InputServices services;
        services.queueGUIEvent = &QueueEvent;
        SetInputServices(services);
        WNDCLASSEXW c = {};
        c.cbSize = sizeof(c);
        c.lpfnWndProc = &IMEWindowProc;
        c.lpszClassName = u"VornaIMETestWindow";
        RegisterClassExW(&c);
        window = CreateWindowExW(0, u"VornaIMETestWindow", u"", 0, 50, 40, 320, 240, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, window);
    }
    // The window goes first: its destruction can still run the procedure, and a class cannot be
    // unregistered while a window uses it.
    void Close()
    {
        DestroyWindow(window);
        UnregisterClassW(u"VornaIMETestWindow", nullptr);
        SetInputServices(InputServices());
        SetScreenManager(nullptr);
        SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
    }

    // One entry per UTF-16 unit, so a surrogate pair gives two; other event types are skipped.
    std::vector<uint16_t> Characters() const
    {
        std::vector<uint16_t> characters;
        for (const GUIEventRecord& event : s_Events)
            if (event.type == GUIEventRecord::kKeyDown)
                characters.push_back(event.character);
        return characters;
    }
};
} // namespace

TEST_F(IMEHandlerTest, CommittedResultBecomesCharacterEventsAndTheInputString)
{
    const struct
    {
        const char16_t* result;
        std::vector<uint16_t> characters;
        const char* inputString;
    } cases[] = {
        {u"\u65E5\u672C\u8A9E", {0x65E5, 0x672C, 0x8A9E}, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        // A character outside the basic plane: two character events, one 4-byte character.
        {u"a\U0001F600b", {'a', 0xD83D, 0xDE00, 'b'}, "a\xF0\x9F\x98\x80" "b"},
        // A lone surrogate adds nothing to the input string.
        {u"x\xD800y", {'x', 0xD800, 'y'}, "xy"},
    };
    for (const auto& c : cases)
    {
        s_Events.clear();
        // Ends the frame so the input string starts empty; otherwise the second case would find
        // the text of the first before its own.
        input.InputEndFrame();
        SetInputContextResult(window, c.result);
        EXPECT_EQ(0, SendMessage(window, WM_IME_COMPOSITION, 0, GCS_RESULTSTR));
        ASSERT_FALSE(s_Seen.empty());
        EXPECT_TRUE(s_Seen.back().handled);
        EXPECT_EQ(Characters(), c.characters);
        EXPECT_EQ(input.GetInputString(), c.inputString);
    }
}

TEST_F(IMEHandlerTest, CompositionInProgressIsTheCompositionStringUntilItEnds)
{
    SetInputContextComposition(window, u"\u304B\u306A");
    EXPECT_EQ(0, SendMessage(window, WM_IME_STARTCOMPOSITION, 0, 0));
    EXPECT_TRUE(s_Seen.back().handled) << "the system's composition window is not shown";
    // GCS_COMPSTR marks unfinished text: it shows in the composition string but must yield no key
    // events or input yet.
    SendMessage(window, WM_IME_COMPOSITION, 0, GCS_COMPSTR);
    EXPECT_EQ(input.GetCompositionString(), "\xE3\x81\x8B\xE3\x81\xAA");
    EXPECT_TRUE(Characters().empty());
    EXPECT_TRUE(input.GetInputString().empty());
    SendMessage(window, WM_IME_ENDCOMPOSITION, 0, 0);
    // Left unhandled, so DefWindowProcW sees the end too, while the composition string is cleared
    // all the same.
    EXPECT_FALSE(s_Seen.back().handled);
    EXPECT_TRUE(input.GetCompositionString().empty());
}

TEST_F(IMEHandlerTest, ClickWhileComposingCommitsAndClosesTheInputMethod)
{
    // U+20000 lies outside the basic plane: less 0x10000 it is 0x10000, whose upper ten bits 0x40
    // give 0xD840 and lower ten bits 0 give 0xDC00.
    SetInputContextComposition(window, u"k\U00020000");
    SendMessage(window, WM_LBUTTONDOWN, 0, 0);
    EXPECT_FALSE(s_Seen.back().handled) << "the click is still processed";
    EXPECT_EQ(Characters(), (std::vector<uint16_t>{'k', 0xD840, 0xDC00}));
    EXPECT_EQ(input.GetInputString(), "k\xF0\xA0\x80\x80");
    HIMC context = ImmGetContext(window);
    EXPECT_FALSE(ImmGetOpenStatus(context));
    // With a null buffer the call returns the length in bytes, so 0 means nothing is left
    // composing.
    EXPECT_EQ(0, ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0));
    ImmReleaseContext(window, context);

    // Nothing is composing: a click commits nothing.
    s_Events.clear();
    SendMessage(window, WM_LBUTTONDOWN, 0, 0);
    EXPECT_TRUE(s_Events.empty());
}

TEST_F(IMEHandlerTest, CompositionModeOffDetachesTheContextAndOnRestoresIt)
{
    input.SetIMECompositionMode(2);
    // WM_NULL asks nothing of the window; it gives HandleIMEMessage a turn in which the new mode
    // can take effect.
    SendMessage(window, WM_NULL, 0, 0);
    EXPECT_FALSE(IsInputContextAssociated(window));
    EXPECT_EQ(ImmGetContext(window), nullptr);
    input.SetIMECompositionMode(1);
    SendMessage(window, WM_NULL, 0, 0);
    EXPECT_TRUE(IsInputContextAssociated(window));
}

TEST_F(IMEHandlerTest, CandidateNotificationsAreSwallowedOnlyInFullScreen)
{
    // Opening and closing the candidate list are tried in both screen states, while
    // IMN_SETCONVERSIONMODE must pass through even in full screen.
    const struct
    {
        WPARAM notification;
        bool fullscreen, handled;
    } cases[] = {
        {IMN_OPENCANDIDATE, false, false},  {IMN_OPENCANDIDATE, true, true},   {IMN_CHANGECANDIDATE, true, true},
        {IMN_CLOSECANDIDATE, true, true},   {IMN_CLOSECANDIDATE, false, false}, {IMN_SETCONVERSIONMODE, true, false},
    };
    for (const auto& c : cases)
    {
        screen.SetFullscreen(c.fullscreen);
        SendMessage(window, WM_IME_NOTIFY, c.notification, 0);
        EXPECT_EQ(s_Seen.back().handled, c.handled) << c.notification << " full screen " << c.fullscreen;
    }
}

TEST_F(IMEHandlerTest, ConversionModeNotificationSetsTheIMESelectedFlag)
{
    // 0x8 stays set in both halves, so the flag has to follow IME_CMODE_NATIVE and not just any
    // nonzero mode.
    SetInputContextConversion(window, IME_CMODE_NATIVE | 0x8);
    SendMessage(window, WM_IME_NOTIFY, IMN_SETCONVERSIONMODE, 0);
    EXPECT_TRUE(input.GetIMEIsSelected());
    SetInputContextConversion(window, 0x8);
    SendMessage(window, WM_IME_NOTIFY, IMN_SETCONVERSIONMODE, 0);
    EXPECT_FALSE(input.GetIMEIsSelected());
}

TEST_F(IMEHandlerTest, CharacterPositionQueryAddsTheWindowEdgesAndClampsScriptValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The NaN row shows the window's share, 50 and 70, as NaN counts as 0. In the first row the
    // fractions are dropped: 100 + 50 = 150 and 20 + 70 = 90. The huge values must end exactly at
    // the int limits, so the edge may not be added after clamping: the minimum plus 70 would miss
    // it, and the maximum plus 50 would overflow.
    const struct
    {
        float x, y;
        LONG expectedX, expectedY;
    } cases[] = {
        {100.7f, 20.2f, 150, 90},
        {nan, nan, 50, 70},
        {1e30f, -1e30f, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()},
    };
    for (const auto& c : cases)
    {
        input.SetCompositionCursorPos(Vector2f(c.x, c.y));
        IMECHARPOSITION position = {};
        position.dwSize = sizeof(position);
        EXPECT_EQ(1, SendMessage(window, WM_IME_REQUEST, IMR_QUERYCHARPOSITION, LPARAM(&position)));
        EXPECT_EQ(position.pt.x, c.expectedX) << c.x;
        EXPECT_EQ(position.pt.y, c.expectedY) << c.y;
    }
    EXPECT_EQ(0, SendMessage(window, WM_IME_REQUEST, 0x0001, 0));
    EXPECT_FALSE(s_Seen.back().handled);
}

namespace
{
// Runs the same fixture on SDL: the back end is installed before Open creates the window and
// removed after Close destroys it. Push feeds SDL events in, and Turn lets them arrive as window
// messages.
class SDLIMETest : public IMEHandlerTest
{
protected:
    // Stays null when SDL video is unavailable; TearDown runs after a skip as well and then has
    // nothing to undo.
    Win32Backend* backend = nullptr;
    Uint32 windowID = 0;

    void SetUp() override
    {
        backend = CreateSDLBackend();
        if (backend == nullptr)
            GTEST_SKIP() << "SDL video unavailable: " << SDL_GetError();
        SetWin32Backend(backend);
        Open();
        for (Uint32 id = 1; id < 64; ++id) // the window made last has the highest id
            if (SDL_GetWindowFromID(id) != nullptr)
                windowID = id;
        ASSERT_NE(0u, windowID);
    }
    void TearDown() override
    {
        if (backend == nullptr)
            return;
        Close();
        SetWin32Backend(nullptr);
        DestroySDLBackend(backend);
    }
    void Push(Uint32 type, const char* utf8)
    {
        // SDL_Event is a union, so the window id and text go through the member that belongs to
        // the type. SDL_strlcpy cuts text that would overflow the fixed array.
        SDL_Event e = {};
        e.type = type;
        if (type == SDL_TEXTEDITING)
        {
            e.edit.windowID = windowID;
            SDL_strlcpy(e.edit.text, utf8, sizeof(e.edit.text));
        }
        else
        {
            e.text.windowID = windowID;
            SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
        }
        ASSERT_EQ(1, SDL_PushEvent(&e));
    }
    // Dispatches until the queue is empty, so the pushed events have been through IMEWindowProc
    // when a test checks.
    void Turn()
    {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
    }
};
} // namespace

TEST_F(SDLIMETest, TextEditingBecomesACompositionAndCommittedTextItsResult)
{
    Push(SDL_TEXTEDITING, "\xE3\x81\x8B");
    Turn();
    EXPECT_EQ(input.GetCompositionString(), "\xE3\x81\x8B");
    Push(SDL_TEXTEDITING, "\xE3\x81\x8B\xE3\x81\xAA");
    Turn();
    EXPECT_EQ(input.GetCompositionString(), "\xE3\x81\x8B\xE3\x81\xAA");
    Push(SDL_TEXTINPUT, "\xE4\xBB\xAE\xE5\x90\x8D");
    Turn();
    EXPECT_TRUE(input.GetCompositionString().empty());
    EXPECT_EQ(input.GetInputString(), "\xE4\xBB\xAE\xE5\x90\x8D");
    EXPECT_EQ(Characters(), (std::vector<uint16_t>{0x4EEE, 0x540D}));

    // The first edit opens the composition, the second only updates it, and the committed text
    // delivers its result before the end message.
    const std::vector<std::pair<UINT, LPARAM>> expected = {
        {WM_IME_REQUEST, 0}, {WM_IME_STARTCOMPOSITION, 0}, {WM_IME_COMPOSITION, GCS_COMPSTR},
        {WM_IME_REQUEST, 0}, {WM_IME_COMPOSITION, GCS_COMPSTR}, {WM_IME_COMPOSITION, GCS_RESULTSTR},
        {WM_IME_ENDCOMPOSITION, 0}};
    std::vector<std::pair<UINT, LPARAM>> seen;
    // For WM_IME_REQUEST lParam is an address that can differ between runs, so 0 is compared
    // instead.
    for (const Seen& s : s_Seen)
        seen.push_back({s.message, s.message == WM_IME_REQUEST ? 0 : s.lParam});
    EXPECT_EQ(seen, expected);

    // Text typed outside a composition stays a plain character message.
    s_Seen.clear();
    // No composition is open any more, so the text comes as WM_CHAR. The input string keeps the
    // earlier text, as no InputEndFrame has run since.
    Push(SDL_TEXTINPUT, "z");
    Turn();
    ASSERT_EQ(s_Seen.size(), 1u);
    EXPECT_EQ(s_Seen[0].message, UINT(WM_CHAR));
    EXPECT_EQ(input.GetInputString(), "\xE4\xBB\xAE\xE5\x90\x8D") << "the character is the input layer's";
}
}  // namespace IMEHandlerTests
