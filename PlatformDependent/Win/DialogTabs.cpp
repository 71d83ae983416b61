/*
 * Runs a tab control whose tabs each show one child dialog. Init inserts the tabs, creates and
 * places the pages and shows the first one; after that HandleNotify turns a selection change into
 * OnSelectionChanged, which swaps the visible page. Page messages arrive at the static
 * PageDialogProc, which finds its object through s_CurrentTabs. Tab index and page index are the
 * same number throughout.
 */
#include "PlatformDependent/Win/DialogTabs.h"
#include "Platform/Win32/GDI.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Modules.h"

namespace
{
// The object whose callback receives page messages. Init and HandleNotify set it, and Destroy
// clears it.
DialogTabs* s_CurrentTabs = nullptr;

enum : DWORD { ETDT_ENABLETAB = 6 };
typedef long (*EnableThemeDialogTextureFunction)(HWND window, DWORD flags);
}

void DialogTabs::Init(HWND tabControl, const char* const* titles, const char* const* templateNames, int initialIndex,
                      DLGPROC pageCallback)
{
    // The control keeps a raw pointer to this object, so the object must stay at its address while
    // HandleNotify can still receive messages from that control.
    SetWindowLongPtrW(tabControl, GWL_USERDATA, LONG_PTR(this));
    // Set before any page exists, because creating a dialog already sends messages to
    // PageDialogProc.
    s_CurrentTabs = this;
    m_TabControl = tabControl;
    m_Titles = titles;
    m_TemplateNames = templateNames;
    m_PageCallback = pageCallback;
    m_Count = 0;
    // Only templateNames is measured, so titles must have at least as many entries.
    while (templateNames[m_Count] != nullptr)
        ++m_Count;
    m_Pages.assign(size_t(m_Count), nullptr);

    // Themed page backgrounds where the theme library exists (it does not on this platform).
    HMODULE theme = LoadLibraryA("UXTHEME.DLL");
    EnableThemeDialogTextureFunction enableTheme =
        theme != nullptr ? reinterpret_cast<EnableThemeDialogTextureFunction>(GetProcAddress(theme, "EnableThemeDialogTexture"))
                         : nullptr;
    HWND owner = GetParent(tabControl);
    for (int i = 0; i < m_Count; ++i)
    {
        TCITEMA item = {};
        item.mask = TCIF_TEXT | TCIF_IMAGE;
        item.pszText = const_cast<char*>(titles[i]);
        // -1 gives the tab no image.
        item.iImage = -1;
        SendMessage(tabControl, TCM_INSERTITEMA, WPARAM(i), LPARAM(&item));
        // The pages are children of the tab control's parent, and so siblings of the control. That
        // is why GetDisplayRect answers in the parent's coordinates.
        m_Pages[size_t(i)] = CreateDialogParamA(nullptr, templateNames[i], owner, &DialogTabs::PageDialogProc, 0);
        if (enableTheme != nullptr)
            enableTheme(m_Pages[size_t(i)], ETDT_ENABLETAB);
        // Must follow the insertion of the tab, since the display area is worked out from the
        // rectangle of tab 0.
        PositionPage(tabControl, i);
    }
    SendMessage(tabControl, TCM_SETCURSEL, WPARAM(initialIndex), 0);
    if (initialIndex >= 0 && initialIndex < m_Count)
    {
        ShowWindow(m_Pages[size_t(initialIndex)], SW_SHOW);
        m_CurrentPage = m_Pages[size_t(initialIndex)];
    }
    // enableTheme points into this library, so it is released only after the last page has been
    // made.
    if (theme != nullptr)
        FreeLibrary(theme);
    m_CurrentIndex = initialIndex;
}

void DialogTabs::GetDisplayRect(HWND tabControl, RECT& rect)
{
    RECT window = {}, client = {}, tab = {};
    GetWindowRect(tabControl, &window);
    // GetWindowRect answers in screen coordinates, which are mapped to the parent's client area
    // here.
    POINT topLeft = {window.left, window.top};
    MapWindowPoints(nullptr, GetParent(tabControl), &topLeft, 1);
    GetClientRect(tabControl, &client);
    SendMessage(tabControl, TCM_GETITEMRECT, 0, LPARAM(&tab));
    const LONG tabWidth = tab.right - tab.left, tabHeight = tab.bottom - tab.top;
    LONG left = topLeft.x, top = topLeft.y, width = client.right, height = client.bottom;
    const DWORD style = DWORD(GetWindowLongPtrW(tabControl, GWL_STYLE));
    // TCS_RIGHT and TCS_BOTTOM are the same bit, so the vertical styles have to be tested before
    // the bottom one.
    if ((style & TCS_VERTICAL) && (style & TCS_RIGHT))
    {
        top += 6;
        left += 4;
        height -= 12;
        width -= tabWidth + 12;
    }
    else if (style & TCS_VERTICAL)
    {
        top += 6;
        height -= 12;
        left += tabWidth + 4;
        width -= tabWidth + 12;
    }
    else if (style & TCS_BOTTOM)
    {
        left += 4;
        top += 6;
        height -= tabHeight + 16;
        width -= 12;
    }
    else
    {
        // For a control at 10,10 with a 300 x 200 client area and tabs of 60 x 20, the result is
        // left 14, top 36, width 288 and height 164.
        left += 4;
        top += tabHeight + 6;
        height -= tabHeight + 16;
        width -= 12;
    }
    rect = RECT{left, top, width, height};
}

void DialogTabs::PositionPage(HWND tabControl, int index)
{
    HWND page = GetPage(index);
    if (page == nullptr)
        return;
    RECT area, client;
    GetDisplayRect(tabControl, area);
    GetClientRect(page, &client);
    // A page 200 wide in an area 288 wide moves right by 44. A page larger than the area stays at
    // its top-left corner and is not shrunk.
    LONG x = area.left, y = area.top;
    if (client.right < area.right)
        x += (area.right - client.right) / 2;
    if (client.bottom < area.bottom)
        y += (area.bottom - client.bottom) / 2;
    SetWindowPos(page, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

INT_PTR DialogTabs::PageDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The page callback never sees this message, so page setup has to happen elsewhere, for
    // instance through GetPageItem after Init.
    if (message == WM_INITDIALOG)
        return DefWindowProcW(page, message, wParam, lParam);
    if (s_CurrentTabs == nullptr || s_CurrentTabs->m_PageCallback == nullptr)
        return 0;
    return s_CurrentTabs->m_PageCallback(page, message, wParam, lParam);
}

int DialogTabs::HandleNotify(const NMHDR* header)
{
    if (header == nullptr)
        return 0;
    // The sender's user data must be 0 or the pointer stored by Init, as it is used without a
    // further check. The sender becomes current whatever the notification code is.
    if (DialogTabs* tabs = reinterpret_cast<DialogTabs*>(GetWindowLongPtrW(header->hwndFrom, GWL_USERDATA)))
        s_CurrentTabs = tabs;
    if (header->code != TCN_SELCHANGE || s_CurrentTabs == nullptr)
        return 0;
    return s_CurrentTabs->OnSelectionChanged();
}

int DialogTabs::OnSelectionChanged()
{
    // The control answers -1 when no tab is selected. GetPage then gives null, so the old page is
    // hidden and no other takes its place.
    const int index = int(SendMessage(m_TabControl, TCM_GETCURSEL, 0, 0));
    if (m_CurrentPage != nullptr)
        ShowWindow(m_CurrentPage, SW_HIDE);
    m_CurrentIndex = index;
    m_CurrentPage = GetPage(index);
    if (m_CurrentPage != nullptr)
        ShowWindow(m_CurrentPage, SW_SHOWNORMAL);
    return 1;
}

HWND DialogTabs::GetPage(int index) const
{
    return index >= 0 && index < int(m_Pages.size()) ? m_Pages[size_t(index)] : nullptr;
}

HWND DialogTabs::GetPageItem(int index, int controlID) const { return GetDlgItem(GetPage(index), controlID); }

void DialogTabs::Destroy()
{
    for (HWND page : m_Pages)
        if (page != nullptr)
            DestroyWindow(page);
    m_Pages.clear();
    m_CurrentPage = nullptr;
    // Another object may have become current since, and it keeps its place.
    if (s_CurrentTabs == this)
        s_CurrentTabs = nullptr;
}

void CentreWindowOnParent(HWND window)
{
    HWND reference = GetParent(window);
    if (reference == nullptr)
        reference = GetDesktopWindow();
    RECT referenceRect = {}, windowRect = {};
    GetWindowRect(reference, &referenceRect);
    GetWindowRect(window, &windowRect);
    const LONG width = windowRect.right - windowRect.left, height = windowRect.bottom - windowRect.top;
    // A window 300 wide over a parent spanning 100 to 900 gets 100 + (800 - 300) / 2 = 350. A
    // window wider than its parent sticks out equally on both sides.
    LONG left = referenceRect.left + (referenceRect.right - referenceRect.left - width) / 2;
    LONG top = referenceRect.top + (referenceRect.bottom - referenceRect.top - height) / 2;
    // A child is placed in its parent's client coordinates.
    if (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD)
    {
        POINT p = {left, top};
        MapWindowPoints(nullptr, GetParent(window), &p, 1);
        left = p.x;
        top = p.y;
    }
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}
