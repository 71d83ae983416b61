/*
 * Logs each message sent to windows of one test class and lets the current test choose the answer.
 * The procedure finds its recorder through a static pointer, so one recorder can be active at a
 * time and it must outlive its windows.
 */
#include "Tests/Platform/Win32/MessageRecorder.h"
#include <algorithm>

MessageRecorder* MessageRecorder::ms_Current = nullptr;
const WCHAR* MessageRecorder::kClassName = u"VornaTestRecorder";

namespace
{
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MessageRecorder* recorder = MessageRecorder::ms_Current;
    {
        // The lock ends before the answer runs, because an answer may send further messages to
        // this procedure and std::mutex cannot be locked twice by one thread.
        std::lock_guard<std::mutex> guard(recorder->lock);
        recorder->messages.push_back({window, message, wParam, lParam});
    }
    return recorder->answer != nullptr ? recorder->answer(window, message, wParam, lParam)
                                       : DefWindowProcW(window, message, wParam, lParam);
}
}

MessageRecorder::MessageRecorder()
{
    ms_Current = this;
    WNDCLASSEXW c = {};
    c.cbSize = sizeof(c);
    c.lpfnWndProc = RecordingProc;
    // Room for two pointer-sized values per window.
    c.cbWndExtra = 2 * sizeof(LONG_PTR);
    c.lpszClassName = kClassName;
    RegisterClassExW(&c);
}

MessageRecorder::~MessageRecorder()
{
    UnregisterClassW(kClassName, nullptr);
    MSG m;
    // Empties this thread's queue so that the next test starts without leftovers.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
    {
    }
    ms_Current = nullptr;
}

HWND MessageRecorder::Create(void* param, DWORD style)
{
    return CreateWindowExW(0, kClassName, u"recorded", style, 10, 20, 100, 50, nullptr, nullptr, nullptr, param);
}

std::vector<RecordedMessage> MessageRecorder::Take()
{
    std::lock_guard<std::mutex> guard(lock);
    std::vector<RecordedMessage> taken;
    taken.swap(messages);
    return taken;
}

// Take empties the log, so messages outside keep are discarded too.
std::vector<UINT> MessageRecorder::Numbers(std::initializer_list<UINT> keep)
{
    std::vector<UINT> numbers;
    for (const RecordedMessage& m : Take())
        if (std::find(keep.begin(), keep.end(), m.message) != keep.end())
            numbers.push_back(m.message);
    return numbers;
}
