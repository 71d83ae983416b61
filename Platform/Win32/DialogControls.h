#pragma once
// The common controls the stand-in's dialogs hold: push and default buttons, group boxes,
// automatic check boxes ("Button"), static text and bitmaps ("Static"), drop-down lists
// ("ComboBox"), tab controls ("SysTabControl32") and report list views ("SysListView32"),
// with the messages and notifications the engine sends and receives. Their geometry in pixels
// is fixed below, so that clicks land where the renderer draws.
#include <vector>
#include "Platform/Win32/Bitmap.h"
#include "Platform/Win32/WindowMessages.h"
#include "Runtime/Utilities/StringUtility.h"

// Button styles, messages and notifications.
enum : DWORD { BS_PUSHBUTTON = 0, BS_DEFPUSHBUTTON = 1, BS_AUTOCHECKBOX = 3, BS_GROUPBOX = 7, BS_TYPEMASK = 0xF };
enum : UINT { BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1, BM_CLICK = 0x00F5 };
enum : WPARAM { BST_UNCHECKED = 0, BST_CHECKED = 1 };
enum : WORD { BN_CLICKED = 0 };
// Static styles and messages.
enum : DWORD { SS_LEFT = 0, SS_BITMAP = 0x000E, SS_TYPEMASK = 0x1F, SS_CENTERIMAGE = 0x0200 };
enum : UINT { STM_SETIMAGE = 0x0172, STM_GETIMAGE = 0x0173 };
// Drop-down list.
enum : DWORD { CBS_DROPDOWNLIST = 0x0003 };
enum : UINT { CB_ADDSTRING = 0x0143, CB_GETCOUNT = 0x0146, CB_GETCURSEL = 0x0147, CB_GETLBTEXT = 0x0148,
              CB_RESETCONTENT = 0x014B, CB_SETCURSEL = 0x014E, CB_SHOWDROPDOWN = 0x014F,
              CB_GETDROPPEDSTATE = 0x0157 };
enum : int { CB_ERR = -1 };
enum : WORD { CBN_SELCHANGE = 1 };
// Tab control.
enum : DWORD { TCS_BOTTOM = 0x0002, TCS_RIGHT = 0x0002, TCS_VERTICAL = 0x0080 };
enum : UINT { TCM_GETITEMCOUNT = 0x1304, TCM_INSERTITEMA = 0x1307, TCM_GETITEMRECT = 0x130A,
              TCM_GETCURSEL = 0x130B, TCM_SETCURSEL = 0x130C };
enum : UINT { TCIF_TEXT = 0x0001, TCIF_IMAGE = 0x0002 };
struct TCITEMA
{
    UINT mask;
    DWORD dwState, dwStateMask;
    char* pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
// List view.
enum : DWORD { LVS_REPORT = 0x0001, LVS_SINGLESEL = 0x0004, LVS_SHOWSELALWAYS = 0x0008, LVS_NOSORTHEADER = 0x8000 };
enum : DWORD { LVS_EX_BORDERSELECT = 0x00008000, LVS_EX_FULLROWSELECT = 0x00000020 };
enum : UINT { LVM_GETITEMCOUNT = 0x1004, LVM_INSERTITEMA = 0x1007, LVM_DELETEALLITEMS = 0x1009,
              LVM_GETNEXTITEM = 0x100C, LVM_INSERTCOLUMNA = 0x101B, LVM_GETCOLUMNWIDTH = 0x101D,
              LVM_SETCOLUMNWIDTH = 0x101E, LVM_SETITEMTEXTA = 0x102E, LVM_GETITEMTEXTA = 0x102D,
              LVM_SETITEMCOUNT = 0x102F, LVM_SETEXTENDEDLISTVIEWSTYLE = 0x1036,
              LVM_GETEXTENDEDLISTVIEWSTYLE = 0x1037 };
enum : UINT { LVCF_FMT = 0x1, LVCF_WIDTH = 0x2, LVCF_TEXT = 0x4, LVCF_SUBITEM = 0x8 };
enum : UINT { LVIF_TEXT = 0x1, LVNI_SELECTED = 0x2 };
struct LVCOLUMNA
{
    UINT mask;
    int fmt, cx;
    char* pszText;
    int cchTextMax, iSubItem;
};
struct LVITEMA
{
    UINT mask;
    int iItem, iSubItem;
    UINT state, stateMask;
    char* pszText;
    int cchTextMax, iImage;
    LPARAM lParam;
};
// Notifications (WM_NOTIFY, lParam points at the header; wParam is the control ID).
struct NMHDR
{
    HWND hwndFrom;
    uintptr_t idFrom;
    UINT code;
};
struct NMITEMACTIVATE
{
    NMHDR hdr;
    int iItem, iSubItem;
    UINT uNewState, uOldState, uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
};
enum : UINT { NM_CLICK = UINT(-2), NM_DBLCLK = UINT(-3), TCN_SELCHANGE = UINT(-551), TCN_SELCHANGING = UINT(-552) };

// Dialog base units of "MS Shell Dlg" 8 (DejaVu Sans here): the average character width and
// the line height in pixels.
enum : int { kDialogBaseWidthUnit = 6, kDialogBaseHeightUnit = 13 };
// Control geometry in pixels (control client coordinates).
enum : int
{
    kTabItemHeight = 20,   // top and bottom tabs; vertical tabs are this wide
    kTabItemMargin = 2,    // first tab's offset from the control's edges
    kTabItemPadding = 12,  // added to the title's width (6 pixels per character)
    kComboEditHeight = 21, // the closed drop-down list; its open list lies below
    kComboRowHeight = 16,
    kListHeaderHeight = 20,
    kListRowHeight = 16,
};

// What a control holds: read by the renderer and by tests (never changed through it).
struct DialogControlState
{
    enum Kind { kButton, kStatic, kComboBox, kTab, kListView } kind;
    DWORD style = 0;
    WPARAM check = BST_UNCHECKED;
    HBITMAP image = nullptr; // not owned
    EngineStringVector strings; // combo entries or tab titles
    int selection = -1;         // combo entry, current tab or list row
    bool dropped = false; // a drop-down list's list is open
    bool pressed = false; // a button went down under the mouse (its release clicks it)
    DWORD extendedStyle = 0;
    EngineStringVector columnTitles;
    std::vector<int, stl_allocator<int, kMemDefaultId> > columnWidths;
    std::vector<EngineStringVector, stl_allocator<EngineStringVector, kMemDefaultId> > rows; // list items, one text per column
};

// Registers the control and dialog classes (once; every dialog call does it first).
void RegisterDialogClasses();
// The state of a control window; null for other windows.
const DialogControlState* GetDialogControlState(HWND control);
// A tab's rectangle in the tab control's client coordinates; false for a bad index.
bool GetTabItemRect(HWND tab, int index, RECT& rect);
// Notes that the top-level dialog holding the window needs drawing again (the layer's controls
// call it for every message they get).
void MarkDialogForRepaint(HWND window);
