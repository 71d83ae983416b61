#include "Platform/Win32/MessageQueue.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include "Platform/Win32/WaitableObjects.h"
#include "Platform/Win32/Win32Backend.h"
#include "Platform/Win32/Win32State.h"
#include "Platform/Win32/Window.h"

namespace
{
bool Matches(const MSG& m, HWND window, UINT minMessage, UINT maxMessage)
{
    if (window != nullptr && m.hwnd != window)
        return false;
    return (minMessage == 0 && maxMessage == 0) || (m.message >= minMessage && m.message <= maxMessage);
}

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG m = {window, message, wParam, lParam, GetTickCount(), {0, 0}};
    return m;
}

// Runs the messages other threads sent to this one.
void RunSentMessages(ThreadQueue& queue)
{
    for (;;)
    {
        PendingSend* send;
        {
            std::lock_guard<std::mutex> guard(queue.lock);
            if (queue.sent.empty())
                return;
            send = queue.sent.front();
            queue.sent.pop_front();
        }
        WNDPROC proc = ProcOfWindow(send->message.hwnd);
        const LRESULT result = proc != nullptr ? proc(send->message.hwnd, send->message.message,
                                                      send->message.wParam, send->message.lParam)
                                               : 0;
        std::lock_guard<std::mutex> guard(queue.lock);
        send->result = result;
        send->done = true;
        queue.changed.notify_all();
    }
}

// Takes or copies the first matching posted message, else a pending WM_QUIT.
bool TakePosted(ThreadQueue& queue, MSG* message, HWND window, UINT minMessage, UINT maxMessage, bool remove)
{
    std::lock_guard<std::mutex> guard(queue.lock);
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it)
    {
        if (!Matches(*it, window, minMessage, maxMessage))
            continue;
        *message = *it;
        if (remove)
            queue.posted.erase(it);
        return true;
    }
    // WM_QUIT passes every filter, once nothing the filter lets through is ahead of it.
    if (queue.quitPosted)
    {
        *message = MakeMessage(nullptr, WM_QUIT, WPARAM(queue.quitCode), 0);
        if (remove)
            queue.quitPosted = false;
        return true;
    }
    return false;
}
}

const std::shared_ptr<ThreadQueue>& CurrentThreadQueue()
{
    thread_local std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>();
    return queue;
}

void DropMessagesFor(HWND window)
{
    std::shared_ptr<ThreadQueue> queue = window->queue;
    std::lock_guard<std::mutex> guard(queue->lock);
    auto& posted = queue->posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(), [&](const MSG& m) { return m.hwnd == window; }),
                 posted.end());
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<ThreadQueue> queue = window != nullptr ? QueueOfWindow(window) : CurrentThreadQueue();
    if (queue == nullptr)
        return FALSE;
    std::lock_guard<std::mutex> guard(queue->lock);
    queue->posted.push_back(MakeMessage(window, message, wParam, lParam));
    queue->changed.notify_all();
    return TRUE;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<ThreadQueue> queue = QueueOfWindow(window);
    if (queue == nullptr)
        return 0;
    const std::shared_ptr<ThreadQueue>& own = CurrentThreadQueue();
    if (queue == own)
    {
        WNDPROC proc = ProcOfWindow(window);
        return proc != nullptr ? proc(window, message, wParam, lParam) : 0;
    }
    PendingSend send = {MakeMessage(window, message, wParam, lParam), 0, false};
    {
        std::lock_guard<std::mutex> guard(queue->lock);
        queue->sent.push_back(&send);
        queue->changed.notify_all();
    }
    // While waiting, messages sent to this thread still run, so two threads sending to each
    // other do not deadlock. The window table is never consulted under a queue lock (the
    // table lock comes first wherever both are held: DestroyWindow takes them in that order).
    for (;;)
    {
        {
            std::unique_lock<std::mutex> guard(queue->lock);
            if (queue->changed.wait_for(guard, std::chrono::milliseconds(2), [&] { return send.done; }))
                return send.result;
        }
        if (!IsWindow(window))
        {
            // Destroyed before its thread took the message: withdraw it. Once taken, the owner
            // finishes it (with 0 for a window that is gone) and the wait above ends.
            std::lock_guard<std::mutex> guard(queue->lock);
            if (send.done)
                return send.result;
            auto& sent = queue->sent;
            auto it = std::find(sent.begin(), sent.end(), &send);
            if (it != sent.end())
            {
                sent.erase(it);
                return 0;
            }
        }
        RunSentMessages(*own);
    }
}

BOOL PeekMessage(MSG* message, HWND window, UINT minMessage, UINT maxMessage, UINT removeFlags)
{
    ThreadQueue& queue = *CurrentThreadQueue();
    RunSentMessages(queue);
    // Native events are pumped once per turn of the message loop: at the turn's first look, not
    // at every message it takes (a pump polls the system's event sources). A look that finds
    // nothing ends the turn, so the next one pumps again and a waiting loop never starves.
    if (!queue.pumpedThisTurn)
    {
        queue.pumpedThisTurn = true;
        GetWin32Backend().PumpEvents();
        RunSentMessages(queue);
    }
    const bool found = TakePosted(queue, message, window, minMessage, maxMessage, (removeFlags & PM_REMOVE) != 0);
    if (!found)
        queue.pumpedThisTurn = false;
    return found ? TRUE : FALSE;
}

BOOL GetMessage(MSG* message, HWND window, UINT minMessage, UINT maxMessage)
{
    ThreadQueue& queue = *CurrentThreadQueue();
    Win32Backend& backend = GetWin32Backend();
    for (;;)
    {
        if (PeekMessage(message, window, minMessage, maxMessage, PM_REMOVE))
            return message->message == WM_QUIT ? FALSE : TRUE;
        std::unique_lock<std::mutex> guard(queue.lock);
        auto ready = [&] {
            return !queue.sent.empty() || queue.quitPosted ||
                   std::any_of(queue.posted.begin(), queue.posted.end(),
                               [&](const MSG& m) { return Matches(m, window, minMessage, maxMessage); });
        };
        // Native events have no wake-up of their own here: look for them every few milliseconds.
        if (backend.HasNativeEvents())
            queue.changed.wait_for(guard, std::chrono::milliseconds(5), ready);
        else
            queue.changed.wait(guard, ready);
    }
}

LRESULT DispatchMessage(const MSG* message)
{
    if (message == nullptr || message->hwnd == nullptr)
        return 0;
    WNDPROC proc = ProcOfWindow(message->hwnd);
    return proc != nullptr ? proc(message->hwnd, message->message, message->wParam, message->lParam) : 0;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

void PostQuitMessage(int exitCode)
{
    ThreadQueue& queue = *CurrentThreadQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    queue.quitPosted = true;
    queue.quitCode = exitCode;
    queue.changed.notify_all();
}

namespace
{
std::atomic<MessageWaitDriver> s_WaitDriver{nullptr};
std::atomic<void*> s_WaitDriverUser{nullptr};
std::atomic<void (*)()> s_PendingPaint{nullptr};

bool HasQueuedInput(ThreadQueue& queue)
{
    std::lock_guard<std::mutex> guard(queue.lock);
    return !queue.posted.empty() || !queue.sent.empty() || queue.quitPosted;
}
}

void SetMessageWaitDriver(MessageWaitDriver driver, void* user)
{
    s_WaitDriverUser.store(user);
    s_WaitDriver.store(driver);
}

bool HasMessageWaitDriver() { return s_WaitDriver.load() != nullptr; }

void SetPendingPaintHandler(void (*handler)()) { s_PendingPaint.store(handler); }

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE*, BOOL, DWORD timeoutMs, DWORD)
{
    if (count != 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    ThreadQueue& queue = *CurrentThreadQueue();
    Win32Backend& backend = GetWin32Backend();
    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        backend.PumpEvents();
        if (HasQueuedInput(queue))
            return WAIT_OBJECT_0 + count;
        if (void (*paint)() = s_PendingPaint.load())
            paint();
        if (MessageWaitDriver driver = s_WaitDriver.load())
        {
            // The driver may have changed state without posting anything: the caller looks again.
            driver(s_WaitDriverUser.load());
            return HasQueuedInput(queue) ? WAIT_OBJECT_0 + count : WAIT_TIMEOUT;
        }
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (timeoutMs != INFINITE && elapsed.count() >= int64_t(timeoutMs))
            return WAIT_TIMEOUT;
        const int64_t remaining = timeoutMs == INFINITE ? 5 : std::min<int64_t>(5, int64_t(timeoutMs) - elapsed.count());
        std::unique_lock<std::mutex> guard(queue.lock);
        queue.changed.wait_for(guard, std::chrono::milliseconds(remaining), [&] {
            return !queue.posted.empty() || !queue.sent.empty() || queue.quitPosted;
        });
    }
}
