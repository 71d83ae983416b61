/*
 * Keeps the window classes and windows in tables and carries out the window calls on them, passing
 * top-level windows on to the back end. A handle is a pointer to the window's record, checked
 * against the table of living windows before it is used. State changes happen under the recursive
 * table lock, while messages are sent after it is released, because a window procedure may call
 * back into these functions. Active window and focus belong to the calling thread's queue. A class
 * must be registered before its windows are created and can go only after they are destroyed.
 */
#include "Platform/Win32/Window.h"
#include "Platform/Win32/Imm.h"
#include <algorithm>
#include <cstring>
#include <set>
#include "Platform/Win32/GDI.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Win32Backend.h"
#include "Platform/Win32/Win32State.h"

namespace
{
// A window is alive exactly while it is in the set, so both window containers must change together
// under the table lock.
struct Tables
{
    std::vector<std::shared_ptr<Win32Class> > classes;
    std::set<HWND> windows;
    WindowList creationOrder; // the same windows, oldest first (child order, z-order)
};

Tables& GetTables()
{
    // Never destroyed: windows may be torn down from exit handlers.
    static Tables* tables = new Tables();
    return *tables;
}

// Folds ASCII letters only, so "MyWnd" and "MYWND" name the same class while other letters must
// match exactly.
WideString Lowered(const WideString& text)
{
    WideString lowered = text;
    for (char16_t& c : lowered)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return lowered;
}

// Call it with the table lock held: it walks the class list, which registration can reallocate.
std::shared_ptr<Win32Class> FindClass(const WideString& name)
{
    const WideString key = Lowered(name);
    for (const std::shared_ptr<Win32Class>& c : GetTables().classes)
        if (Lowered(c->name) == key)
            return c;
    return nullptr;
}

// Runs f on the living window under the table lock; false (with the error set) otherwise.
template<class F> bool WithWindow(HWND window, F f)
{
    // The lookup compares pointer values and does not read through the handle, so a destroyed
    // window's handle is rejected. The lock is held while f runs, so f must not send messages.
    std::lock_guard<std::recursive_mutex> guard(Win32TableLock());
    if (window == nullptr || GetTables().windows.count(window) == 0)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    f(*window);
    return true;
}

// A dead or null window has a null queue, which never equals the current thread's, so the answer
// is false.
bool OwnedByThisThread(HWND window) { return QueueOfWindow(window) == CurrentThreadQueue(); }

// Child windows have no native window: they live inside their top-level window's surface.
bool HasNativeWindow(const Win32Window& w) { return (w.style & WS_CHILD) == 0; }

// The desktop of the stand-in: the back end's desktop mode (1024 x 768 when unknown) at 0,0.
RECT DesktopRect()
{
    Win32DisplayMode mode = {};
    if (!GetWin32Backend().GetDesktopDisplayMode(mode) || mode.width <= 0 || mode.height <= 0)
    {
        mode.width = 1024;
        mode.height = 768;
    }
    return RECT{0, 0, LONG(mode.width), LONG(mode.height)};
}

// Screen position of the window's top-left corner (children are placed in their parent's client area).
POINT ScreenOrigin(const Win32Window& w)
{
    // Call it with the table lock held. The walk ends at the first window that is not a child, as
    // its rect is already in screen coordinates; an owner's position is not added. A child at
    // 10,20 in a child at 5,5 in a top-level window at 100,100 gives 115,125.
    POINT origin = {w.rect.left, w.rect.top};
    const Win32Window* at = &w;
    while ((at->style & WS_CHILD) && at->parent != nullptr && GetTables().windows.count(at->parent) != 0)
    {
        at = at->parent;
        origin.x += at->rect.left;
        origin.y += at->rect.top;
    }
    return origin;
}
}

WindowList GetRelatedWindows(HWND window, bool children)
{
    // The result is a copy, so DestroyWindow can loop over it while the tables shrink.
    std::lock_guard<std::recursive_mutex> guard(Win32TableLock());
    WindowList related;
    for (HWND w : GetTables().creationOrder)
        if (w->parent == window && ((w->style & WS_CHILD) != 0) == children)
            related.push_back(w);
    return related;
}

std::recursive_mutex& Win32TableLock()
{
    // Recursive because functions holding it call others that take it again, such as
    // ScreenOrigin's callers and WithWindow inside CreateWindowExW's helpers. Like the tables, it
    // is never destroyed.
    static std::recursive_mutex* lock = new std::recursive_mutex();
    return *lock;
}

std::shared_ptr<ThreadQueue> QueueOfWindow(HWND window)
{
    // The shared pointer keeps the queue alive for the caller even if the window is destroyed
    // right after the lock is released.
    std::shared_ptr<ThreadQueue> queue;
    WithWindow(window, [&](Win32Window& w) { queue = w.queue; });
    return queue;
}

WNDPROC ProcOfWindow(HWND window)
{
    WNDPROC proc = nullptr;
    WithWindow(window, [&](Win32Window& w) { proc = w.proc; });
    return proc;
}

EngineString WideToUTF8(const WCHAR* text)
{
    return text != nullptr ? ConvertWideToUTF8(WideString(text)) : EngineString();
}

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass)
{
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr || windowClass->lpfnWndProc == nullptr ||
        windowClass->cbWndExtra < 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> guard(Win32TableLock());
    const WideString name(windowClass->lpszClassName);
    if (FindClass(name) != nullptr)
    {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // Windows share this record, and its windows count is what keeps UnregisterClassW from
    // removing a class in use.
    auto entry = std::make_shared<Win32Class>();
    entry->name = name;
    entry->style = windowClass->style;
    entry->proc = windowClass->lpfnWndProc;
    entry->extraBytes = windowClass->cbWndExtra;
    entry->windows = 0;
    GetTables().classes.push_back(entry);
    // Atoms count from 0xC000 as the platform's do; they are only compared with 0.
    static ATOM next = 0xC000;
    // The counter stops at 0xFFFF, since one more step would wrap the 16-bit value to 0, which
    // means failure. Later classes then share that atom.
    return next == 0xFFFF ? next : next++;
}

BOOL UnregisterClassW(const WCHAR* className, HINSTANCE)
{
    if (className == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> guard(Win32TableLock());
    std::shared_ptr<Win32Class> entry = FindClass(className);
    if (entry == nullptr)
    {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (entry->windows > 0)
    {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    auto& classes = GetTables().classes;
    // The entry was found in this same list under this same lock, so the search cannot miss.
    classes.erase(std::find(classes.begin(), classes.end(), entry));
    return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, const WCHAR* className, const WCHAR* title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param)
{
    HWND window;
    {
        // This block ends before WM_CREATE is sent, because the lock must not be held while a
        // window procedure runs.
        std::lock_guard<std::recursive_mutex> guard(Win32TableLock());
        std::shared_ptr<Win32Class> entry = className != nullptr ? FindClass(className) : nullptr;
        if (entry == nullptr)
        {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        // A default x also replaces y, and a default width also replaces height, whatever the
        // caller passed for them.
        if (x == CW_USEDEFAULT)
            x = y = 0;
        if (width == CW_USEDEFAULT)
        {
            width = 640;
            height = 480;
        }
        window = new Win32Window();
        window->windowClass = entry;
        window->queue = CurrentThreadQueue();
        window->proc = entry->proc;
        // Visibility lives in its own field and the style never holds WS_VISIBLE. The window
        // starts hidden, so the ShowWindow call at the end sees a real change and shows the native
        // window.
        window->style = style & ~DWORD(WS_VISIBLE);
        window->visible = false;
        // Negative sizes become 0: x 10 with width -5 gives left and right both 10.
        window->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        window->title = title != nullptr ? WideString(title) : WideString();
        window->extra.assign(size_t(entry->extraBytes), 0);
        window->userData = 0;
        window->parent = parent;
        window->enabled = (style & WS_DISABLED) == 0;
        window->controlId = (style & WS_CHILD) ? int(intptr_t(menu)) : 0;
        // If the back end refuses, the window is not yet in a table or counted in its class, so
        // deleting the record undoes everything done here.
        if (HasNativeWindow(*window) &&
            !GetWin32Backend().CreateNativeWindow(window, WideToUTF8(title), style, window->rect))
        {
            delete window;
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        // From here the handle counts as living, which it must before WM_CREATE: the procedure and
        // queue lookups find registered windows only.
        ++entry->windows;
        GetTables().windows.insert(window);
        GetTables().creationOrder.push_back(window);
    }
    CREATESTRUCTW create = {param, instance, menu, parent, height, width, y, x, LONG(style), title, className, exStyle};
    // A procedure refuses the window by answering -1. It is registered by now, so it needs the
    // full DestroyWindow; the error is set afterwards because that teardown may set its own.
    if (SendMessage(window, WM_CREATE, 0, LPARAM(&create)) == -1)
    {
        DestroyWindow(window);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (style & WS_VISIBLE)
        ShowWindow(window, SW_SHOW);
    return window;
}

// Tears a window down from the outside in: owned windows and children, then activation and focus,
// WM_DESTROY, the drawing and input contexts, and last the table entry, native window and record.
// Messages go out while the window is still registered, so its procedure can use the handle. A
// window already destroyed by an earlier step fails the IsWindow test and is skipped.
BOOL DestroyWindow(HWND window)
{
    if (!IsWindow(window))
        return FALSE;
    // Owned windows and children go first, as the platform does it.
    for (HWND owned : GetRelatedWindows(window, false))
        DestroyWindow(owned);
    for (HWND child : GetRelatedWindows(window, true))
        DestroyWindow(child);
    const std::shared_ptr<ThreadQueue>& queue = CurrentThreadQueue();
    // Done before WM_DESTROY, so that the window still gets its deactivation and focus messages
    // and the queue keeps no pointer to a freed record.
    if (queue->active == window)
        SetActiveWindow(nullptr);
    if (queue->focus == window)
        SetFocus(nullptr);
    SendMessage(window, WM_DESTROY, 0, 0);
    ReleaseWindowDeviceContext(window); // its surface goes before the native window
    ReleaseWindowInputContext(window);
    std::lock_guard<std::recursive_mutex> guard(Win32TableLock());
    // Removing the handle from the set decides who frees the record. A nested call that got here
    // first leaves nothing to erase, and the record must not be read any more.
    if (GetTables().windows.erase(window) == 0)
        return TRUE; // destroyed by its own WM_DESTROY handling
    auto& order = GetTables().creationOrder;
    order.erase(std::find(order.begin(), order.end(), window));
    if (HasNativeWindow(*window))
        GetWin32Backend().DestroyNativeWindow(window);
    // The class count and the queued messages are settled while the record still exists; the
    // delete comes last.
    --window->windowClass->windows;
    DropMessagesFor(window);
    delete window;
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    std::lock_guard<std::recursive_mutex> guard(Win32TableLock());
    return window != nullptr && GetTables().windows.count(window) != 0;
}

// The result tells whether the window was visible before, not whether the call worked: showing a
// hidden window gives FALSE.
BOOL ShowWindow(HWND window, int command)
{
    bool wasVisible = false, child = false;
    const bool show = command != SW_HIDE;
    if (!WithWindow(window, [&](Win32Window& w) {
            wasVisible = w.visible;
            child = (w.style & WS_CHILD) != 0;
            w.visible = show;
            // The back end hears only of real changes, so showing a visible window again is no
            // native call.
            if (wasVisible != show && HasNativeWindow(w))
                GetWin32Backend().ShowNativeWindow(window, show);
        }))
        return FALSE;
    const bool activates = command == SW_SHOW || command == SW_SHOWNORMAL || command == SW_RESTORE ||
                           command == SW_SHOWDEFAULT || command == SW_SHOWMAXIMIZED;
    if (child) // children are never the active window
        return wasVisible ? TRUE : FALSE;
    // Activation sends messages, so it happens after WithWindow has released the lock, and only
    // for a window of this thread. Hiding the active window leaves the thread with none.
    if (activates && OwnedByThisThread(window))
        SetActiveWindow(window);
    else if (!show && GetActiveWindow() == window)
        SetActiveWindow(nullptr);
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window)
{
    bool visible = false;
    WithWindow(window, [&](Win32Window& w) { visible = w.visible; });
    return visible ? TRUE : FALSE;
}

// Moves the thread's focus, activating the target first if needed. Null takes the focus away
// without changing the active window. A null result can mean either a refusal or that nothing had
// the focus.
HWND SetFocus(HWND window)
{
    if (window != nullptr && !IsWindow(window))
        return nullptr;
    const std::shared_ptr<ThreadQueue>& queue = CurrentThreadQueue();
    if (window != nullptr && !OwnedByThisThread(window))
        return nullptr;
    const HWND previous = queue->focus;
    if (window != nullptr && queue->active != window)
    {
        SetActiveWindow(window);
        if (queue->focus == window) // its default WM_ACTIVATE handling gave it the focus
            return previous;
    }
    if (queue->focus == window)
        return previous;
    // Read again, because the activation above may already have taken the focus from the old
    // window and sent its WM_KILLFOCUS; this keeps it from getting a second one.
    const HWND losing = queue->focus;
    // Stored before the messages go out, so a handler that calls GetFocus sees the new owner.
    queue->focus = window;
    if (losing != nullptr && IsWindow(losing))
        SendMessage(losing, WM_KILLFOCUS, WPARAM(window), 0);
    // The WM_KILLFOCUS handler may have moved the focus elsewhere; then this window must not be
    // told that it has it.
    if (window != nullptr && queue->focus == window)
        SendMessage(window, WM_SETFOCUS, WPARAM(losing), 0);
    return previous;
}

HWND GetFocus() { return CurrentThreadQueue()->focus; }

// Switches the thread's active window: the old one is told first and loses the focus if it holds
// it, then the new one is told. Windows of other threads are refused with null.
HWND SetActiveWindow(HWND window)
{
    if (window != nullptr && (!IsWindow(window) || !OwnedByThisThread(window)))
        return nullptr;
    const std::shared_ptr<ThreadQueue>& queue = CurrentThreadQueue();
    const HWND previous = queue->active;
    // This also ends the mutual calls: the default WM_ACTIVATE handling calls SetFocus, which
    // finds the window active and does not come back here.
    if (previous == window)
        return previous;
    queue->active = window;
    if (previous != nullptr && IsWindow(previous))
    {
        SendMessage(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), LPARAM(window));
        if (queue->focus == previous)
        {
            queue->focus = nullptr;
            SendMessage(previous, WM_KILLFOCUS, WPARAM(window), 0);
        }
    }
    if (window != nullptr)
        SendMessage(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), LPARAM(previous));
    return previous;
}

HWND GetActiveWindow() { return CurrentThreadQueue()->active; }

BOOL SetForegroundWindow(HWND window)
{
    if (!IsWindow(window) || !OwnedByThisThread(window))
        return FALSE;
    // Foreground and active are the same thing here, kept per thread.
    SetActiveWindow(window);
    return TRUE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

namespace
{
// Window memory as pointer-sized words at byte offsets; null when the index does not fit.
unsigned char* WindowWord(Win32Window& w, int index)
{
    // The whole word must fit. With 16 extra bytes and 8-byte words, index 8 is the last that does
    // (8 + 8 = 16); 9 is refused.
    if (index < 0 || size_t(index) + sizeof(LONG_PTR) > w.extra.size())
        return nullptr;
    return w.extra.data() + index;
}
}

// Reads a named field or a word of the extra bytes. A result of 0 may be a stored value as well as
// a failure.
LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
    LONG_PTR value = 0;
    bool ok = true;
    WithWindow(window, [&](Win32Window& w) {
        if (index == GWLP_USERDATA)
            value = w.userData;
        else if (index == GWLP_WNDPROC)
            value = LONG_PTR(w.proc);
        else if (index == GWL_STYLE)
            value = LONG_PTR(w.style | (w.visible ? DWORD(WS_VISIBLE) : DWORD(0)));
        else if (unsigned char* word = WindowWord(w, index))
            std::memcpy(&value, word, sizeof(value));
        else
            ok = false;
    });
    if (!ok)
        SetLastError(ERROR_INVALID_INDEX);
    return value;
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    LONG_PTR previous = 0;
    bool ok = true;
    WithWindow(window, [&](Win32Window& w) {
        if (index == GWLP_USERDATA)
        {
            previous = w.userData;
            w.userData = value;
        }
        else if (index == GWLP_WNDPROC && value != 0)
        {
            // A null procedure never reaches this branch, so the window keeps one that can be
            // called.
            previous = LONG_PTR(w.proc);
            w.proc = WNDPROC(value);
        }
        else if (index == GWL_STYLE)
        {
            previous = LONG_PTR(w.style);
            // The visible bit is dropped because visibility changes through ShowWindow, which also
            // tells the back end.
            w.style = DWORD(value) & ~DWORD(WS_VISIBLE);
        }
        else if (unsigned char* word = WindowWord(w, index))
        {
            // Copied bytewise, since the byte offset need not be aligned for a pointer-sized word.
            std::memcpy(&previous, word, sizeof(previous));
            std::memcpy(word, &value, sizeof(value));
        }
        else
            ok = false;
    });
    if (!ok)
        SetLastError(ERROR_INVALID_INDEX);
    else
        SetLastError(ERROR_SUCCESS); // so that a previous value of 0 is told apart from a failure
    return previous;
}

BOOL SetWindowTextW(HWND window, const WCHAR* title)
{
    return WithWindow(window, [&](Win32Window& w) {
        w.title = title != nullptr ? WideString(title) : WideString();
        if (HasNativeWindow(w))
            GetWin32Backend().SetNativeWindowTitle(window, WideToUTF8(title));
    }) ? TRUE : FALSE;
}

int GetWindowTextW(HWND window, WCHAR* buffer, int capacity)
{
    int copied = 0;
    WithWindow(window, [&](Win32Window& w) {
        if (capacity <= 0)
            return;
        // One place is kept for the terminator: "Hello" with capacity 4 gives "Hel" and returns 3.
        // A capacity of 0 or less leaves the buffer untouched.
        copied = std::min(int(w.title.size()), capacity - 1);
        std::copy(w.title.begin(), w.title.begin() + copied, buffer);
        buffer[copied] = 0;
    });
    return copied;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
    if (window == GetDesktopWindow())
    {
        *rect = DesktopRect();
        return TRUE;
    }
    // The stored rect has no frame around it, so the client area is the window's full size, moved
    // to 0,0.
    return WithWindow(window, [&](Win32Window& w) {
        *rect = RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
    }) ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND window, RECT* rect)
{
    if (window == GetDesktopWindow())
    {
        *rect = DesktopRect();
        return TRUE;
    }
    return WithWindow(window, [&](Win32Window& w) {
        // A child's rect is relative to its parent, so only the origin is converted; the size is
        // taken from the rect as it is.
        const POINT origin = ScreenOrigin(w);
        *rect = RECT{origin.x, origin.y, origin.x + (w.rect.right - w.rect.left), origin.y + (w.rect.bottom - w.rect.top)};
    }) ? TRUE : FALSE;
}

HWND GetParent(HWND window)
{
    HWND parent = nullptr;
    // For a top-level window this is its owner, which may be null.
    WithWindow(window, [&](Win32Window& w) { parent = w.parent; });
    return parent;
}

HWND GetAncestor(HWND window, UINT flags)
{
    if (!IsWindow(window))
        return nullptr;
    HWND at = window;
    for (;;)
    {
        HWND up = nullptr;
        bool child = false;
        WithWindow(at, [&](Win32Window& w) {
            up = w.parent;
            child = (w.style & WS_CHILD) != 0;
        });
        // Answered in the first round: a child's parent, or the desktop for a top-level window.
        if (flags == GA_PARENT)
            return child ? up : GetDesktopWindow();
        // GA_ROOT stops at the first window that is not a child, while other flags go on through
        // owners. For a button in a dialog owned by a main window, GA_ROOT gives the dialog and
        // the others the main window.
        if (up == nullptr || !IsWindow(up) || (flags == GA_ROOT && !child))
            return at;
        at = up;
    }
}

// Returns whether the window was disabled before, so enabling an enabled window gives FALSE. No
// message is sent.
BOOL EnableWindow(HWND window, BOOL enable)
{
    bool wasDisabled = false;
    WithWindow(window, [&](Win32Window& w) {
        wasDisabled = !w.enabled;
        w.enabled = enable != FALSE;
    });
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window)
{
    bool enabled = false;
    WithWindow(window, [&](Win32Window& w) { enabled = w.enabled; });
    return enabled ? TRUE : FALSE;
}

int GetDlgCtrlID(HWND window)
{
    int id = 0;
    WithWindow(window, [&](Win32Window& w) { id = w.controlId; });
    return id;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    // A null window keeps the zero rect and so stands for screen coordinates.
    RECT fromRect = {}, toRect = {};
    if (from != nullptr && !GetWindowRect(from, &fromRect))
        return 0;
    if (to != nullptr && !GetWindowRect(to, &toRect))
        return 0;
    // From a window at 100,50 to one at 30,20 the shift is 70,30, so the point 5,5 becomes 75,35.
    // The result packs both, dx in the low half: 30 * 65536 + 70 = 1966150.
    const LONG dx = fromRect.left - toRect.left, dy = fromRect.top - toRect.top;
    for (UINT i = 0; i < count; ++i)
    {
        points[i].x += dx;
        points[i].y += dy;
    }
    return int(MAKELONG(dx, dy));
}

// Moves, resizes and shows in one call, as the flags allow. The place in the window order is
// ignored.
BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags)
{
    bool resized = false;
    RECT rect = {};
    if (!WithWindow(window, [&](Win32Window& w) {
            rect = w.rect;
            if (!(flags & SWP_NOMOVE))
            {
                // Both edges shift by the same distance, which keeps the size: left 10, right 110
                // moved to x 30 gives right 130. It needs the old left, so left is set afterwards.
                rect.right += x - rect.left;
                rect.bottom += y - rect.top;
                rect.left = x;
                rect.top = y;
            }
            if (!(flags & SWP_NOSIZE))
            {
                // Compared before the edges change, so that WM_SIZE goes out only for a new size
                // and not for a mere move.
                resized = width != rect.right - rect.left || height != rect.bottom - rect.top;
                rect.right = rect.left + std::max(width, 0);
                rect.bottom = rect.top + std::max(height, 0);
            }
            w.rect = rect;
            if (HasNativeWindow(w))
                GetWin32Backend().SetNativeWindowRect(window, rect);
        }))
        return FALSE;
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    // Sent outside the lock, when the new rect is stored and the window shown, so the handler
    // reads the final state.
    if (resized)
        SendMessage(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rect.right - rect.left, rect.bottom - rect.top));
    return TRUE;
}

// No update region is kept here; the call only checks the handle, and null is accepted.
BOOL ValidateRect(HWND window, const RECT*) { return IsWindow(window) || window == nullptr ? TRUE : FALSE; }

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    switch (message)
    {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_ACTIVATE:
        // The focus follows activation only if the window is still the active one; an earlier
        // handler may have activated another.
        if (LOWORD(wParam) != WA_INACTIVE && GetActiveWindow() == window)
            SetFocus(window);
        return 0;
    case WM_ERASEBKGND:
        // Nonzero tells the sender that the background counts as erased.
        return 1;
    default:
        return 0;
    }
}
