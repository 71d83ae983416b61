// Entry points of the input layer; ProcessInputMessage; the GUI events of messages; the
// virtual-key table; mouse capture and positions.
#include "PlatformDependent/Win/Input.h"
#include "Platform/Win32/KeyboardState.h"
#include <cstddef>
#include <cstring>
#include "Platform/Win32/MouseInput.h"
#include "Platform/Win32/RawInputDevices.h"
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/PathUnicodeConversion.h"
#include "PlatformDependent/Win/RawInput/RawInput.h"
#include "PlatformDependent/Win/WinUtils.h"
#include "Runtime/BaseClasses/GUIEventRecord.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputServices.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Owned here. It is null before InputInit, after a failed one and after InputShutdown, so users of
// it test it first.
RawInput* s_RawInput = nullptr;
HDEVNOTIFY s_DeviceNotification = nullptr;
// Holder of the counted capture. It changes together with s_CaptureCount, and WM_CAPTURECHANGED
// can clear both from outside CaptureMouse and ReleaseMouse.
HWND s_CapturedWindow = nullptr;
int s_CaptureCount = 0;
// The trail length to put back on leaving full screen; 0 means there is nothing to restore.
int s_SavedMouseTrails = 0;
// Indexed by virtual key; 0 marks a key without a code.
int s_VirtualKeyTable[256];
bool s_VirtualKeyTableBuilt = false;
// Where the last mouse event other than a wheel one was, in GUI coordinates (y down). The next
// such event takes its delta from here.
float s_LastGUIMousePosition[2] = {0.0f, 0.0f};

// These share the number space of the virtual-key table, so SetKeyState takes buttons and keys
// alike.
enum { kKeyLeftMouse = 323, kKeyRightMouse = 324, kKeyMiddleMouse = 325, kKeyMouse3 = 326, kKeyMouse4 = 327 };

void BuildVirtualKeyTable()
{
    if (s_VirtualKeyTableBuilt)
        return;
    int* t = s_VirtualKeyTable;
    for (int i = 0; i < 256; ++i)
        t[i] = 0;
    for (int same : {8, 9, 13, 19, 27, 32})
        t[same] = same;
    // The plain control key gets the left one's code, 306. MakeGUIEventFromMessage picks the side
    // before its lookup and so does not depend on this entry.
    t[VK_CONTROL] = 306;
    t[VK_CAPITAL] = 301;
    t[VK_PRIOR] = 280, t[VK_NEXT] = 281, t[VK_END] = 279, t[VK_HOME] = 278;
    t[VK_LEFT] = 276, t[VK_UP] = 273, t[VK_RIGHT] = 275, t[VK_DOWN] = 274;
    t[VK_SNAPSHOT] = 317, t[VK_INSERT] = 277, t[VK_DELETE] = 127;
    for (int digit = '0'; digit <= '9'; ++digit)
        t[digit] = digit;
    // Letters map to their lower-case character: 'A' (65) gives 97.
    for (int letter = 'A'; letter <= 'Z'; ++letter)
        t[letter] = letter - 'A' + 'a';
    t[VK_LWIN] = 310, t[VK_RWIN] = 309, t[VK_APPS] = 319;
    for (int n = 0; n <= 9; ++n)
        t[VK_NUMPAD0 + n] = 256 + n;
    t[VK_MULTIPLY] = 268, t[VK_ADD] = 270, t[VK_SUBTRACT] = 269, t[VK_DECIMAL] = 266, t[VK_DIVIDE] = 267;
    // F1 to F15 give 282 to 296.
    for (int n = 0; n < 15; ++n)
        t[VK_F1 + n] = 282 + n;
    t[VK_NUMLOCK] = 300, t[VK_SCROLL] = 302;
    t[VK_LSHIFT] = 304, t[VK_RSHIFT] = 303, t[VK_LCONTROL] = 306, t[VK_RCONTROL] = 305, t[VK_LMENU] = 308,
    t[VK_RMENU] = 307;
    t[VK_OEM_1] = 59, t[VK_OEM_PLUS] = 61, t[VK_OEM_COMMA] = 44, t[VK_OEM_MINUS] = 45, t[VK_OEM_PERIOD] = 46,
    t[VK_OEM_2] = 47, t[VK_OEM_3] = 96;
    // VK_OEM_8 shares 96 with VK_OEM_3, and VK_OEM_102 shares 92 with VK_OEM_5, so a code cannot
    // be mapped back to a single virtual key.
    t[VK_OEM_4] = 91, t[VK_OEM_5] = 92, t[VK_OEM_6] = 93, t[VK_OEM_7] = 39, t[VK_OEM_8] = 96, t[VK_OEM_102] = 92;
    s_VirtualKeyTableBuilt = true;
}

int ScreenHeight()
{
    const PlayerLoopScreenServices& screen = GetPlayerLoopServices().screen;
    return screen.getHeight != nullptr ? screen.getHeight() : 0;
}

void SetMouseButton(int code, bool down)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetKeyState(code, down);
}

// The device path of a device-interface broadcast; null for other records and for a path that
// does not end inside the record.
const WCHAR* DeviceInterfacePath(LPARAM lParam)
{
    // Broadcast records of other kinds have another layout, so the type is checked before the name
    // is touched. The size must also reach past the fixed part, or the subtraction below would
    // wrap around.
    const DEV_BROADCAST_DEVICEINTERFACE_W* record = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(lParam);
    const size_t nameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name);
    if (record == nullptr || record->dbcc_devicetype != DBT_DEVTYP_DEVICEINTERFACE || record->dbcc_size <= nameOffset)
        return nullptr;
    const size_t characters = (record->dbcc_size - nameOffset) / sizeof(WCHAR);
    // The terminator has to lie inside the record, since the caller reads the path as a zero-ended
    // string.
    for (size_t i = 0; i < characters; ++i)
    {
        if (record->dbcc_name[i] == 0)
            return record->dbcc_name;
    }
    return nullptr;
}

// The mouse-button key of a button message, 0 for none.
int MouseButtonKey(UINT message, WPARAM wParam)
{
    switch (message)
    {
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_LBUTTONUP: return kKeyLeftMouse;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: case WM_RBUTTONUP: return kKeyRightMouse;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: case WM_MBUTTONUP: return kKeyMiddleMouse;
    case WM_XBUTTONDOWN: case WM_XBUTTONDBLCLK: case WM_XBUTTONUP:
        // The two extra buttons share their messages; the high word of wParam tells them apart.
        return GET_XBUTTON_WPARAM(wParam) == XBUTTON1 ? kKeyMouse3 : GET_XBUTTON_WPARAM(wParam) == XBUTTON2 ? kKeyMouse4 : 0;
    default: return 0;
    }
}
}

int VirtualKeyToKeyCode(int virtualKey)
{
    // Built on first use, so lookups also work before InputInit.
    BuildVirtualKeyTable();
    return virtualKey >= 0 && virtualKey < 256 ? s_VirtualKeyTable[virtualKey] : 0;
}

void InputInit(HWND window)
{
    if (s_RawInput != nullptr)
        return;
    BuildVirtualKeyTable();
    LogPrintf("<RI> Initializing input.\r\n");
    s_RawInput = VORNA_NEW(RawInput, kMemDefault)();
    if (!s_RawInput->Initialize(window))
    {
        // With the pointer back at null, IsInputInitialized stays false and a later InputInit can
        // try again.
        VORNA_DELETE(s_RawInput, kMemDefault);
        s_RawInput = nullptr;
        LogPrintf("<RI> Input initialization failed.\r\n");
        return;
    }
    DEV_BROADCAST_DEVICEINTERFACE_W filter;
    memset(&filter, 0, sizeof(filter));
    filter.dbcc_size = sizeof(filter);
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    // Limits the notifications to devices of the HID class. They reach the window as
    // WM_DEVICECHANGE, which ProcessInputMessage hands to the backend.
    HidD_GetHidGuid(&filter.dbcc_classguid);
    s_DeviceNotification = RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

RawInput* GetRawInputBackend() { return s_RawInput; }

void InputShutdown()
{
    if (s_RawInput == nullptr)
        return;
    // Undoes InputInit in reverse order: the notifications end before the backend they feed is
    // shut down and deleted.
    if (s_DeviceNotification != nullptr)
        UnregisterDeviceNotification(s_DeviceNotification);
    s_DeviceNotification = nullptr;
    s_RawInput->Shutdown();
    VORNA_DELETE(s_RawInput, kMemDefault);
    s_RawInput = nullptr;
}

bool IsInputInitialized() { return s_RawInput != nullptr; }

void InputReattachWindow(HWND window)
{
    if (s_RawInput != nullptr)
    {
        s_RawInput->SetWindow(false, window);
        s_RawInput->Update(true);
    }
    if (InputManager* input = GetInputManagerPtr())
        input->InputEndFrame();
}

void InputSetFullscreen(HWND window, bool fullscreen)
{
    if (s_RawInput != nullptr)
        s_RawInput->SetWindow(fullscreen, window);
    if (fullscreen)
    {
        s_SavedMouseTrails = 0;
        int trails = 0;
        // Values of 0 and 1 mean that trails are off already. A length of 7 is saved here,
        // switched off, and set again when full screen ends.
        if (SystemParametersInfoW(SPI_GETMOUSETRAILS, 0, &trails, 0) && trails > 1)
        {
            s_SavedMouseTrails = trails;
            SystemParametersInfoW(SPI_SETMOUSETRAILS, 0, nullptr, 0);
        }
    }
    else if (s_SavedMouseTrails != 0)
    {
        SystemParametersInfoW(SPI_SETMOUSETRAILS, UINT(s_SavedMouseTrails), nullptr, 0);
        s_SavedMouseTrails = 0;
    }
}

void ActivateInput()
{
    if (s_RawInput != nullptr)
        s_RawInput->SetActive(true);
}

void DeactivateInput()
{
    if (s_RawInput != nullptr)
        s_RawInput->SetActive(false);
}

void PollInputBackend(bool paused)
{
    if (s_RawInput != nullptr)
        s_RawInput->Update(paused);
}

void ResetInput()
{
    if (s_RawInput != nullptr)
        s_RawInput->Update(true);
    if (InputManager* input = GetInputManagerPtr())
        input->ResetInputAxes();
}

void CaptureMouse(HWND window)
{
    // Left down and right down make the count 2; left up makes it 1 and the capture holds; right
    // up makes it 0 and gives the capture back.
    if (window == s_CapturedWindow && s_CaptureCount > 0)
    {
        ++s_CaptureCount;
        return;
    }
    if (s_CapturedWindow != nullptr)
        ReleaseCapture();
    // Both are set before SetCapture, because the window losing the capture gets WM_CAPTURECHANGED
    // during that call. The handler keeps the count only if s_CapturedWindow already names the new
    // holder.
    s_CapturedWindow = window;
    s_CaptureCount = 1;
    SetCapture(window);
}

void ReleaseMouse()
{
    // A release without a press (the press went to another window) owes nothing.
    if (s_CaptureCount <= 0)
        return;
    if (--s_CaptureCount == 0)
    {
        ReleaseCapture();
        s_CapturedWindow = nullptr;
        s_CaptureCount = 0;
    }
}

bool ScreenToInputPosition(HWND window, POINT screenPoint, float position[2])
{
    if (!IsWindowVisible(window))
        return false;
    POINT client = screenPoint;
    if (!ScreenToClient(window, &client))
    {
        ErrorString(Format("<I.Mouse> Failed to convert screen coordinates to client:\r\n%s",
                           ErrorCodeToMessage(GetLastError()).c_str()));
        return false;
    }
    position[0] = float(client.x);
    // Client y runs down from the top, input y up from the bottom. With a height of 600, client y
    // 0 gives 599 and client y 599 gives 0.
    position[1] = float(ScreenHeight() - client.y - 1);
    return true;
}

void UpdateCursorPosition(HWND window)
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    POINT cursor;
    if (GetCursorPos(&cursor))
    {
        // If the conversion fails, the input manager keeps its previous position.
        float position[2];
        if (ScreenToInputPosition(window, cursor, position))
            input->SetMousePosition(position[0], position[1]);
    }
    else if (GetLastError() != ERROR_ACCESS_DENIED)
        ErrorString(Format("<I> Failed to get cursor position:\r\n%s", ErrorCodeToMessage(GetLastError()).c_str()));
}

LRESULT ProcessInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    InputManager* input = GetInputManagerPtr();
    switch (message)
    {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        if (s_RawInput != nullptr)
            s_RawInput->ProcessKeyboardMessage(window, message, wParam, lParam);
        break;
    case WM_INPUT:
        if (s_RawInput != nullptr)
            s_RawInput->ProcessRawInput(window, message, wParam, reinterpret_cast<HRAWINPUT>(lParam));
        break;
    case WM_DEVICECHANGE:
        if (s_RawInput != nullptr && (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE))
            if (const WCHAR* path = DeviceInterfacePath(lParam))
                s_RawInput->OnDeviceChange(path, wParam == DBT_DEVICEARRIVAL);
        break;
    case WM_CHAR:
    {
        const char16_t unit = char16_t(wParam & 0xFFFF);
        // Control characters are dropped except backspace (8), line feed (10) and carriage return
        // (13), which thus reach the input string as characters.
        if (unit < 32 && unit != 8 && unit != 10 && unit != 13)
            break;
        const EngineString text = ConvertWideToUTF8(WideString(1, unit));
        if (input != nullptr && !text.empty())
            input->AppendInputString(text);
        break;
    }
    case WM_MOUSEMOVE:
    {
        // The macros keep the sign: while the mouse is captured, a pointer left of or above the
        // client area has negative coordinates.
        POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        float position[2];
        // Goes to screen coordinates and back so that messages and UpdateCursorPosition share one
        // conversion, with its visibility test and y flip.
        if (ClientToScreen(window, &point) && ScreenToInputPosition(window, point, position) && input != nullptr)
            input->SetMousePosition(position[0], position[1]);
        break;
    }
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: case WM_XBUTTONDOWN: case WM_XBUTTONDBLCLK:
        // Capturing lets the release arrive here even if the pointer has left the window by then.
        // The count rises also for a button without a key code, and its release lowers it again.
        CaptureMouse(window);
        if (const int code = MouseButtonKey(message, wParam))
            SetMouseButton(code, true);
        break;
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP: case WM_XBUTTONUP:
        ReleaseMouse();
        if (const int code = MouseButtonKey(message, wParam))
            SetMouseButton(code, false);
        break;
    case WM_MOUSEWHEEL:
        // The wheel itself comes from the raw mouse.
        if (handled != nullptr)
            *handled = 1;
        break;
    case WM_CAPTURECHANGED:
        // lParam is the window that takes the capture: when that is the one just counted
        // in (another window lost it to ours), the count stands.
        if (reinterpret_cast<HWND>(lParam) == nullptr || reinterpret_cast<HWND>(lParam) != s_CapturedWindow)
        {
            // Releases that follow find the count at 0, so ReleaseMouse does not take the capture
            // from its new holder.
            s_CapturedWindow = nullptr;
            s_CaptureCount = 0;
        }
        break;
    default: break;
    }
    return 0;
}

namespace
{
int GUIModifiers()
{
    int modifiers = 0;
    // A negative state means the key is down. GetKeyState goes by the messages already taken from
    // the queue, so the modifiers match the message being handled.
    if (GetKeyState(int(VK_SHIFT)) < 0) modifiers |= GUIEventRecord::kShift;
    if (GetKeyState(int(VK_CONTROL)) < 0) modifiers |= GUIEventRecord::kControl;
    if (GetKeyState(int(VK_MENU)) < 0) modifiers |= GUIEventRecord::kAlt;
    if (GetKeyState(int(VK_LWIN)) < 0 || GetKeyState(int(VK_RWIN)) < 0) modifiers |= GUIEventRecord::kCommand;
    if (GetKeyState(int(VK_CAPITAL)) < 0) modifiers |= GUIEventRecord::kCapsLock;
    return modifiers;
}
}

void MakeGUIEventFromMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, GUIEventRecord& event)
{
    // The caller's record may hold an older event, so it is reset in full first.
    event = GUIEventRecord();
    bool mouse = false, keyboard = false, wheel = false;
    int type = GUIEventRecord::kIgnore;
    switch (message)
    {
    case WM_KEYDOWN: case WM_SYSKEYDOWN: type = GUIEventRecord::kKeyDown; keyboard = true; break;
    case WM_KEYUP: case WM_SYSKEYUP: type = GUIEventRecord::kKeyUp; keyboard = true; break;
    case WM_CHAR:
        // A character with the release bit set is no event.
        if ((lParam & kKeyTransitionBit) == 0)
        {
            type = GUIEventRecord::kKeyDown;
            keyboard = true;
        }
        break;
    case WM_MOUSEMOVE:
        mouse = true;
        type = (wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) ? GUIEventRecord::kMouseDrag : GUIEventRecord::kMouseMove;
        // Right gives 1, anything else 0, and middle adds 2: right and middle together give 3.
        event.button = (wParam & MK_RBUTTON) ? 1 : 0;
        if (wParam & MK_MBUTTON)
            event.button |= 2;
        break;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
    {
        mouse = true;
        const bool up = message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
        // Windows sends the double-click message in place of the second press, so that press is
        // still a kMouseDown, with a click count of 2.
        const bool twice = message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK;
        type = up ? GUIEventRecord::kMouseUp : GUIEventRecord::kMouseDown;
        event.button = (message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK || message == WM_RBUTTONUP) ? 1
                       : (message == WM_MBUTTONDOWN || message == WM_MBUTTONDBLCLK || message == WM_MBUTTONUP) ? 2
                                                                                                                : 0;
        event.clickCount = twice ? 2 : 1;
        break;
    }
    case WM_MOUSEWHEEL:
        mouse = wheel = true;
        type = GUIEventRecord::kScrollWheel;
        // A notch is 120. One notch up gives -3, as GUI y runs down; one notch to the right gives
        // +3 in the other axis.
        event.delta[1] = -float(GET_WHEEL_DELTA_WPARAM(wParam)) / 120.0f * 3.0f;
        break;
    case WM_MOUSEHWHEEL:
        mouse = wheel = true;
        type = GUIEventRecord::kScrollWheel;
        event.delta[0] = float(GET_WHEEL_DELTA_WPARAM(wParam)) / 120.0f * 3.0f;
        break;
    default: break;
    }
    if (type != GUIEventRecord::kIgnore)
        event.modifiers = GUIModifiers();

    const InputManager* input = GetInputManagerPtr();
    // The position is the one stored in the input manager, not the message's own. A move event
    // shows the new point only if it was stored there beforehand.
    const float x = input != nullptr ? input->GetMousePositionX() : 0.0f;
    const float y = float(ScreenHeight()) - (input != nullptr ? input->GetMousePositionY() : 0.0f);
    event.mousePosition[0] = x;
    event.mousePosition[1] = y;
    if (mouse)
    {
        event.pressure = 1.0f;
        // Wheel events use delta for the scroll amount, so they neither overwrite it nor move the
        // remembered position.
        if (!wheel)
        {
            event.delta[0] = x - s_LastGUIMousePosition[0];
            event.delta[1] = y - s_LastGUIMousePosition[1];
            s_LastGUIMousePosition[0] = x;
            s_LastGUIMousePosition[1] = y;
            // Windows also sends WM_MOUSEMOVE when the pointer has not moved. Presses and releases
            // pass with a zero delta.
            if ((type == GUIEventRecord::kMouseMove || type == GUIEventRecord::kMouseDrag) && event.delta[0] == 0.0f &&
                event.delta[1] == 0.0f)
                type = GUIEventRecord::kIgnore;
        }
    }
    else
        event.button = event.clickCount = 0;

    if (keyboard)
    {
        // Stays 0 for WM_CHAR: a character event carries a character and no key code, a key event
        // the reverse.
        int keyCode = 0;
        if (message == WM_CHAR)
        {
            event.character = uint16_t(wParam & 0xFFFF);
            // Tab, line feed and carriage return pass. Backspace is ignored as a character, since
            // its key message already reports it with code 8.
            if (event.character == 127 || (event.character < 32 && event.character != 9 && event.character != 10 &&
                                           event.character != 13))
                type = GUIEventRecord::kIgnore;
        }
        else if (wParam >= 256)
            type = GUIEventRecord::kIgnore; // no virtual key: nothing to look up
        else
        {
            int vk = int(wParam);
            // Both control keys arrive as VK_CONTROL and both alt keys as VK_MENU; the extended
            // bit marks the right one. Right control thus gives 305, left control 306.
            const bool extended = (lParam & kKeyExtendedBit) != 0;
            if (vk == int(VK_CONTROL))
                vk = extended ? int(VK_RCONTROL) : int(VK_LCONTROL);
            else if (vk == int(VK_MENU))
                vk = extended ? int(VK_RMENU) : int(VK_LMENU);
            keyCode = VirtualKeyToKeyCode(vk);
            if (keyCode == 0)
                type = GUIEventRecord::kIgnore;
            // Marks keys that type no text: 33 to 47 and from 112 up, less 186 to 223. VK_LEFT
            // (37) and VK_F1 (112) are marked, VK_OEM_1 (186) is not.
            if ((vk >= 112 || (vk >= 33 && vk <= 47)) && !(vk >= 186 && vk <= 223))
                event.modifiers |= GUIEventRecord::kFunctionKey;
        }
        // Backspace lies below both ranges and is marked by its code.
        if (keyCode == 8)
            event.modifiers |= GUIEventRecord::kFunctionKey;
        // Enter's carriage return reaches the GUI as a line feed.
        if (event.character == 13)
            event.character = 10;
        event.keyCode = uint16_t(keyCode);
    }
    // Written last, because the steps above can still turn the event into kIgnore. The other
    // fields stay filled in that case.
    event.type = type;
}

void SendGUIEventForMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    GUIEventRecord event;
    MakeGUIEventFromMessage(window, message, wParam, lParam, event);
    const InputServices& services = GetInputServices();
    // Events of type kIgnore are queued too, so the receiver has to skip them. Without a queue
    // function the event is dropped.
    if (services.queueGUIEvent != nullptr)
        services.queueGUIEvent(event);
}
