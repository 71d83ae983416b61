#pragma once
// A window class whose procedure records every message it receives (in order) and answers
// from a table; the recorded windows belong to the thread that created them.
#include <mutex>
#include <vector>
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Window.h"

struct RecordedMessage
{
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const RecordedMessage& o) const
    {
        return window == o.window && message == o.message && wParam == o.wParam && lParam == o.lParam;
    }
};

class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();
    // A window of the recording class (hidden, 100 x 50 at 10, 20).
    HWND Create(void* param = nullptr, DWORD style = WS_OVERLAPPEDWINDOW);
    std::vector<RecordedMessage> Take();
    // Messages of the given numbers only, in order.
    std::vector<UINT> Numbers(std::initializer_list<UINT> keep);

    static MessageRecorder* ms_Current;
    static const WCHAR* kClassName;
    LRESULT (*answer)(HWND, UINT, WPARAM, LPARAM) = nullptr; // null: DefWindowProcW
    std::mutex lock;
    std::vector<RecordedMessage> messages;
};
