/*
 * Checks how messages travel from a poster or sender to a window procedure. Posted messages wait
 * until the owner thread takes them with GetMessage or PeekMessage, while sent ones run the
 * procedure directly, or on the owner thread as it pumps when the sender is another thread. Most
 * tests create windows through a MessageRecorder and compare what its procedure logged. The queue
 * outlives a single test, so each one takes what it posted or leaves it to the recorder's
 * destructor.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include "Platform/Win32/Win32Backend.h"
#include "Tests/Platform/Win32/MessageRecorder.h"

TEST(MessageQueue, PostedMessagesArriveInOrderAndQuitComesLast)
{
    MessageRecorder recorder;
    HWND window = recorder.Create();
    ASSERT_NE(nullptr, window);
    recorder.Take();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(PostMessage(window, WM_USER + i, WPARAM(i), LPARAM(-i)));
    // The quit does not keep its place among the posted messages: it is handed out once none of
    // them is left.
    PostQuitMessage(7);
    ASSERT_TRUE(PostMessage(window, WM_USER + 5, 5, -5)); // posted after the quit, still before it

    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(UINT(WM_USER), m.message); // looking does not take
    std::vector<RecordedMessage> expected;
    for (int i = 0; i <= 5; ++i)
    {
        ASSERT_EQ(TRUE, GetMessage(&m, nullptr, 0, 0));
        EXPECT_EQ(window, m.hwnd);
        EXPECT_EQ(UINT(WM_USER + i), m.message);
        DispatchMessage(&m);
        expected.push_back({window, UINT(WM_USER + i), WPARAM(i), LPARAM(-i)});
    }
    EXPECT_EQ(expected, recorder.Take());
    // GetMessage returns FALSE for the quit, which is what ends a usual message loop. The exit
    // code travels in wParam.
    ASSERT_EQ(FALSE, GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(UINT(WM_QUIT), m.message);
    EXPECT_EQ(WPARAM(7), m.wParam);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)); // the quit was taken once
    DestroyWindow(window);
}

TEST(MessageQueue, FiltersByWindowAndRange)
{
    MessageRecorder recorder;
    HWND a = recorder.Create(), b = recorder.Create();
    PostMessage(a, WM_USER + 1, 0, 0);
    PostMessage(b, WM_KEYDOWN, 0, 0);
    PostMessage(a, WM_MOUSEMOVE, 0, 0);
    MSG m;
    // The window filter passes over the older message of a, which stays queued.
    ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(UINT(WM_KEYDOWN), m.message);
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
    EXPECT_EQ(a, m.hwnd);
    EXPECT_FALSE(PeekMessage(&m, b, 0, 0, PM_REMOVE));
    // A quit passes every filter, also while messages of other windows wait.
    PostQuitMessage(3);
    // WM_USER + 1 for a is still waiting and matches neither the window nor the range, yet it does
    // not hold the quit back.
    ASSERT_EQ(FALSE, GetMessage(&m, b, WM_KEYDOWN, WM_KEYUP));
    EXPECT_EQ(UINT(WM_QUIT), m.message);
    // Destroying a window drops what was posted to it.
    DestroyWindow(a);
    // Nothing is left because the waiting WM_USER + 1 went away with its window.
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PostMessage(a, WM_USER, 0, 0));
    EXPECT_EQ(0, SendMessage(a, WM_USER, 0, 0));
    DestroyWindow(b);
}

TEST(MessageQueue, SendMessageRunsTheProcedureAtOnce)
{
    MessageRecorder recorder;
    // The lambda captures nothing, as answer is a plain function pointer. Other messages must
    // still reach DefWindowProcW for window creation to work normally.
    recorder.answer = [](HWND w, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        return message == WM_USER ? LRESULT(wParam * 10 + lParam) : DefWindowProcW(w, message, wParam, lParam);
    };
    HWND window = recorder.Create();
    recorder.Take();
    PostMessage(window, WM_USER + 1, 0, 0);
    // 4 * 10 + 2 = 42 shows that both parameters arrived and that the procedure's result came
    // back.
    EXPECT_EQ(LRESULT(42), SendMessage(window, WM_USER, 4, 2));
    // The sent message ran before the posted one was even taken.
    EXPECT_EQ((std::vector<RecordedMessage>{{window, WM_USER, 4, 2}}), recorder.Take());
    DestroyWindow(window);
}

TEST(MessageQueue, OtherThreadsPostAndSendToTheOwner)
{
    MessageRecorder recorder;
    recorder.answer = [](HWND w, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        return message == WM_USER ? LRESULT(wParam + 1) : DefWindowProcW(w, message, wParam, lParam);
    };
    HWND window = recorder.Create();
    recorder.Take();
    std::atomic<LRESULT> sentResult{0};
    std::thread other([&] {
        PostMessage(window, WM_USER + 9, 1, 0);
        // The call blocks until the owner answers 41 + 1 = 42, so the second post cannot happen
        // earlier.
        sentResult = SendMessage(window, WM_USER, 41, 0); // runs on the owner thread
        PostMessage(window, WM_USER + 9, 2, 0);
    });
    MSG m;
    std::vector<WPARAM> posted;
    // GetMessage also runs sent messages while it waits, without returning them. Taking the second
    // post therefore implies that the send was answered, and the join cannot hang on it.
    while (posted.size() < 2 && GetMessage(&m, nullptr, 0, 0))
        if (m.message == WM_USER + 9)
            posted.push_back(m.wParam);
    other.join();
    EXPECT_EQ(LRESULT(42), sentResult.load());
    EXPECT_EQ((std::vector<WPARAM>{1, 2}), posted);
    DestroyWindow(window);
}

namespace
{
// A back end without native windows whose window teardown takes a while: the table lock is
// held across it, so a sender that looks the window up under its queue lock would block there.
class SlowTeardownBackend : public Win32Backend
{
public:
    bool CreateNativeWindow(HWND, const EngineString&, DWORD, const RECT&) override { return true; }
    // The delay widens the span in which a sender can meet a window that is half torn down.
    void DestroyNativeWindow(HWND) override { std::this_thread::sleep_for(std::chrono::milliseconds(3)); }
    void ShowNativeWindow(HWND, bool) override {}
    void SetNativeWindowTitle(HWND, const EngineString&) override {}
    void SetNativeWindowRect(HWND, const RECT&) override {}
    void PumpEvents() override {}
    bool HasNativeEvents() const override { return false; }
    int ShowMessageBox(const EngineString&, const EngineString&, UINT) override { return IDOK; }
    bool HasDisplay() const override { return false; }
    void SetClipboardText(const EngineString&) override {}
    EngineString GetClipboardText() override { return EngineString(); }
    bool HasClipboardText() override { return false; }
};

// Ends a hung process with a message instead of leaving it to the test runner's time-out.
class DeadlockWatchdog
{
public:
    // what is kept as a bare pointer, so the text must outlive the watchdog. A string literal
    // does.
    explicit DeadlockWatchdog(const char* what)
        : m_Thread([this, what] {
              std::unique_lock<std::mutex> guard(m_Lock);
              // Returns false only if m_Finished is still unset after 60 seconds. The predicate
              // also covers a notification sent before this thread began to wait.
              if (!m_Done.wait_for(guard, std::chrono::seconds(60), [this] { return m_Finished; }))
              {
                  std::fprintf(stderr, "deadlock: %s\n", what);
                  std::abort();
              }
          })
    {
    }
    ~DeadlockWatchdog()
    {
        {
            // Setting the flag under the lock keeps it from falling between the predicate check
            // and the wait. The notification would then be lost, and the join would last until the
            // time-out.
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Finished = true;
        }
        m_Done.notify_all();
        m_Thread.join();
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Done;
    bool m_Finished = false;
    // Declared last so that the lock, condition and flag exist before the thread starts using
    // them.
    std::thread m_Thread;
};
}

TEST(MessageQueue, WindowDestroyedWhileOtherThreadsSendToItDoesNotDeadlock)
{
    // Declared before the recorder and watchdog, so it is destroyed after them.
    SlowTeardownBackend backend;
    SetWin32Backend(&backend);
    // Destroyed after the recorder, so the limit covers the recorder's teardown as well as all 40
    // rounds.
    DeadlockWatchdog watchdog("DestroyWindow against a cross-thread SendMessage");
    MessageRecorder recorder;
    recorder.answer = [](HWND w, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        return message == WM_USER ? 1 : DefWindowProcW(w, message, wParam, lParam);
    };
    for (int round = 0; round < 40; ++round)
    {
        HWND window = recorder.Create();
        ASSERT_NE(nullptr, window);
        std::atomic<int> answered{0};
        std::vector<std::thread> senders;
        for (int i = 0; i < 3; ++i)
            senders.emplace_back([&] {
                // 1 while the window lives; 0 once it is gone, whether the message was
                // withdrawn or taken by the owner after the window went.
                while (SendMessage(window, WM_USER, 0, 0) == 1)
                    ++answered;
            });
        // Answer a few sends, then stop pumping so that the senders wait, and destroy.
        MSG m;
        // PeekMessage runs the sends that are waiting. The three answers are counted over all
        // senders, so one thread may supply them all.
        while (answered.load() < 3)
            PeekMessage(&m, nullptr, 0, 0, PM_REMOVE);
        // Waits 0 to 3 ms depending on the round, so that the destruction meets the senders at
        // different stages.
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 4));
        EXPECT_TRUE(DestroyWindow(window));
        // A sender leaves its loop only when SendMessage stops returning 1, so joining them all
        // proves that none stayed blocked on the dead window.
        for (std::thread& sender : senders)
            sender.join();
        EXPECT_FALSE(IsWindow(window));
    }
    SetWin32Backend(nullptr);
}

TEST(MessageQueue, ThreadMessagesHaveNoWindow)
{
    MSG m;
    // A null window posts to the calling thread's own queue. Dispatching such a message finds no
    // procedure and gives 0.
    PostMessage(nullptr, WM_USER + 3, 3, 0);
    ASSERT_EQ(TRUE, GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(nullptr, m.hwnd);
    EXPECT_EQ(UINT(WM_USER + 3), m.message);
    EXPECT_EQ(0, DispatchMessage(&m));
}

TEST(MessagePacking, ParametersPackAsThePlatformDoes)
{
    // -5 fills the low word as 0xFFFB and 300 the high word as 0x012C. GET_X_LPARAM must extend
    // the sign again, while LOWORD leaves the word unsigned.
    const LPARAM lp = MAKELPARAM(-5, 300);
    EXPECT_EQ(-5, GET_X_LPARAM(lp));
    EXPECT_EQ(300, GET_Y_LPARAM(lp));
    EXPECT_EQ(0xFFFB, LOWORD(lp));
    EXPECT_EQ(LPARAM(0x012CFFFB), lp);
    // The wheel distance is the signed high word, and the key flags stay apart in the low word.
    const WPARAM wheel = MAKEWPARAM(MK_SHIFT, -WHEEL_DELTA);
    EXPECT_EQ(-120, GET_WHEEL_DELTA_WPARAM(wheel));
    EXPECT_EQ(WORD(MK_SHIFT), GET_KEYSTATE_WPARAM(wheel));
    EXPECT_EQ(WORD(WA_INACTIVE), LOWORD(MAKEWPARAM(WA_INACTIVE, 1)));
    // The low four bits of a system command are masked off before comparing: 0xF103 becomes
    // 0xF100.
    EXPECT_EQ(0xF100u, (SC_KEYMENU + 3) & 0xFFF0);
}
