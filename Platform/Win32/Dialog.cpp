// Contents: template table; unit conversion; the dialog window class; creation; the modal
// loop; the dialog manager's key and mouse handling.
#include "Platform/Win32/Dialog.h"
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include "Platform/Win32/DialogRenderer.h"
#include "Platform/Win32/Win32Backend.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/WaitableObjects.h"
#include "Platform/Win32/Win32State.h"
#include "Runtime/Allocator/MemoryMacros.h"

// The window procedure of the dialog class "#32770" (registered with the controls).
LRESULT DialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

namespace
{
// The record behind one dialog window, reached through the first extra word of the window. The
// creator passes its address as the creation parameter and DialogWindowProc stores it on
// WM_CREATE, so it must stay at that address until WM_DESTROY has been handled.
struct DialogState
{
    DLGPROC proc = nullptr;
    bool ownedByWindow = false; // modeless: freed with the window; modal: the loop's own
    // Set by EndDialog and polled by the loop in DialogBoxParamW; a modeless dialog has no loop
    // that reads it.
    bool ended = false;
    INT_PTR result = 0;
    HWND lastClicked = nullptr; // receives the arrow keys
};

// Top-level dialogs to draw again before the thread next waits.
typedef std::set<HWND, std::less<HWND>, stl_allocator<HWND, kMemDefaultId> > DialogSet;
DialogSet& DirtyDialogs()
{
    static DialogSet* dirty = VORNA_NEW(DialogSet, kMemDefault)(); // never destroyed: dialogs may outlive statics
    return *dirty;
}

void PaintPendingDialogs()
{
    if (DirtyDialogs().empty())
        return;
    // Takes the whole set before drawing, so a dialog marked again meanwhile lands in the next
    // pass and does not alter the set being walked. The clear that follows is needed because a
    // moved-from set has no guaranteed content.
    const DialogSet dirty = std::move(DirtyDialogs());
    DirtyDialogs().clear();
    Win32Backend& backend = GetWin32Backend();
    // Without a display the marks are dropped, not kept, so the set cannot grow unseen.
    if (!backend.HasDisplay())
        return;
    static DialogCanvas* canvas = VORNA_NEW(DialogCanvas, kMemDefault)(); // reused: a repaint allocates nothing once sized
    // WM_DESTROY erases a handle from the live set but not from this local copy, so each handle is
    // checked again before it is drawn.
    for (HWND dialog : dirty)
        if (IsWindow(dialog) && IsWindowVisible(dialog) && RenderDialog(dialog, *canvas))
            backend.PresentNativeWindowPixels(dialog, canvas->pixels.data(), canvas->width, canvas->height);
}

struct TemplateTable
{
    std::mutex lock;
    std::map<int, const DialogTemplate*, std::less<int>, stl_allocator<std::pair<const int, const DialogTemplate*>, kMemDefaultId> > templates;
};

TemplateTable& Templates()
{
    static TemplateTable* table = VORNA_NEW(TemplateTable, kMemDefault)(); // never destroyed: dialogs may outlive statics
    return *table;
}

// Compares the window procedure before reading the extra word, because control windows keep a
// different type of state in the same place. The result is also null for a dialog whose WM_DESTROY
// has already cleared the word.
DialogState* DialogStateOf(HWND dialog)
{
    if (!IsWindow(dialog) || reinterpret_cast<WNDPROC>(GetWindowLongPtrW(dialog, GWLP_WNDPROC)) != &DialogWindowProc)
        return nullptr;
    return reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, 0));
}

WideString ToWide(const char* text)
{
    WideString wide;
    if (text != nullptr)
        ConvertUTF8ToWideString(text, int(std::strlen(text)), wide);
    return wide;
}

// Converts the corners, not the size, so items that share an edge in dialog units still share it
// in pixels. A width can therefore differ by a pixel from its own conversion: x 1 and cx 1 give
// left 2 (1.5 rounded) and right 3, a width of 1, although 1 unit alone rounds to 2.
RECT DialogUnitsToPixels(short x, short y, short cx, short cy)
{
    RECT r = {x, y, x + cx, y + cy};
    MapDialogRect(nullptr, &r);
    return r;
}

// Common path of the modal and modeless calls: window first, then its controls, then
// WM_INITDIALOG, then showing. The procedure may destroy the dialog during WM_INITDIALOG, so a
// non-null result can be a handle that is already dead, with its state gone as well.
HWND CreateDialogFromTemplate(HINSTANCE instance, const void* name, HWND owner, DLGPROC proc, LPARAM param,
                              DialogState* state)
{
    RegisterDialogClasses();
    SetPendingPaintHandler(&PaintPendingDialogs);
    const DialogTemplate* t = FindDialogTemplate(name);
    if (t == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Must precede CreateWindowExW: messages sent while the window is being created already go
    // through DialogWindowProc, which forwards them to this procedure.
    state->proc = proc;
    const RECT frame = DialogUnitsToPixels(t->x, t->y, t->cx, t->cy);
    const WideString caption = ToWide(t->caption);
    // WS_VISIBLE is held back so that the dialog appears only once its controls exist and
    // WM_INITDIALOG has filled them.
    HWND dialog = CreateWindowExW(0, u"#32770", caption.c_str(), t->style & ~DWORD(WS_VISIBLE), frame.left, frame.top,
                                  frame.right - frame.left, frame.bottom - frame.top, owner, nullptr, instance, state);
    if (dialog == nullptr)
        return nullptr;
    HWND firstControl = nullptr;
    for (int i = 0; i < t->itemCount; ++i)
    {
        const DialogItemTemplate& item = t->items[i];
        const RECT r = DialogUnitsToPixels(item.x, item.y, item.cx, item.cy);
        const WideString className = ToWide(item.className), text = ToWide(item.text);
        // For a child window the menu parameter carries the control ID, which GetDlgItem and the
        // notifications later read back.
        HWND control = CreateWindowExW(0, className.c_str(), text.c_str(), item.style | WS_CHILD, r.left, r.top,
                                       r.right - r.left, r.bottom - r.top, dialog,
                                       reinterpret_cast<HMENU>(intptr_t(item.id)), instance, nullptr);
        if (firstControl == nullptr && control != nullptr && (item.style & WS_TABSTOP))
            firstControl = control;
    }
    // Calls the procedure directly, bypassing DialogWindowProc, and ignores its return value. The
    // first tab stop is only passed along; no focus is set here.
    proc(dialog, WM_INITDIALOG, WPARAM(firstControl), param);
    if ((t->style & WS_VISIBLE) && IsWindow(dialog))
        ShowWindow(dialog, SW_SHOW);
    return dialog;
}

bool IsGroupBox(HWND window)
{
    const DialogControlState* s = GetDialogControlState(window);
    return s != nullptr && s->kind == DialogControlState::kButton && (s->style & BS_TYPEMASK) == BS_GROUPBOX;
}

// The topmost visible, enabled window under a point (client coordinates of parent) that takes
// clicks: an open drop-down list first, then the latest-created child; static text, bitmaps and
// group boxes let clicks through. Null when none; point becomes the found window's coordinates.
HWND ControlAt(HWND parent, POINT& point)
{
    const WindowList children = GetRelatedWindows(parent, true);
    for (int pass = 0; pass < 2; ++pass)
        for (auto it = children.rbegin(); it != children.rend(); ++it)
        {
            HWND child = *it;
            RECT r;
            if (!IsWindowVisible(child) || !IsWindowEnabled(child) || !GetWindowRect(child, &r))
                continue;
            // Each child is tested with its own copy of the point, so a rejected child leaves the
            // caller's coordinates as they were.
            POINT local = point;
            MapWindowPoints(parent, child, &local, 1);
            const DialogControlState* s = GetDialogControlState(child);
            if (pass == 0 && (s == nullptr || s->kind != DialogControlState::kComboBox || !s->dropped))
                continue;
            if (local.x < 0 || local.y < 0 || local.x >= r.right - r.left || local.y >= r.bottom - r.top)
                continue;
            if (s != nullptr && (s->kind == DialogControlState::kStatic || IsGroupBox(child)))
                continue;
            // A closed drop-down list is only its edit part; its list area belongs to what lies below.
            if (s != nullptr && s->kind == DialogControlState::kComboBox && !s->dropped && local.y >= kComboEditHeight)
                continue;
            // The inner call changes local only when it finds something. When it finds nothing,
            // local still holds page coordinates and is right for returning the page itself.
            if (s == nullptr) // a child dialog (a tab page): its controls, else the page itself
                if (HWND inner = ControlAt(child, local))
                {
                    point = local;
                    return inner;
                }
            point = local;
            return child;
        }
    return nullptr;
}

// Looks at direct children only, so a default button on a nested page is not found from the outer
// dialog. The type is masked out and compared as a whole because button types are numbers, not
// separate flags.
HWND DefaultButton(HWND dialog)
{
    for (HWND child : GetRelatedWindows(dialog, true))
    {
        const DialogControlState* s = GetDialogControlState(child);
        if (s != nullptr && s->kind == DialogControlState::kButton && (s->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return child;
    }
    return nullptr;
}

// Works without a matching control too: for IDCANCEL in a dialog that has no such button, the
// procedure still gets WM_COMMAND, with a null window in lParam.
void SendCommand(HWND dialog, int id)
{
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
}
}

// The dialog procedure sees a message first; a nonzero answer ends the handling and becomes the
// result, while zero leaves it to the defaults below. WM_CREATE is kept from it, since the state
// is only being attached then.
LRESULT DialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE)
    {
        SetWindowLongPtrW(dialog, 0, LONG_PTR(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams));
        return 0;
    }
    DialogState* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, 0));
    // Any message may change what the dialog shows, so each one marks it for drawing. Destruction
    // removes the handle from the pending set instead.
    if (message != WM_DESTROY)
        MarkDialogForRepaint(dialog);
    else
        DirtyDialogs().erase(dialog);
    const INT_PTR handled = state != nullptr && state->proc != nullptr ? state->proc(dialog, message, wParam, lParam) : 0;
    if (message == WM_DESTROY)
    {
        // The word is cleared before the state is freed, so a later message or DialogStateOf call
        // finds null, not a dangling pointer. A modal dialog's state lives on its loop's stack and
        // must not be deleted here.
        SetWindowLongPtrW(dialog, 0, 0);
        if (state != nullptr && state->ownedByWindow)
            VORNA_DELETE(state, kMemDefault);
        return 0;
    }
    if (handled != 0)
        return handled;
    // Closing is only a request: it becomes a Cancel command, and the window stays until the
    // procedure acts on that.
    if (message == WM_CLOSE)
    {
        SendCommand(dialog, IDCANCEL);
        return 0;
    }
    return DefWindowProcW(dialog, message, wParam, lParam);
}

void RegisterDialogTemplate(int resourceId, const DialogTemplate* dialogTemplate)
{
    std::lock_guard<std::mutex> guard(Templates().lock);
    Templates().templates[resourceId] = dialogTemplate;
}

// An integer name is a number below 65536 stored in the pointer itself, so it is never
// dereferenced. Number 0 looks like null and cannot be found.
const DialogTemplate* FindDialogTemplate(const void* resourceName)
{
    if (resourceName == nullptr || !IS_INTRESOURCE(resourceName))
        return nullptr;
    std::lock_guard<std::mutex> guard(Templates().lock);
    auto it = Templates().templates.find(int(reinterpret_cast<uintptr_t>(resourceName)));
    return it != Templates().templates.end() ? it->second : nullptr;
}

// Works on magnitudes and puts the sign back last, so adding half the divisor rounds away from
// zero on both sides. MulDiv(-7, 6, 4) has the product -42; (42 + 2) / 4 is 11, giving -11 for the
// exact -10.5. Widening to 64 bits keeps the product from overflowing and lets the smallest int be
// negated.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const int64_t product = int64_t(a) * b;
    const int64_t half = (c < 0 ? -int64_t(c) : int64_t(c)) / 2;
    const bool negative = (product < 0) != (c < 0);
    const int64_t magnitude = ((product < 0 ? -product : product) + half) / (c < 0 ? -int64_t(c) : int64_t(c));
    return int(negative ? -magnitude : magnitude);
}

// Converts in place and ignores the window, since one font serves every dialog. The rectangle {4,
// 8, 8, 16} becomes {6, 13, 12, 26}.
BOOL MapDialogRect(HWND, RECT* rect)
{
    if (rect == nullptr)
        return FALSE;
    rect->left = MulDiv(rect->left, kDialogBaseWidthUnit, 4);
    rect->right = MulDiv(rect->right, kDialogBaseWidthUnit, 4);
    rect->top = MulDiv(rect->top, kDialogBaseHeightUnit, 8);
    rect->bottom = MulDiv(rect->bottom, kDialogBaseHeightUnit, 8);
    return TRUE;
}

HWND CreateDialogParamA(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    if (proc == nullptr)
        return nullptr;
    DialogState* state = VORNA_NEW(DialogState, kMemDefault)();
    // Set before creation because the procedure may destroy the window as early as WM_INITDIALOG,
    // and the state must be freed then.
    state->ownedByWindow = true;
    HWND dialog = CreateDialogFromTemplate(instance, templateName, owner, proc, param, state);
    if (dialog == nullptr)
        VORNA_DELETE(state, kMemDefault);
    return dialog;
}

INT_PTR DialogBoxParamW(HINSTANCE instance, const WCHAR* templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    if (proc == nullptr)
        return -1;
    DialogState state;
    HWND dialog = CreateDialogFromTemplate(instance, templateName, owner, proc, param, &state);
    if (dialog == nullptr)
        return -1;
    // Remembers whether this call disabled the owner, so an owner that was already disabled, for
    // instance by an outer modal dialog, stays so afterwards.
    const bool disableOwner = owner != nullptr && IsWindowEnabled(owner);
    if (disableOwner)
        EnableWindow(owner, FALSE);
    // The procedure may have called EndDialog during WM_INITDIALOG. The dialog is then not shown
    // here, the loop does not run and the result is returned at once.
    if (!state.ended)
        ShowWindow(dialog, SW_SHOW);
    bool quit = false;
    int quitCode = 0;
    // Also stops when something destroys the window without EndDialog; the result then keeps its
    // initial 0.
    while (!state.ended && IsWindow(dialog))
    {
        MSG message;
        if (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
        {
            if (message.message == WM_QUIT)
            {
                quit = true;
                quitCode = int(message.wParam);
                break;
            }
            if (!IsDialogMessage(dialog, &message))
            {
                TranslateMessage(&message);
                DispatchMessage(&message);
            }
            continue;
        }
        // Reached only when the queue is empty, so waiting messages are all handled before the
        // thread blocks.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
    }
    // The owner is enabled before the dialog goes, since a window that is still disabled could not
    // take over activation from it.
    if (disableOwner)
        EnableWindow(owner, TRUE);
    // Must happen before returning, because the window still points at the state on this stack
    // frame.
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    if (quit)
    {
        // This loop has removed WM_QUIT from the queue; without posting it again the outer message
        // loop would never see it and would keep running.
        PostQuitMessage(quitCode);
        return 0;
    }
    return state.result;
}

// Accepts a control, a nested page or the dialog itself, and marks the top-level window they
// belong to. Repeated marks collapse into one drawing, and a root that is not a dialog is ignored.
void MarkDialogForRepaint(HWND window)
{
    HWND root = GetAncestor(window, GA_ROOT);
    if (root != nullptr && DialogStateOf(root) != nullptr)
        DirtyDialogs().insert(root);
}

// Records the outcome and hides the window but destroys nothing, since it is normally called from
// inside the dialog's own procedure. When called twice, the later result wins.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    DialogState* state = DialogStateOf(dialog);
    if (state == nullptr)
        return FALSE;
    state->ended = true;
    state->result = result;
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

BOOL IsChild(HWND parent, HWND window)
{
    for (HWND at = window; at != nullptr && IsWindow(at);)
    {
        // The walk stops at a window without WS_CHILD because GetParent gives such a window's
        // owner, and an owned window is not a child. A window also does not count as its own
        // child.
        if ((GetWindowLongPtrW(at, GWL_STYLE) & WS_CHILD) == 0)
            return FALSE;
        at = GetParent(at);
        if (at == parent)
            return TRUE;
    }
    return FALSE;
}

HWND GetDlgItem(HWND dialog, int id)
{
    for (HWND child : GetRelatedWindows(dialog, true))
        if (GetDlgCtrlID(child) == id)
            return child;
    return nullptr;
}

// Returns FALSE for whatever the caller should still translate and dispatch, including keys not
// listed here. Taken messages are delivered with SendMessage, so they are fully handled on return.
BOOL IsDialogMessage(HWND dialog, MSG* message)
{
    DialogState* state = DialogStateOf(dialog);
    if (state == nullptr || message == nullptr || (message->hwnd != dialog && !IsChild(dialog, message->hwnd)))
        return FALSE;
    switch (message->message)
    {
    case WM_KEYDOWN:
        if (message->wParam == VK_RETURN)
        {
            HWND button = DefaultButton(dialog);
            SendCommand(dialog, button != nullptr ? GetDlgCtrlID(button) : IDOK);
            return TRUE;
        }
        if (message->wParam == VK_ESCAPE)
        {
            SendCommand(dialog, IDCANCEL);
            return TRUE;
        }
        if (message->wParam == VK_UP || message->wParam == VK_DOWN || message->wParam == VK_LEFT ||
            message->wParam == VK_RIGHT)
        {
            // The clicked control may have been destroyed since, in which case IsChild fails. The
            // arrow key is taken either way.
            if (state->lastClicked != nullptr && IsChild(dialog, state->lastClicked))
                SendMessage(state->lastClicked, WM_KEYDOWN, message->wParam, message->lParam);
            return TRUE;
        }
        return FALSE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    {
        // The message already names an inner window, so no search is needed: that window is
        // remembered for the arrow keys and normal dispatch delivers the click.
        if (message->hwnd != dialog)
        {
            state->lastClicked = message->hwnd;
            return FALSE;
        }
        if (!IsWindowEnabled(dialog))
            return TRUE;
        POINT point = {GET_X_LPARAM(message->lParam), GET_Y_LPARAM(message->lParam)};
        // Searches before any list is closed, so a click in an open list still reaches its combo
        // box and picks an entry. A click elsewhere closes the list and also goes to the control
        // it hit.
        HWND target = ControlAt(dialog, point);
        // Clicks outside an open drop-down list close it.
        for (HWND child : GetRelatedWindows(dialog, true))
        {
            const DialogControlState* s = GetDialogControlState(child);
            if (child != target && s != nullptr && s->kind == DialogControlState::kComboBox && s->dropped &&
                message->message == WM_LBUTTONDOWN)
                SendMessage(child, CB_SHOWDROPDOWN, FALSE, 0);
        }
        if (target == nullptr)
            return TRUE;
        // A release does not change which control gets the arrow keys; only a press or double
        // click does.
        if (message->message != WM_LBUTTONUP)
            state->lastClicked = target;
        SendMessage(target, message->message, message->wParam, MAKELPARAM(point.x, point.y));
        return TRUE;
    }
    default:
        return FALSE;
    }
}
