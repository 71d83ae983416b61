/*
 * Checks window classes, creation, window memory, activation, closing and sizing by looking at
 * both the return values and the messages a window receives. The tests create their windows
 * through a MessageRecorder; those that compare messages first call Take to drop what creation
 * recorded, then act and compare what came since. Order matters in those comparisons, since the
 * expected vectors must match element by element.
 */
#include <gtest/gtest.h>
#include "Tests/Platform/Win32/MessageRecorder.h"

TEST(Window, ClassesByNameWithoutCase)
{
    MessageRecorder recorder;
    WNDCLASSEXW c = {};
    c.cbSize = sizeof(c);
    c.lpfnWndProc = DefWindowProcW;
    // Window class names are compared without regard to case, so this spelling collides with a
    // class that is already registered.
    c.lpszClassName = u"VORNATESTRECORDER";
    EXPECT_EQ(0, RegisterClassExW(&c));
    EXPECT_EQ(DWORD(ERROR_CLASS_ALREADY_EXISTS), GetLastError());
    HWND window = recorder.Create();
    // A class cannot be unregistered while a window of it exists, which is why the window is
    // created before this call and destroyed at the end.
    EXPECT_FALSE(UnregisterClassW(MessageRecorder::kClassName, nullptr));
    EXPECT_EQ(DWORD(ERROR_CLASS_HAS_WINDOWS), GetLastError());
    EXPECT_EQ(nullptr, CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(DWORD(ERROR_CANNOT_FIND_WND_CLASS), GetLastError());
    DestroyWindow(window);
}

TEST(Window, CreationSendsTheParameterAndMayBeRefused)
{
    MessageRecorder recorder;
    // The lambda below captures nothing and can reach this variable only because it is static.
    static void* seen = nullptr;
    recorder.answer = [](HWND w, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_CREATE)
        {
            seen = reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams;
            // Answering -1 to WM_CREATE makes the creation fail and return null. A null parameter
            // therefore stands for refusal, and the second Create below takes that path.
            return seen == nullptr ? -1 : 0;
        }
        return DefWindowProcW(w, message, wParam, lParam);
    };
    int record = 0;
    HWND window = recorder.Create(&record);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(&record, seen);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(nullptr, recorder.Create(nullptr)); // WM_CREATE answered -1
    DestroyWindow(window);
}

TEST(Window, WindowMemoryAndUserData)
{
    MessageRecorder recorder;
    HWND window = recorder.Create();
    EXPECT_EQ(0, GetWindowLongPtrW(window, 0));
    // Each set returns the former value: 0 from the fresh memory here, then 0x1234 on the next
    // call.
    EXPECT_EQ(0, SetWindowLongPtrW(window, 0, LONG_PTR(0x1234)));
    EXPECT_EQ(LONG_PTR(0x1234), SetWindowLongPtrW(window, 0, LONG_PTR(&recorder)));
    EXPECT_EQ(LONG_PTR(&recorder), GetWindowLongPtrW(window, 0));
    // The window memory holds two pointer-sized slots, so on a 64-bit build offsets 0 and 8 are
    // valid and 16 is the first one past the end.
    EXPECT_EQ(0, SetWindowLongPtrW(window, sizeof(LONG_PTR), 5));
    // 0 is also a legitimate former value, so the last error is cleared first; afterwards it alone
    // tells a failure from a success.
    SetLastError(0);
    EXPECT_EQ(0, SetWindowLongPtrW(window, 2 * sizeof(LONG_PTR), 5)); // past the class's window memory
    EXPECT_EQ(DWORD(ERROR_INVALID_INDEX), GetLastError());
    SetWindowLongPtrW(window, GWLP_USERDATA, 99);
    EXPECT_EQ(99, GetWindowLongPtrW(window, GWLP_USERDATA));
    DestroyWindow(window);
    EXPECT_EQ(0, GetWindowLongPtrW(window, 0));
    EXPECT_EQ(DWORD(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
}

TEST(Window, ShowingActivatesAndFocusesSwitchingSendsTheMessagesInOrder)
{
    MessageRecorder recorder;
    HWND a = recorder.Create(), b = recorder.Create();
    recorder.Take();
    // ShowWindow answers whether the window was visible before, so false is the right result of a
    // first show.
    EXPECT_FALSE(ShowWindow(a, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(a));
    EXPECT_EQ(a, GetActiveWindow());
    EXPECT_EQ(a, GetFocus());
    EXPECT_EQ((std::vector<RecordedMessage>{{a, WM_ACTIVATE, WA_ACTIVE, 0}, {a, WM_SETFOCUS, 0, 0}}),
              recorder.Take());

    ShowWindow(b, SW_SHOWNA); // shown without activation
    EXPECT_EQ(a, GetActiveWindow());
    // SetFocus returns the window that had the focus before, hence a and not b.
    EXPECT_EQ(a, SetFocus(b)); // focusing activates b first
    EXPECT_EQ(b, GetActiveWindow());
    EXPECT_EQ(b, GetFocus());
    // The window losing out hears everything before the new one hears anything. The parameters
    // name the other window, except that b's WM_SETFOCUS carries 0.
    EXPECT_EQ((std::vector<RecordedMessage>{{a, WM_ACTIVATE, WA_INACTIVE, LPARAM(b)},
                                            {a, WM_KILLFOCUS, WPARAM(b), 0},
                                            {b, WM_ACTIVATE, WA_ACTIVE, LPARAM(a)},
                                            {b, WM_SETFOCUS, 0, 0}}),
              recorder.Take());

    ShowWindow(b, SW_HIDE);
    // Activation does not pass back to a, although a is still visible.
    EXPECT_EQ(nullptr, GetActiveWindow());
    EXPECT_EQ(nullptr, GetFocus());
    EXPECT_EQ((std::vector<UINT>{WM_ACTIVATE, WM_KILLFOCUS}), recorder.Numbers({WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS}));
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST(Window, CloseDestroysThroughTheDefaultProcedure)
{
    MessageRecorder recorder;
    HWND window = recorder.Create();
    SetActiveWindow(window);
    recorder.Take();
    // Posting only queues the message; the window lives until the message is taken out and
    // dispatched, when the default handling of WM_CLOSE destroys it.
    PostMessage(window, WM_CLOSE, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    DispatchMessage(&m);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(nullptr, GetActiveWindow());
    // Deactivation and focus loss are delivered while the window still exists, ahead of
    // WM_DESTROY.
    EXPECT_EQ((std::vector<UINT>{WM_CLOSE, WM_ACTIVATE, WM_KILLFOCUS, WM_DESTROY}),
              recorder.Numbers({WM_CLOSE, WM_ACTIVATE, WM_KILLFOCUS, WM_DESTROY}));
}

TEST(Window, PlacementTitleAndSize)
{
    MessageRecorder recorder;
    HWND window = recorder.Create();
    recorder.Take();
    RECT r;
    ASSERT_TRUE(GetWindowRect(window, &r));
    EXPECT_EQ(10, r.left);
    EXPECT_EQ(70, r.bottom);
    // SWP_NOMOVE makes the call ignore the position 0, 0 and change the size alone.
    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 320, 240, SWP_NOMOVE));
    ASSERT_TRUE(GetClientRect(window, &r));
    EXPECT_EQ(320, r.right);
    EXPECT_EQ(240, r.bottom);
    EXPECT_EQ((std::vector<RecordedMessage>{{window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(320, 240)}}), recorder.Take());
    SetWindowPos(window, nullptr, 5, 6, 320, 240, 0); // same size: no WM_SIZE
    EXPECT_TRUE(recorder.Take().empty());
    SetWindowTextW(window, u"Caf\u00E9");
    WCHAR title[8];
    // The count leaves out the terminator: four UTF-16 units, the accented letter being one of
    // them.
    EXPECT_EQ(4, GetWindowTextW(window, title, 8));
    EXPECT_EQ(std::u16string(u"Caf\u00E9"), std::u16string(title));
    // A buffer of 3 has room for two characters and the terminator, so the title is cut.
    EXPECT_EQ(2, GetWindowTextW(window, title, 3));
    DestroyWindow(window);
}
