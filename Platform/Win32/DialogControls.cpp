// Control window procedures: state in the first word of the window memory, created on
// WM_CREATE and freed on WM_DESTROY; notifications go to the parent as WM_COMMAND or WM_NOTIFY.
#include "Platform/Win32/DialogControls.h"
#include <algorithm>
#include <cstring>
#include <mutex>
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Window.h"
#include "Runtime/Allocator/MemoryMacros.h"

// Defined in Dialog.cpp; declared here because the dialog class is registered together with the
// controls.
LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

namespace
{
// Does not check the window's class, so it is meant for windows already known to be controls;
// GetDialogControlState makes that check for others. Null before WM_CREATE and after WM_DESTROY.
DialogControlState* StateOf(HWND control)
{
    return reinterpret_cast<DialogControlState*>(GetWindowLongPtrW(control, 0));
}

// The parent runs before this returns and may query the control at once, so callers store the new
// state before notifying.
void NotifyCommand(HWND control, WORD code)
{
    SendMessage(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), LPARAM(control));
}

// Callers with a larger notification pass the header embedded in it, and the parent casts the
// pointer back to the full structure. It need only live until the call returns.
LRESULT NotifyParent(HWND control, NMHDR& header, UINT code)
{
    header.hwndFrom = control;
    header.idFrom = uintptr_t(GetDlgCtrlID(control));
    header.code = code;
    return SendMessage(GetParent(control), WM_NOTIFY, header.idFrom, LPARAM(&header));
}

EngineString TextArgument(const char* text) { return text != nullptr ? EngineString(text) : EngineString(); }

// Copies text into a caller's buffer of capacity characters; the count copied.
int CopyOut(const EngineString& text, char* buffer, int capacity)
{
    if (buffer == nullptr || capacity <= 0)
        return 0;
    // One place is kept for the terminator, which the returned count leaves out: "Hello" into a
    // capacity of 4 stores "Hel" and returns 3.
    const int count = std::min(int(text.size()), capacity - 1);
    std::memcpy(buffer, text.data(), size_t(count));
    buffer[count] = 0;
    return count;
}

// The right and bottom edges lie outside, so a point on the border of two neighbouring tabs
// belongs to just one of them.
bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

LRESULT ButtonMessage(HWND control, DialogControlState& s, UINT message, WPARAM wParam)
{
    const DWORD type = s.style & BS_TYPEMASK;
    switch (message)
    {
    case BM_GETCHECK: return LRESULT(s.check);
    case BM_SETCHECK: s.check = wParam; return 0;
    case WM_LBUTTONDOWN:
        // A group box is never pressed, so a later release on it stops at the check below.
        s.pressed = type != BS_GROUPBOX;
        return 0;
    case WM_LBUTTONUP:
        // Only a release that follows a press on the button clicks it (a stray release, say
        // from a window that closed under the pointer, does not).
        if (!s.pressed)
            return 0;
        s.pressed = false;
        [[fallthrough]];
    // BM_CLICK enters here directly, so a program can click a button without a preceding press.
    case BM_CLICK:
        if (type == BS_GROUPBOX)
            return 0;
        // Only the automatic check box changes its own mark; for other types the owner does it
        // with BM_SETCHECK. The flip comes before the notification, so a handler asking for
        // BM_GETCHECK reads the new value.
        if (type == BS_AUTOCHECKBOX)
            s.check = s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        NotifyCommand(control, BN_CLICKED);
        return 0;
    default: return 0;
    }
}

LRESULT StaticMessage(DialogControlState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == STM_GETIMAGE)
        return LRESULT(s.image);
    if (message != STM_SETIMAGE || wParam != IMAGE_BITMAP)
        return 0;
    // The control just holds the handle and does not free the bitmap it replaces; returning the
    // old one lets the caller do that.
    const HBITMAP previous = s.image;
    s.image = reinterpret_cast<HBITMAP>(lParam);
    return LRESULT(previous);
}

// Path for choices made by the user, and so the one that notifies. An index out of range or equal
// to the current one is dropped silently, which lets callers pass unchecked results of their
// arithmetic.
void SelectComboEntry(HWND control, DialogControlState& s, int index)
{
    if (index < 0 || index >= int(s.strings.size()) || index == s.selection)
        return;
    s.selection = index;
    NotifyCommand(control, CBN_SELCHANGE);
}

LRESULT ComboMessage(HWND control, DialogControlState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case CB_ADDSTRING:
        s.strings.push_back(TextArgument(reinterpret_cast<const char*>(lParam)));
        return LRESULT(s.strings.size() - 1);
    case CB_GETCOUNT: return LRESULT(s.strings.size());
    case CB_GETCURSEL: return s.selection;
    case CB_SETCURSEL:
        // An invalid index, -1 included, removes the selection and returns CB_ERR, so that value
        // is also the normal answer when a caller deselects on purpose.
        if (int(wParam) < 0 || int(wParam) >= int(s.strings.size()))
        {
            s.selection = -1;
            return CB_ERR;
        }
        s.selection = int(wParam);
        return s.selection;
    case CB_GETLBTEXT:
        if (int(wParam) < 0 || int(wParam) >= int(s.strings.size()))
            return CB_ERR;
        // The message carries no buffer size, so the capacity passed is merely a very large
        // number. The caller's buffer must hold the whole entry and its terminator.
        return CopyOut(s.strings[wParam], reinterpret_cast<char*>(lParam), 1 << 30);
    case CB_RESETCONTENT: s.strings.clear(); s.selection = -1; return 0;
    case CB_SHOWDROPDOWN: s.dropped = wParam != 0; return 1;
    case CB_GETDROPPEDSTATE: return s.dropped ? 1 : 0;
    case WM_LBUTTONDOWN:
    {
        // Rows begin right below the edit part: y equal to kComboEditHeight is entry 0, and
        // kComboRowHeight further down is entry 1. Below the last entry the index is out of range,
        // so nothing is chosen, but the list still closes.
        const int y = GET_Y_LPARAM(lParam);
        if (s.dropped && y >= kComboEditHeight)
            SelectComboEntry(control, s, (y - kComboEditHeight) / kComboRowHeight);
        s.dropped = !s.dropped;
        return 0;
    }
    case WM_KEYDOWN:
        // With nothing selected (-1), Down gives 0 and Up gives -2, raised to 0, so both choose
        // the first entry. Past the last entry, or in an empty list, SelectComboEntry refuses the
        // index.
        if (wParam == VK_UP || wParam == VK_DOWN)
            SelectComboEntry(control, s, std::max(0, s.selection + (wParam == VK_DOWN ? 1 : -1)));
        else if (wParam == VK_RETURN || wParam == VK_ESCAPE)
            s.dropped = false;
        return 0;
    default: return 0;
    }
}

// The first notification is sent while the old tab is still current, so the parent can save or
// hide the page being left; the second comes once the new index can be read. The reply to the
// first is not consulted.
void SelectTab(HWND control, DialogControlState& s, int index)
{
    if (index < 0 || index >= int(s.strings.size()) || index == s.selection)
        return;
    NMHDR header = {};
    NotifyParent(control, header, TCN_SELCHANGING);
    s.selection = index;
    NotifyParent(control, header, TCN_SELCHANGE);
}

LRESULT TabMessage(HWND control, DialogControlState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case TCM_GETITEMCOUNT: return LRESULT(s.strings.size());
    case TCM_INSERTITEMA:
    {
        const TCITEMA* item = reinterpret_cast<const TCITEMA*>(lParam);
        if (item == nullptr)
            return -1;
        // A position past the end appends, so callers should use the returned index, not the one
        // they asked for.
        const size_t at = std::min(size_t(wParam), s.strings.size());
        s.strings.insert(s.strings.begin() + at, (item->mask & TCIF_TEXT) ? TextArgument(item->pszText) : EngineString());
        // The first tab inserted becomes current. Later the selection follows its tab: with the
        // second tab current (1), inserting at 0 makes it 2, the same tab as before.
        if (s.selection < 0)
            s.selection = 0;
        else if (int(at) <= s.selection && s.strings.size() > 1)
            ++s.selection;
        return LRESULT(at);
    }
    case TCM_GETITEMRECT:
        return lParam != 0 && GetTabItemRect(control, int(wParam), *reinterpret_cast<RECT*>(lParam)) ? 1 : 0;
    case TCM_GETCURSEL: return s.selection;
    case TCM_SETCURSEL:
    {
        // Changes the tab without notifying, as the platform's message does.
        if (int(wParam) < 0 || int(wParam) >= int(s.strings.size()))
            return -1;
        const int previous = s.selection;
        s.selection = int(wParam);
        return previous;
    }
    // Tabs are laid end to end and do not overlap, so a point hits one at most; a click beside
    // them changes nothing.
    case WM_LBUTTONDOWN:
        for (int i = 0; i < int(s.strings.size()); ++i)
        {
            RECT r;
            if (GetTabItemRect(control, i, r) && Inside(r, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)))
                SelectTab(control, s, i);
        }
        return 0;
    case WM_KEYDOWN:
        // There is no wrap-around: Left on the first tab gives -1 and Right on the last gives the
        // count, and SelectTab refuses both.
        if (wParam == VK_LEFT || wParam == VK_RIGHT)
            SelectTab(control, s, s.selection + (wParam == VK_RIGHT ? 1 : -1));
        return 0;
    default: return 0;
    }
}

// The row and column under a point of the list view; row -1 below the last row or on the header.
void ListHitTest(const DialogControlState& s, int x, int y, int& row, int& column)
{
    // The header is tested first because a small negative difference would divide to 0 and pass
    // for the first row.
    row = y < kListHeaderHeight ? -1 : (y - kListHeaderHeight) / kListRowHeight;
    if (row >= int(s.rows.size()))
        row = -1;
    // The column is found independently of the row, so it is also set for a point on the header.
    // It stays -1 to the right of the last column, and a column of width 0 cannot be hit.
    column = -1;
    int left = 0;
    for (int c = 0; c < int(s.columnWidths.size()); ++c)
    {
        if (x >= left && x < left + s.columnWidths[c])
            column = c;
        left += s.columnWidths[c];
    }
}

LRESULT ListMessage(HWND control, DialogControlState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
    {
        const DWORD previous = s.extendedStyle;
        // A zero mask means that all bits are replaced; otherwise bits outside it survive. Style
        // 0x21 with mask 0x20 and value 0 becomes 0x01.
        const DWORD mask = wParam != 0 ? DWORD(wParam) : ~DWORD(0);
        s.extendedStyle = (s.extendedStyle & ~mask) | (DWORD(lParam) & mask);
        return LRESULT(previous);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return LRESULT(s.extendedStyle);
    case LVM_INSERTCOLUMNA:
    {
        const LVCOLUMNA* column = reinterpret_cast<const LVCOLUMNA*>(lParam);
        if (column == nullptr)
            return -1;
        // Titles and widths are parallel arrays, so both must get their entry at the same clamped
        // position. A column given without a width starts at 0.
        const size_t at = std::min(size_t(wParam), s.columnTitles.size());
        s.columnTitles.insert(s.columnTitles.begin() + at, (column->mask & LVCF_TEXT) ? TextArgument(column->pszText) : EngineString());
        s.columnWidths.insert(s.columnWidths.begin() + at, (column->mask & LVCF_WIDTH) ? column->cx : 0);
        for (EngineStringVector& row : s.rows)
            row.resize(s.columnTitles.size());
        return LRESULT(at);
    }
    case LVM_GETCOLUMNWIDTH: return wParam < s.columnWidths.size() ? s.columnWidths[wParam] : 0;
    case LVM_SETCOLUMNWIDTH:
        if (wParam >= s.columnWidths.size())
            return 0;
        // The low word is read as signed, so 0xFFFF is stored as -1, not 65535.
        s.columnWidths[wParam] = int(short(LOWORD(lParam)));
        return 1;
    case LVM_SETITEMCOUNT:
        // Only reserves memory for rows to come; it adds none, and the item count does not change.
        s.rows.reserve(size_t(std::max(0, int(wParam))));
        return 1;
    case LVM_GETITEMCOUNT: return LRESULT(s.rows.size());
    case LVM_INSERTITEMA:
    {
        const LVITEMA* item = reinterpret_cast<const LVITEMA*>(lParam);
        // Only whole rows are inserted here; the texts of the other columns follow through
        // LVM_SETITEMTEXTA.
        if (item == nullptr || item->iSubItem != 0)
            return -1;
        // A negative index inserts at the top and one past the end appends; the returned index is
        // where the row really went.
        const size_t at = std::min(size_t(std::max(0, item->iItem)), s.rows.size());
        // At least one cell is made, so the item text has a place even before any column exists.
        EngineStringVector row(std::max<size_t>(1, s.columnTitles.size()));
        if (item->mask & LVIF_TEXT)
            row[0] = TextArgument(item->pszText);
        s.rows.insert(s.rows.begin() + at, row);
        // Keeps the same row selected when one goes in at or above it: selection 2 and an
        // insertion at 2 give 3. With no selection, -1 is below every position and stays.
        if (s.selection >= int(at))
            ++s.selection;
        return LRESULT(at);
    }
    case LVM_SETITEMTEXTA:
    {
        const LVITEMA* item = reinterpret_cast<const LVITEMA*>(lParam);
        if (item == nullptr || wParam >= s.rows.size() || item->iSubItem < 0)
            return 0;
        EngineStringVector& row = s.rows[wParam];
        // The row must exist but the cell need not: the row grows to reach it, with empty cells in
        // between.
        if (size_t(item->iSubItem) >= row.size())
            row.resize(size_t(item->iSubItem) + 1);
        row[size_t(item->iSubItem)] = TextArgument(item->pszText);
        return 1;
    }
    case LVM_GETITEMTEXTA:
    {
        LVITEMA* item = reinterpret_cast<LVITEMA*>(lParam);
        if (item == nullptr || wParam >= s.rows.size() || item->iSubItem < 0 ||
            size_t(item->iSubItem) >= s.rows[wParam].size())
            return 0;
        return CopyOut(s.rows[wParam][size_t(item->iSubItem)], item->pszText, item->cchTextMax);
    }
    case LVM_DELETEALLITEMS: s.rows.clear(); s.selection = -1; return 1;
    // The start row itself is excluded, so -1 searches from the top. With row 3 selected, a start
    // of -1 returns 3 and a start of 3 returns -1, which ends the caller's usual loop.
    case LVM_GETNEXTITEM:
        // Only the selected-item search is kept: the one selected row after the start row.
        return (lParam & LVNI_SELECTED) && s.selection > int(intptr_t(wParam)) ? s.selection : -1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    {
        int row, column;
        ListHitTest(s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), row, column);
        // A click outside the rows keeps the selection, yet the parent is still notified with
        // iItem -1, so its handler must check the index. On a row, the selection is already
        // updated when the handler runs.
        if (row >= 0)
            s.selection = row;
        NMITEMACTIVATE activate = {};
        activate.iItem = row;
        activate.iSubItem = column;
        activate.ptAction = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        NotifyParent(control, activate.hdr, message == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_CLICK);
        return 0;
    }
    case WM_KEYDOWN:
        // Clamped at both ends, and from no selection either key goes to row 0. The empty list is
        // excluded because its upper limit would be -1. The parent is not notified.
        if ((wParam == VK_UP || wParam == VK_DOWN) && !s.rows.empty())
            s.selection = std::min(int(s.rows.size()) - 1, std::max(0, s.selection + (wParam == VK_DOWN ? 1 : -1)));
        return 0;
    default: return 0;
    }
}

// Each kind gets its own instance, hence its own address, by which GetDialogControlState
// recognises a control. Once the state exists, messages go to the kind's handler and not to
// DefWindowProcW; unhandled ones return 0.
template<DialogControlState::Kind kind>
LRESULT ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE)
    {
        DialogControlState* created = VORNA_NEW(DialogControlState, kMemDefault)();
        created->kind = kind;
        // The style is copied at creation, and the handlers and layout read this copy.
        created->style = DWORD(reinterpret_cast<const CREATESTRUCTW*>(lParam)->style);
        SetWindowLongPtrW(control, 0, LONG_PTR(created));
        return 0;
    }
    DialogControlState* s = StateOf(control);
    if (s == nullptr)
        return DefWindowProcW(control, message, wParam, lParam);
    // Marking ahead of the handling is enough, since drawing waits until the thread is about to
    // wait and then shows the finished change.
    MarkDialogForRepaint(control);
    if (message == WM_DESTROY)
    {
        // Detached before it is freed, so a message arriving later finds null and takes the
        // default path above.
        SetWindowLongPtrW(control, 0, 0);
        VORNA_DELETE(s, kMemDefault);
        return 0;
    }
    switch (kind)
    {
    case DialogControlState::kButton: return ButtonMessage(control, *s, message, wParam);
    case DialogControlState::kStatic: return StaticMessage(*s, message, wParam, lParam);
    case DialogControlState::kComboBox: return ComboMessage(control, *s, message, wParam, lParam);
    case DialogControlState::kTab: return TabMessage(control, *s, message, wParam, lParam);
    case DialogControlState::kListView: return ListMessage(control, *s, message, wParam, lParam);
    }
    return 0;
}

void RegisterOne(const WCHAR* name, WNDPROC proc)
{
    WNDCLASSEXW c = {};
    c.cbSize = sizeof(c);
    // Without this class style the window system sends no WM_LBUTTONDBLCLK, which the list view
    // turns into NM_DBLCLK.
    c.style = CS_DBLCLKS;
    c.lpfnWndProc = proc;
    // Room for the one state pointer that is kept at offset 0 of the window memory.
    c.cbWndExtra = int(sizeof(LONG_PTR));
    c.lpszClassName = name;
    RegisterClassExW(&c);
}
}

// Called for every dialog created; the once flag lets only the first call register, so the same
// class names are not registered twice.
void RegisterDialogClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterOne(u"Button", &ControlProc<DialogControlState::kButton>);
        RegisterOne(u"Static", &ControlProc<DialogControlState::kStatic>);
        RegisterOne(u"ComboBox", &ControlProc<DialogControlState::kComboBox>);
        RegisterOne(u"SysTabControl32", &ControlProc<DialogControlState::kTab>);
        RegisterOne(u"SysListView32", &ControlProc<DialogControlState::kListView>);
        RegisterOne(u"#32770", &DialogWindowProc);
    });
}

// Goes by the window procedure, not the class name, so a control whose procedure has been replaced
// is no longer recognised. Dialogs give null as well, which ControlAt relies on to tell a nested
// page from a control.
const DialogControlState* GetDialogControlState(HWND control)
{
    if (!IsWindow(control))
        return nullptr;
    const WNDPROC proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC));
    const bool isControl = proc == &ControlProc<DialogControlState::kButton> || proc == &ControlProc<DialogControlState::kStatic> ||
                           proc == &ControlProc<DialogControlState::kComboBox> || proc == &ControlProc<DialogControlState::kTab> ||
                           proc == &ControlProc<DialogControlState::kListView>;
    return isControl ? StateOf(control) : nullptr;
}

// Computes the rectangle in client coordinates by adding up the tabs before it; it is written only
// on success. With 6 pixels per character, a first tab "AB" is kTabItemPadding + 12 long, so the
// second starts that far after kTabItemMargin.
bool GetTabItemRect(HWND tab, int index, RECT& rect)
{
    const DialogControlState* s = GetDialogControlState(tab);
    RECT client;
    if (s == nullptr || s->kind != DialogControlState::kTab || index < 0 || index >= int(s->strings.size()) ||
        !GetClientRect(tab, &client))
        return false;
    const bool vertical = (s->style & TCS_VERTICAL) != 0;
    // The same bit means bottom for horizontal tabs and right for vertical ones, so a single test
    // serves both.
    const bool farSide = (s->style & TCS_BOTTOM) != 0; // TCS_RIGHT for vertical tabs
    int along = kTabItemMargin;
    for (int i = 0; i <= index; ++i)
    {
        const int length = kTabItemPadding + kDialogBaseWidthUnit * int(s->strings[size_t(i)].size());
        if (i == index)
        {
            // Far-side tabs are measured back from the client edge, so they move with it when the
            // control is resized.
            const int across = farSide ? (vertical ? client.right : client.bottom) - kTabItemMargin - kTabItemHeight
                                       : kTabItemMargin;
            rect = vertical ? RECT{across, along, across + kTabItemHeight, along + length}
                            : RECT{along, across, along + length, across + kTabItemHeight};
        }
        along += length;
    }
    return true;
}
