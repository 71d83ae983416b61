#pragma once
// Dialogs of the stand-in: templates held as data (the executable registers its own), modal
// and modeless dialogs built from them, the dialog manager's keyboard and mouse handling
// (IsDialogMessage) and dialog-unit conversion. Every dialog uses the font "MS Shell Dlg" 8,
// whose dialog base units here are 6 x 13 pixels. Main thread only.
#include "Platform/Win32/DialogControls.h"
#include "Platform/Win32/Window.h"

typedef intptr_t INT_PTR;
typedef INT_PTR (*DLGPROC)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Dialog styles.
enum : DWORD { DS_3DLOOK = 0x0004, DS_FIXEDSYS = 0x0008, DS_SETFONT = 0x0040, DS_MODALFRAME = 0x0080,
               DS_CONTROL = 0x0400, DS_CENTER = 0x0800 };

// One control of a template, in dialog units. className is a control class of DialogControls.h.
struct DialogItemTemplate
{
    const char* className;
    const char* text;
    int id;
    DWORD style;
    short x, y, cx, cy;
};

struct DialogTemplate
{
    DWORD style;
    short x, y, cx, cy;
    const char* caption; // null: none
    const char* fontName;
    WORD pointSize;
    const DialogItemTemplate* items;
    int itemCount;
};

// Integer resource names, as the platform encodes them in name pointers.
#define MAKEINTRESOURCEA(i) (reinterpret_cast<const char*>(static_cast<uintptr_t>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEW(i) (reinterpret_cast<const WCHAR*>(static_cast<uintptr_t>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<uintptr_t>(p) >> 16) == 0)

// Makes a template findable under its resource number (the executable's dialog resources; the
// template must outlive its use). A second registration of a number replaces the first.
void RegisterDialogTemplate(int resourceId, const DialogTemplate* dialogTemplate);
// The registered template of an integer resource name; null otherwise.
const DialogTemplate* FindDialogTemplate(const void* resourceName);

// MulDiv: a * b / c rounded half away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);
// Dialog units to pixels: x and widths times 6 / 4, y and heights times 13 / 8 (MulDiv rounding).
BOOL MapDialogRect(HWND dialog, RECT* rect);

// Creates a modeless dialog (hidden unless its template has WS_VISIBLE). A child template
// (WS_CHILD) becomes a child of owner. The procedure gets WM_INITDIALOG with param. Null when
// the template is unknown.
HWND CreateDialogParamA(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc, LPARAM param);
// Runs a dialog modally: disables the owner, shows the dialog and turns the thread's messages
// (through IsDialogMessage) until EndDialog; then destroys it, re-enables the owner and returns
// EndDialog's result. -1 when the template is unknown; 0 when WM_QUIT arrived (it is posted again).
INT_PTR DialogBoxParamW(HINSTANCE instance, const WCHAR* templateName, HWND owner, DLGPROC proc, LPARAM param);
// Ends a modal dialog with the result once its procedure returns (a modeless one is hidden).
BOOL EndDialog(HWND dialog, INT_PTR result);
// The dialog manager's part of a message for the dialog or any window inside it: Enter clicks
// the default push button (IDOK when none), Escape sends IDCANCEL, arrow keys go to the
// control last clicked; mouse buttons on the dialog's own window go to the topmost enabled
// control under the point (in its coordinates). TRUE when the message was taken.
BOOL IsDialogMessage(HWND dialog, MSG* message);
inline BOOL IsDialogMessageW(HWND dialog, MSG* message) { return IsDialogMessage(dialog, message); }
// The direct child with the control ID; null when none.
HWND GetDlgItem(HWND dialog, int id);
BOOL IsChild(HWND parent, HWND window);
