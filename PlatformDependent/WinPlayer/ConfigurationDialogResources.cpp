/*
 * Describes four dialogs as constant tables of control rows and registers them under their
 * resource IDs. MakeTemplate wraps a row array into a DialogTemplate that points back at the rows,
 * and the registration function passes on the address of each template. Rows and templates have
 * static storage, so these pointers stay valid while the program runs.
 */
#include "PlatformDependent/WinPlayer/ConfigurationDialogResources.h"
#include "Platform/Win32/Dialog.h"

namespace
{
const DWORD kVisibleChild = WS_VISIBLE | WS_CHILD;
const char kFont[] = "MS Shell Dlg";

const DialogItemTemplate kMainItems[] = {
    {"Button", "Play!", IDOK, kVisibleChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 193, 228, 50, 14},
    {"Button", "Quit", IDCANCEL, kVisibleChild | WS_TABSTOP | BS_PUSHBUTTON, 252, 228, 50, 14},
    {"Button", "", -1, kVisibleChild | BS_GROUPBOX, 7, 3, 295, 108},
    {"Static", "", kBannerControlID, kVisibleChild | SS_BITMAP | SS_CENTERIMAGE, 9, 9, 291, 100},
    {"SysTabControl32", "", kTabControlID, kVisibleChild | WS_TABSTOP, 7, 115, 295, 106},
};
// The height of a drop-down combo box includes its opened list, so 7 + 90 may exceed the page's 46
// units.
const DialogItemTemplate kGraphicsItems[] = {
    {"Static", "Screen resolution", -1, kVisibleChild | SS_LEFT, 7, 9, 56, 8},
    {"ComboBox", "", kResolutionListID, kVisibleChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 73, 7, 84, 90},
    {"Button", "Windowed", kWindowedCheckID, kVisibleChild | WS_TABSTOP | BS_AUTOCHECKBOX, 169, 7, 49, 10},
    {"Static", "Graphics quality", -1, kVisibleChild | SS_LEFT, 7, 26, 52, 8},
    {"ComboBox", "", kQualityListID, kVisibleChild | WS_TABSTOP | CBS_DROPDOWNLIST, 73, 25, 84, 76},
};
const DialogItemTemplate kInputItems[] = {
    {"SysListView32", "", kInputListID,
     kVisibleChild | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER, 0, 0, 281, 69},
    {"Static", "Double-click an entry to change it", -1, kVisibleChild | SS_LEFT, 0, 71, 108, 8},
};
const DialogItemTemplate kPromptItems[] = {
    {"Static", "???", kPromptTextID, kVisibleChild | SS_LEFT, 7, 7, 125, 19},
};

// N is deduced from the array, so the item count follows the table when rows are added. The
// template keeps a pointer to the rows, so a local array must not be passed.
template<size_t N>
DialogTemplate MakeTemplate(DWORD style, short cx, short cy, const char* caption, const DialogItemTemplate (&items)[N])
{
    // DS_SETFONT belongs with the font name and size 8 given here: in a Win32 template the style
    // announces those fields.
    return DialogTemplate{style | DS_SETFONT, 0, 0, cx, cy, caption, kFont, 8, items, int(N)};
}

const DialogTemplate kMain = MakeTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 309, 250, "ScreenSel", kMainItems);
// DS_CONTROL lets the Tab key move between the parent dialog's controls and those of the child
// page.
const DialogTemplate kGraphics = MakeTemplate(WS_CHILD | DS_CONTROL, 227, 46, nullptr, kGraphicsItems);
const DialogTemplate kInput = MakeTemplate(WS_CHILD | DS_CONTROL, 283, 79, nullptr, kInputItems);
const DialogTemplate kPrompt = MakeTemplate(WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE, 139, 33, "Input Configuration", kPromptItems);
}

void RegisterConfigurationDialogResources()
{
    RegisterDialogTemplate(kConfigurationDialogID, &kMain);
    RegisterDialogTemplate(kGraphicsPageID, &kGraphics);
    RegisterDialogTemplate(kInputPageID, &kInput);
    RegisterDialogTemplate(kCapturePromptID, &kPrompt);
}
