#pragma once
// Tab pages of a dialog: a tab control whose tabs each own a child dialog made from a dialog
// template, and the centring of a dialog over its parent. One DialogTabs is current at a time
// (the tab control's GWL_USERDATA refers to it as well). Main thread only.
#include <vector>
#include "Platform/Win32/Dialog.h"
#include "Runtime/Allocator/STLAllocator.h"

class DialogTabs
{
public:
    // Inserts one tab per template (titles and templateNames run in parallel; templateNames ends
    // with a null entry), creates every page with PageDialogProc as a child of the tab control's
    // parent, places it on the display area and shows the initial page. pageCallback receives
    // every page message except WM_INITDIALOG.
    void Init(HWND tabControl, const char* const* titles, const char* const* templateNames, int initialIndex,
              DLGPROC pageCallback);
    // The display area below (or beside) the tabs: left and top in the parent's client
    // coordinates, right and bottom holding the width and height.
    static void GetDisplayRect(HWND tabControl, RECT& rect);
    // Places page index on the display area, centred when it is smaller.
    void PositionPage(HWND tabControl, int index);
    static INT_PTR PageDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    // 1 after switching pages for TCN_SELCHANGE; 0 for other notifications.
    int HandleNotify(const NMHDR* header);
    int OnSelectionChanged();
    HWND GetPage(int index) const;
    HWND GetPageItem(int index, int controlID) const;
    int GetCurrentIndex() const { return m_CurrentIndex; }
    int GetCount() const { return m_Count; }
    // Destroys every page.
    void Destroy();

private:
    HWND m_TabControl = nullptr;
    HWND m_CurrentPage = nullptr;
    int m_CurrentIndex = -1;
    std::vector<HWND, stl_allocator<HWND, kMemDefaultId> > m_Pages;
    const char* const* m_Titles = nullptr;
    const char* const* m_TemplateNames = nullptr;
    int m_Count = 0;
    DLGPROC m_PageCallback = nullptr;
};

// Centres the window over its parent (owner), or over the desktop when it has none; size unchanged.
void CentreWindowOnParent(HWND window);
