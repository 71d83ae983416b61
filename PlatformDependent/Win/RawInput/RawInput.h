#pragma once
// RawInput: the input backend that gathers keyboard key events from the key messages and
// hands them to the input manager once per frame, with the cursor position. Relative
// mouse movement, the wheel and joysticks reach it through their own devices; with none
// opened they give nothing. Main thread only.
#include "Platform/Win32/WindowMessages.h"
#include "Runtime/Utilities/dynamic_array.h"

class RawInput
{
public:
    struct KeyEvent
    {
        int code;
        bool down;
    };

    RawInput();
    virtual ~RawInput();

    // Shuts down what was open, then attaches to the window. Prints "<RI> Input initialized.\r\n".
    virtual bool Initialize(HWND window);
    virtual void Shutdown();
    // Activation: false releases every key and mouse button and clears the queue.
    virtual bool SetActive(bool active);
    virtual bool SetWindow(bool fullscreen, HWND window);
    // Once per message-loop turn. Not paused: refreshes the cursor position and, while
    // active, applies the queued key events (unless a focused text field eats them) and the
    // mouse movement. Always empties the queues.
    virtual bool Update(bool paused);
    // Queues the key events of WM_KEYDOWN / WM_KEYUP / WM_SYSKEYDOWN / WM_SYSKEYUP. Returns 0.
    virtual int ProcessKeyboardMessage(HWND window, UINT message, WPARAM virtualKey, LPARAM lParam);

    bool IsActive() const { return m_Active; }
    HWND GetWindow() const { return m_Window; }
    const dynamic_array<KeyEvent>& GetQueuedKeyEvents() const { return m_KeyEvents; }

private:
    void QueueKey(int code, bool down) { m_KeyEvents.push_back(KeyEvent{code, down}); }
    void ResetState();

    float m_MouseDX = 0.0f;
    float m_MouseDY = 0.0f;
    float m_MouseWheel = 0.0f;
    dynamic_array<KeyEvent> m_KeyEvents;
    HWND m_Window = nullptr;
    bool m_Active = false;
};
