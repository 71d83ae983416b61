#include "PlatformDependent/Win/RawInput/RawInput.h"
#include "Platform/Win32/KeyboardState.h"
#include "PlatformDependent/Win/Input.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
enum
{
    kKeyReturn = 13,
    kKeyKeypadEnter = 271,
    kKeyRightShift = 303,
    kKeyLeftShift = 304,
    kKeyRightCtrl = 305,
    kKeyLeftCtrl = 306,
    kKeyRightAlt = 307,
    kKeyLeftAlt = 308,
    kKeyAltGr = 313,
    kLastKeyboardKey = 322,
    kLastMouseButton = 329,
};
}

RawInput::RawInput() : m_KeyEvents(kMemDefault) {}

RawInput::~RawInput() { Shutdown(); }

bool RawInput::Initialize(HWND window)
{
    Shutdown();
    m_Window = window;
    LogPrintf("<RI> Input initialized.\r\n");
    return true;
}

void RawInput::Shutdown() { m_Window = nullptr; }

bool RawInput::SetWindow(bool, HWND window)
{
    m_Window = window;
    return true;
}

bool RawInput::SetActive(bool active)
{
    if (active)
    {
        m_Active = true;
        m_MouseDX = m_MouseDY = m_MouseWheel = 0.0f;
        return true;
    }
    ResetState();
    return true;
}

void RawInput::ResetState()
{
    m_Active = false;
    m_MouseDX = m_MouseDY = m_MouseWheel = 0.0f;
    if (InputManager* input = GetInputManagerPtr())
    {
        input->SetMouseDelta(Vector3f());
        // Held keys show as released this frame.
        for (int code = kMouseButtonKeyCode; code <= kLastMouseButton; ++code)
            input->SetKeyState(code, false);
        for (int code = 0; code <= kLastKeyboardKey; ++code)
            input->SetKeyState(code, false);
    }
    m_KeyEvents.clear();
}

bool RawInput::Update(bool paused)
{
    if (!paused)
        UpdateCursorPosition(m_Window);
    if (!m_Active)
        return true;
    InputManager* input = GetInputManagerPtr();
    if (!paused && input != nullptr)
    {
        input->SetMouseDelta(Vector3f(m_MouseDX * 0.5f, m_MouseDY * -0.5f, m_MouseWheel));
        const bool eat = input->GetEatKeyPressOnTextFieldFocus() && input->GetTextFieldInput();
        if (!eat)
            for (const KeyEvent& event : m_KeyEvents)
                input->SetKeyState(event.code, event.down);
    }
    m_MouseDX = m_MouseDY = m_MouseWheel = 0.0f;
    m_KeyEvents.clear();
    return true;
}

int RawInput::ProcessKeyboardMessage(HWND, UINT, WPARAM virtualKey, LPARAM lParam)
{
    const bool down = (lParam & kKeyTransitionBit) == 0;
    const bool extended = (lParam & kKeyExtendedBit) != 0;
    switch (virtualKey)
    {
    case VK_RETURN: QueueKey(extended ? kKeyKeypadEnter : kKeyReturn, down); break;
    case VK_SHIFT:
        // Both sides from the actual key state, whatever the message says.
        QueueKey(kKeyLeftShift, GetAsyncKeyState(int(VK_LSHIFT)) < 0);
        QueueKey(kKeyRightShift, GetAsyncKeyState(int(VK_RSHIFT)) < 0);
        break;
    case VK_CONTROL:
        if (extended)
            QueueKey(kKeyRightCtrl, down);
        else
        {
            // Alt gr arrives as a left control with the alt bit.
            if ((lParam & kKeyAltHeldBit) != 0)
                QueueKey(kKeyAltGr, down);
            QueueKey(kKeyLeftCtrl, down);
        }
        break;
    case VK_MENU:
        if (extended)
        {
            QueueKey(kKeyAltGr, down);
            QueueKey(kKeyRightAlt, down);
        }
        else
            QueueKey(kKeyLeftAlt, down);
        break;
    default:
        if (virtualKey < 256)
            if (const int code = VirtualKeyToKeyCode(int(virtualKey)))
                QueueKey(code, down);
        break;
    }
    return 0;
}
