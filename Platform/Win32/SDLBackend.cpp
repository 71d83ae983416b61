// The SDL2 back end: one SDL window per visible-capable window; SDL's events become the
// window messages the engine's window procedure and input code handle.
#include <SDL.h>
#include <SDL_syswm.h>
#include <algorithm>
#include <map>
#include <mutex>
#include "Platform/Win32/Cursor.h"
#include "Platform/Win32/Imm.h"
#include "Platform/Win32/KeyboardState.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/MouseInput.h"
#include "Platform/Win32/RawInputDevices.h"
#include "Platform/Win32/SDLKeyMapping.h"
#include "Platform/Win32/Win32Backend.h"
#include "Platform/Win32/Window.h"
#include "PlatformDependent/Win/PathUnicodeConversion.h"

namespace
{
// Keeps a table from HWND to SDL window, which the window calls search by handle and the event
// code by SDL window ID. PumpEvents drains SDL's queue into Translate, which picks a handler by
// event type. Where key state, focus or composition text goes with a message, it is set before
// that message is posted, so its reader finds the state in place. m_Lock covers the table alone
// and is not recursive, so code that holds it must not call Native or WindowOf. SDL's video
// subsystem must be started before an object is made; the destructor stops it.
class SDLBackend : public Win32Backend
{
public:
    ~SDLBackend() override
    {
        // Windows and cursors belong to the video subsystem, so they are released before it is
        // shut down. The cursors may still be null here if they were never needed; SDL_FreeCursor
        // ignores null.
        for (auto& entry : m_Windows)
            SDL_DestroyWindow(entry.second);
        SDL_FreeCursor(m_Arrow);
        SDL_FreeCursor(m_Hidden);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool CreateNativeWindow(HWND window, const EngineString& title, DWORD style, const RECT& rect) override
    {
        // Created hidden, so nothing appears on screen until ShowNativeWindow asks for it.
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (style & (WS_THICKFRAME | WS_MAXIMIZEBOX))
            flags |= SDL_WINDOW_RESIZABLE;
        // WS_CAPTION is made of two bits, and the test is true when neither is set.
        // WS_OVERLAPPEDWINDOW therefore gives a resizable window with a frame, while WS_POPUP
        // gives a borderless one even if caption bits are present.
        if ((style & WS_POPUP) || !(style & WS_CAPTION))
            flags |= SDL_WINDOW_BORDERLESS;
        // Under X the window takes the visual of an EGL config, so EGL can draw into it.
        if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0)
            flags |= SDL_WINDOW_OPENGL;
        // An empty or inverted rectangle still yields a window of at least 1 by 1: left 100 and
        // right 100 give a width of 0, raised to 1.
        SDL_Window* native = SDL_CreateWindow(title.c_str(), rect.left, rect.top, std::max(1L, long(rect.right - rect.left)),
                                              std::max(1L, long(rect.bottom - rect.top)), flags);
        if (native == nullptr)
            return false;
        std::lock_guard<std::mutex> guard(m_Lock);
        // Recorded only once SDL has made the window, so a failed creation leaves no entry and
        // later calls for that handle do nothing.
        m_Windows[window] = native;
        return true;
    }

    void DestroyNativeWindow(HWND window) override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        auto it = m_Windows.find(window);
        // A handle without a native window is ignored, which also makes a second destroy harmless.
        if (it == m_Windows.end())
            return;
        SDL_DestroyWindow(it->second);
        // The entry goes under the same lock as the window, so a lookup cannot return a pointer
        // that has already been destroyed.
        m_Windows.erase(it);
    }

    void ShowNativeWindow(HWND window, bool visible) override
    {
        if (SDL_Window* native = Native(window))
            visible ? SDL_ShowWindow(native) : SDL_HideWindow(native);
    }

    void SetNativeWindowTitle(HWND window, const EngineString& title) override
    {
        if (SDL_Window* native = Native(window))
            SDL_SetWindowTitle(native, title.c_str());
    }

    void SetNativeWindowRect(HWND window, const RECT& rect) override
    {
        if (SDL_Window* native = Native(window))
        {
            SDL_SetWindowPosition(native, rect.left, rect.top);
            // Position and size are two separate SDL calls; the size is kept at 1 or more, as at
            // creation.
            SDL_SetWindowSize(native, std::max(1L, long(rect.right - rect.left)), std::max(1L, long(rect.bottom - rect.top)));
        }
    }

    void PresentNativeWindowPixels(HWND window, const uint32_t* pixels, int width, int height) override
    {
        SDL_Window* native = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            auto it = m_Windows.find(window);
            if (it == m_Windows.end())
                return;
            native = it->second;
        }
        // The window's surface belongs to SDL and must not be freed here. It is fetched again at
        // each present because a resize invalidates the earlier one.
        SDL_Surface* target = SDL_GetWindowSurface(native);
        // This surface wraps the caller's pixels without copying them, so they must stay valid
        // until it is freed below. Rows are taken as tightly packed: a width of 640 means 2560
        // bytes from one row to the next.
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32, width * 4,
                                                                 SDL_PIXELFORMAT_ARGB8888);
        if (target != nullptr && source != nullptr)
        {
            // The blit starts at the top left corner and does not scale; a picture larger than the
            // window is clipped. Nothing is seen until the surface is pushed to the window by the
            // next call.
            SDL_BlitSurface(source, nullptr, target, nullptr);
            SDL_UpdateWindowSurface(native);
        }
        if (source != nullptr)
            SDL_FreeSurface(source);
    }

    void PumpEvents() override
    {
        // SDL's own pump leaves joysticks alone unless its events were started with them.
        if (SDL_WasInit(SDL_INIT_JOYSTICK) != 0)
            SDL_JoystickUpdate();
        // One pump, then the queue drained without pumping again at every event.
        SDL_PumpEvents();
        SDL_Event events[32];
        int count;
        // Events are taken in batches of up to 32 until none is left or SDL reports an error with
        // a negative count. With 40 waiting, the calls return 32, 8 and then 0. Events queued
        // while a batch is being translated are picked up by a later round.
        while ((count = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0)
            for (int i = 0; i < count; ++i)
                Translate(events[i]);
    }

    bool HasNativeEvents() const override { return true; }

    int ShowMessageBox(const EngineString& text, const EngineString& caption, UINT flags) override
    {
        // The mask 0xF0 isolates the icon bits of the flags, so button bits do not disturb the
        // comparison. A question icon, or none at all, falls through to the information kind.
        const Uint32 kind = (flags & 0xF0) == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                            : (flags & 0xF0) == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                                               : SDL_MESSAGEBOX_INFORMATION;
        // The box has one button and no parent window, and the call returns when it is dismissed.
        // That is why the answer is IDOK whatever buttons the flags name.
        SDL_ShowSimpleMessageBox(kind, caption.c_str(), text.c_str(), nullptr);
        return IDOK;
    }

    bool HasDisplay() const override
    {
        // The offscreen and dummy drivers have nothing a user could see.
        const char* driver = SDL_GetCurrentVideoDriver();
        // The driver name is null while the video subsystem is not running, so that is tested
        // before the comparisons.
        return driver != nullptr && SDL_strcmp(driver, "offscreen") != 0 && SDL_strcmp(driver, "dummy") != 0 &&
               SDL_GetNumVideoDisplays() > 0;
    }

    void SetClipboardText(const EngineString& text) override { SDL_SetClipboardText(text.c_str()); }

    EngineString GetClipboardText() override
    {
        char* text = SDL_GetClipboardText();
        // The text is copied into the result before SDL's buffer is released; a null pointer
        // becomes an empty string.
        EngineString result = text != nullptr ? text : "";
        SDL_free(text);
        return result;
    }

    bool HasClipboardText() override { return SDL_HasClipboardText() == SDL_TRUE; }

    unsigned long GetNativeX11Window(HWND window) override
    {
        SDL_Window* native = Native(window);
        SDL_SysWMinfo info;
        // SDL_GetWindowWMInfo needs the version filled in beforehand, as it tells SDL which layout
        // of the structure the caller was built with.
        SDL_VERSION(&info.version);
        // Zero means there is no X11 window: the handle is unknown, SDL could not answer, or
        // another video driver such as Wayland is in use. The union member x11 may be read only
        // after the subsystem check.
        if (native == nullptr || !SDL_GetWindowWMInfo(native, &info) || info.subsystem != SDL_SYSWM_X11)
            return 0;
        return static_cast<unsigned long>(info.info.x11.window);
    }

    // SDL reports failure as a negative number, which becomes a count of 0 so that a loop over the
    // modes does not run. Modes are those of display 0, here and in the two methods below.
    int GetDisplayModeCount() override { return std::max(0, SDL_GetNumDisplayModes(0)); }

    bool GetDisplayMode(int index, Win32DisplayMode& mode) override
    {
        SDL_DisplayMode native;
        // An index out of range makes SDL fail; mode is then left untouched and false is returned.
        if (SDL_GetDisplayMode(0, index, &native) != 0)
            return false;
        mode = ToWin32Mode(native);
        return true;
    }

    bool GetDesktopDisplayMode(Win32DisplayMode& mode) override
    {
        SDL_DisplayMode native;
        if (SDL_GetDesktopDisplayMode(0, &native) != 0)
            return false;
        mode = ToWin32Mode(native);
        return true;
    }

    void ShowNativeCursor(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

    // A colour cursor from the record's picture (0xAARRGGBB words are SDL's ARGB8888), its
    // alpha as the shape.
    void CreateNativeCursor(Win32Cursor& cursor) override
    {
        // The surface refers to the pixels held by the cursor record, at four bytes each; SDL
        // builds its cursor from them, after which the surface can go. If no surface can be made,
        // cursor.native keeps the value it had.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(cursor.pixels.data(), cursor.width, cursor.height, 32,
                                                                  cursor.width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (surface == nullptr)
            return;
        cursor.native = SDL_CreateColorCursor(surface, cursor.hotspotX, cursor.hotspotY);
        SDL_FreeSurface(surface);
    }

    void DestroyNativeCursor(Win32Cursor& cursor) override
    {
        // A cursor still being shown is replaced by the arrow before it is freed. Clearing the
        // pointer afterwards means a second call frees nothing.
        if (cursor.native != nullptr && SDL_GetCursor() == cursor.native)
            SDL_SetCursor(SystemArrow());
        SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor.native));
        cursor.native = nullptr;
    }

    // SDL's text input is one switch for every window.
    void SetNativeTextInput(HWND, bool enabled) override
    {
        if (enabled)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }

    void SetNativeCursor(const Win32Cursor* cursor) override
    {
        // A null record asks for no visible cursor, a system arrow record uses the shared arrow,
        // and any other record uses its own SDL cursor. If that cursor could not be made, the
        // current one stays.
        SDL_Cursor* native = cursor == nullptr ? HiddenCursor()
                             : cursor->systemArrow ? SystemArrow()
                                                   : static_cast<SDL_Cursor*>(cursor->native);
        if (native != nullptr)
            SDL_SetCursor(native);
    }

private:
    SDL_Cursor* SystemArrow()
    {
        // Made once and kept until the destructor. A failed creation leaves the member null, so
        // the next request tries again.
        if (m_Arrow == nullptr)
            m_Arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        return m_Arrow;
    }

    // One transparent pixel: no cursor is seen, while the visibility set by ShowNativeCursor stays.
    SDL_Cursor* HiddenCursor()
    {
        if (m_Hidden == nullptr)
        {
            // Static because the surface points at this word instead of holding a copy; an alpha
            // of 0 makes the pixel transparent.
            static uint32_t transparent = 0;
            SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(&transparent, 1, 1, 32, 4, SDL_PIXELFORMAT_ARGB8888);
            if (surface == nullptr)
                return nullptr;
            m_Hidden = SDL_CreateColorCursor(surface, 0, 0);
            SDL_FreeSurface(surface);
        }
        return m_Hidden;
    }

    static Win32DisplayMode ToWin32Mode(const SDL_DisplayMode& native)
    {
        // Bits as the display stores a pixel: 32 for the 24-bit colour formats with a padding byte.
        return {native.w, native.h, int(SDL_BYTESPERPIXEL(native.format)) * 8, native.refresh_rate};
    }

    SDL_Window* Native(HWND window)
    {
        // The lock is held for the search alone, so callers use the returned pointer after it has
        // been released.
        std::lock_guard<std::mutex> guard(m_Lock);
        auto it = m_Windows.find(window);
        return it != m_Windows.end() ? it->second : nullptr;
    }

    HWND WindowOf(Uint32 windowID)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // The table is keyed by handle, so the ID is found by walking the entries. The result is
        // null for an ID that matches none, such as an event still queued for a destroyed window;
        // the lock is released on return, before callers post or send messages.
        for (auto& entry : m_Windows)
            if (SDL_GetWindowID(entry.second) == windowID)
                return entry.first;
        return nullptr;
    }

    static WPARAM MouseKeyState()
    {
        const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
        const SDL_Keymod mods = SDL_GetModState();
        // Builds the MK_ flags that mouse messages carry in the low word of wParam. Either Shift
        // or either Ctrl key sets its flag, since the KMOD masks cover both sides.
        WPARAM state = 0;
        if (buttons & SDL_BUTTON_LMASK) state |= MK_LBUTTON;
        if (buttons & SDL_BUTTON_RMASK) state |= MK_RBUTTON;
        if (buttons & SDL_BUTTON_MMASK) state |= MK_MBUTTON;
        if (buttons & SDL_BUTTON_X1MASK) state |= MK_XBUTTON1;
        if (buttons & SDL_BUTTON_X2MASK) state |= MK_XBUTTON2;
        if (mods & KMOD_SHIFT) state |= MK_SHIFT;
        if (mods & KMOD_CTRL) state |= MK_CONTROL;
        return state;
    }

    void Translate(const SDL_Event& event)
    {
        switch (event.type)
        {
        case SDL_WINDOWEVENT: TranslateWindowEvent(event.window); break;
        case SDL_MOUSEMOTION:
            if (HWND w = WindowOf(event.motion.windowID))
            {
                // SDL gives window coordinates. SetCursorPos needs screen coordinates and gets
                // them before the message is posted, while the message itself keeps the client
                // position.
                POINT screen = {event.motion.x, event.motion.y};
                if (ClientToScreen(w, &screen))
                    SetCursorPos(screen.x, screen.y);
                PostMessage(w, WM_MOUSEMOVE, MouseKeyState(), MAKELPARAM(event.motion.x, event.motion.y));
            }
            // Raw motion does not depend on the window lookup, so relative movement is reported
            // even if the event names no known window. An event without movement posts no raw
            // input.
            if (event.motion.xrel != 0 || event.motion.yrel != 0)
            {
                RAWMOUSE raw = {};
                raw.usFlags = MOUSE_MOVE_RELATIVE;
                raw.lLastX = event.motion.xrel;
                raw.lLastY = event.motion.yrel;
                PostRawInput(RIM_TYPEMOUSE, &raw, sizeof(raw));
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: TranslateButton(event.button); break;
        case SDL_MOUSEWHEEL:
            if (HWND w = WindowOf(event.wheel.windowID))
            {
                int x = 0, y = 0;
                // Wheel messages carry the screen position, unlike the move and button messages,
                // which carry client coordinates.
                SDL_GetGlobalMouseState(&x, &y);
                // The high word of wParam holds the signed distance, the low word the key flags.
                // One notch towards the user is -1, times 120 is -120, stored as 0xFF88.
                if (event.wheel.y != 0)
                    PostMessage(w, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeyState(), event.wheel.y * WHEEL_DELTA), MAKELPARAM(x, y));
                if (event.wheel.x != 0)
                    PostMessage(w, WM_MOUSEHWHEEL, MAKEWPARAM(MouseKeyState(), event.wheel.x * WHEEL_DELTA), MAKELPARAM(x, y));
            }
            if (event.wheel.y != 0)
            {
                RAWMOUSE raw = {};
                raw.usButtonFlags = RI_MOUSE_WHEEL;
                // The cast through int16_t keeps the sign bits in the unsigned field, so -120
                // becomes 0xFF88 and a reader can cast it back. Horizontal scrolling has no raw
                // record here.
                raw.usButtonData = USHORT(int16_t(event.wheel.y * WHEEL_DELTA));
                PostRawInput(RIM_TYPEMOUSE, &raw, sizeof(raw));
            }
            break;
        case SDL_JOYDEVICEADDED: HandleSDLJoystickDeviceEvent(true, event.jdevice.which); break;
        case SDL_JOYDEVICEREMOVED: HandleSDLJoystickDeviceEvent(false, event.jdevice.which); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: TranslateKey(event.key); break;
        case SDL_TEXTEDITING:
            if (HWND w = WindowOf(event.edit.windowID))
                TranslateTextEditing(w, event.edit.text);
            break;
        case SDL_TEXTINPUT:
            if (HWND w = WindowOf(event.text.windowID))
            {
                WideString units;
                ConvertUTF8ToWideString(event.text.text, int(SDL_strlen(event.text.text)), units);
                // Text that arrives during this window's composition is its result and goes
                // through the input context; other text is plain typing. That is posted one UTF-16
                // unit at a time, so a character beyond the basic plane arrives as two WM_CHAR
                // messages: U+1F600 as 0xD83D, then 0xDE00.
                if (m_Composing == w)
                {
                    // Text committed by the input method ends its composition.
                    SetInputContextComposition(w, WideString());
                    // Stored before the message that announces it, because the window fetches the
                    // result from the context when it handles GCS_RESULTSTR.
                    SetInputContextResult(w, units);
                    PostMessage(w, WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
                    PostMessage(w, WM_IME_ENDCOMPOSITION, 0, 0);
                    // Cleared so that an empty editing event after the commit does not end the
                    // composition a second time.
                    m_Composing = nullptr;
                }
                else
                    for (char16_t unit : units)
                        PostMessage(w, WM_CHAR, WPARAM(unit), 1);
            }
            break;
        default: break;
        }
    }

    // The composition in progress: a start message before its first text, then the text as the
    // window's composition string; an empty text ends it. The window is asked where the caret
    // is (screen coordinates), which becomes the input method's text rectangle.
    void TranslateTextEditing(HWND w, const char* utf8)
    {
        WideString units;
        ConvertUTF8ToWideString(utf8, int(SDL_strlen(utf8)), units);
        if (units.empty())
        {
            // An empty text without a composition in this window needs no message; this also
            // covers the one that can follow a commit.
            if (m_Composing == w)
            {
                SetInputContextComposition(w, WideString());
                PostMessage(w, WM_IME_ENDCOMPOSITION, 0, 0);
                m_Composing = nullptr;
            }
            return;
        }
        if (m_Composing != w)
        {
            PostMessage(w, WM_IME_STARTCOMPOSITION, 0, 0);
            m_Composing = w;
        }
        SetInputContextComposition(w, units);
        IMECHARPOSITION position = {};
        position.dwSize = sizeof(position);
        RECT windowRect;
        // Sent rather than posted, because the answer is needed now. A result of 0 means the
        // window gave no position, and the text rectangle stays as it was.
        if (SendMessage(w, WM_IME_REQUEST, IMR_QUERYCHARPOSITION, LPARAM(&position)) != 0 && GetWindowRect(w, &windowRect))
        {
            // The answer is made relative to the window's corner: a caret at (500, 400) with the
            // window at (300, 250) gives (200, 150).
            SDL_Rect caret = {int(position.pt.x - windowRect.left), int(position.pt.y - windowRect.top), 1, 1};
            SDL_SetTextInputRect(&caret);
        }
        PostMessage(w, WM_IME_COMPOSITION, 0, GCS_COMPSTR);
    }

    void TranslateWindowEvent(const SDL_WindowEvent& e)
    {
        HWND w = WindowOf(e.windowID);
        if (w == nullptr)
            return;
        switch (e.event)
        {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            SetActiveWindow(w);
            // Activation is sent, not posted: a thread waiting in GetMessage (a paused player)
            // would not wake for it. The input that activates a window wakes it on the platform;
            // here a posted WM_NULL does, so the thread sees that it is active again.
            PostMessage(w, WM_NULL, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // When focus moves between two windows of the program, the gain may be handled before
            // the loss. The check keeps the late loss from deactivating the window that has just
            // become active.
            if (GetActiveWindow() == w)
                SetActiveWindow(nullptr);
            break;
        // A request, not a destruction: the window procedure decides what closing does.
        case SDL_WINDOWEVENT_CLOSE: PostMessage(w, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        {
            RECT r;
            GetWindowRect(w, &r);
            // The new size comes from data1 and data2. SWP_NOMOVE makes the call ignore the
            // position, so r only fills the arguments.
            SetWindowPos(w, nullptr, r.left, r.top, e.data1, e.data2, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        }
        case SDL_WINDOWEVENT_MINIMIZED: PostMessage(w, WM_SIZE, SIZE_MINIMIZED, 0); break;
        case SDL_WINDOWEVENT_EXPOSED: PostMessage(w, WM_PAINT, 0, 0); break;
        default: break;
        }
    }

    void TranslateButton(const SDL_MouseButtonEvent& e)
    {
        HWND w = WindowOf(e.windowID);
        if (w == nullptr)
            return;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        // Only the press that SDL counts as the second is a double click. Its release is an
        // ordinary button-up, and a third press in the series is a plain button-down.
        const bool twice = down && e.clicks == 2;
        UINT message;
        WPARAM extra = 0;
        switch (e.button)
        {
        case SDL_BUTTON_LEFT: message = twice ? WM_LBUTTONDBLCLK : down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case SDL_BUTTON_RIGHT: message = twice ? WM_RBUTTONDBLCLK : down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: message = twice ? WM_MBUTTONDBLCLK : down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        case SDL_BUTTON_X1:
        case SDL_BUTTON_X2:
            message = twice ? WM_XBUTTONDBLCLK : down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
            // The extra button is named in the high word, so it can be combined with the key flags
            // in the low word. The second extra button pressed with the left one held gives
            // 0x00020041.
            extra = MAKEWPARAM(0, e.button == SDL_BUTTON_X1 ? XBUTTON1 : XBUTTON2);
            break;
        default: return;
        }
        PostMessage(w, message, MouseKeyState() | extra, MAKELPARAM(e.x, e.y));
    }

    // The key state the stand-in reads: the side-specific key for the modifiers.
    static int SidedVirtualKey(int scancode, int virtualKey)
    {
        switch (scancode)
        {
        case SDL_SCANCODE_LCTRL: return VK_LCONTROL;
        case SDL_SCANCODE_RCTRL: return VK_RCONTROL;
        case SDL_SCANCODE_LSHIFT: return VK_LSHIFT;
        case SDL_SCANCODE_RSHIFT: return VK_RSHIFT;
        case SDL_SCANCODE_LALT: return VK_LMENU;
        case SDL_SCANCODE_RALT:
        case SDL_SCANCODE_MODE: return VK_RMENU;
        default: return virtualKey;
        }
    }

    void TranslateKey(const SDL_KeyboardEvent& e)
    {
        HWND w = WindowOf(e.windowID);
        // Alt gr arrives as the platform delivers it: a left control carrying the alt bit,
        // then the extended (right) alt.
        // The release of alt gr comes without the mode bit: it releases what the press made.
        const bool rightAlt = e.keysym.scancode == SDL_SCANCODE_RALT;
        // Right alt counts as alt gr when the mode bit is set, or on a release while m_AltGrHeld
        // remembers such a press. A press with the bit sets the flag; the release without it still
        // takes this path and then clears the flag, so the left control set by the press is
        // released too.
        const bool altGr = e.keysym.scancode == SDL_SCANCODE_MODE ||
                           (rightAlt && ((e.keysym.mod & KMOD_MODE) != 0 || (e.type == SDL_KEYUP && m_AltGrHeld)));
        if (altGr || rightAlt)
            m_AltGrHeld = altGr && e.type == SDL_KEYDOWN;
        // SDL_SCANCODE_MODE has no entry in the scancode table and would be dropped as code 0, so
        // alt gr gets its key directly.
        const VirtualKey virtualKey = altGr ? VirtualKey{VK_MENU, true} : VirtualKeyForScancode(e.keysym.scancode);
        const WPARAM key = virtualKey.code;
        if (key == 0)
            return;
        const bool down = e.type == SDL_KEYDOWN;
        // The state is updated before the window check, so a key released when no known window has
        // the event does not stay marked as held. The state uses sided keys, while the messages
        // below carry the general ones.
        SetWin32KeyState(SidedVirtualKey(e.keysym.scancode, int(key)), down);
        if (w == nullptr)
            return;
        const bool altHeld = (e.keysym.mod & KMOD_ALT) != 0 || altGr;
        if (altGr)
        {
            // Control goes first on both press and release, and is posted with the alt bit; the
            // alt key itself follows.
            SetWin32KeyState(VK_LCONTROL, down);
            PostKey(w, VirtualKey{VK_CONTROL, false}, e, down, true);
        }
        PostKey(w, virtualKey, e, down, altHeld);
    }

    static void PostKey(HWND w, VirtualKey virtualKey, const SDL_KeyboardEvent& e, bool down, bool altHeld)
    {
        const WPARAM key = virtualKey.code;
        // Alt held (or F10) makes the system-key messages, as the platform reports them.
        const bool system = altHeld || key == VK_MENU;
        const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
        // The low word is a repeat count of 1, bits 16 to 23 hold SDL's scancode and bit 24 marks
        // an extended key. Pressing A, scancode 4, gives 0x00040001; right control, scancode 228,
        // gives 0x01E40001.
        LPARAM lParam = 1 | (LPARAM(e.keysym.scancode & 0xFF) << 16) | (virtualKey.extended ? LPARAM(1) << 24 : 0);
        if (altHeld)
            lParam |= kKeyAltHeldBit;
        // A repeat and a release have in common that the key was already down before the event.
        if (e.repeat || !down)
            lParam |= kKeyPreviousStateBit;
        if (!down)
            lParam |= kKeyTransitionBit;
        PostMessage(w, message, key, lParam);
    }

    // Guards m_Windows and no other member.
    std::mutex m_Lock;
    std::map<HWND, SDL_Window*> m_Windows;
    bool m_AltGrHeld = false; // events are translated on the pumping thread only
    HWND m_Composing = nullptr;     // the window whose composition is in progress
    SDL_Cursor* m_Arrow = nullptr;  // made on first use, on the thread that owns the windows
    SDL_Cursor* m_Hidden = nullptr;
};
}

Win32Backend* CreateSDLBackend()
{
    // X windows get their visual from EGL's configs (the OpenGL contexts are EGL's), one with
    // 8-bit RGBA, 24-bit depth and 8-bit stencil.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    // SIGINT and SIGTERM keep their default action: no quit event stands in for them here.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The hints above are set first because SDL reads them while the video subsystem starts. On
    // failure no object exists, and SDLBackendStartError gives the reason as long as no later SDL
    // call has replaced it.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    // These attributes must be in place before the first window is created, since SDL consults
    // them when it picks the configuration of an OpenGL window.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // The caller owns the object and ends it with DestroySDLBackend, which also stops the video
    // subsystem.
    return new SDLBackend();
}

const char* SDLBackendStartError() { return SDL_GetError(); }

void DestroySDLBackend(Win32Backend* backend) { delete backend; }
