#pragma once
// Display modes, the screen metrics and the window-frame size of the platform stand-in. The
// modes come from the back end (SDL lists the primary display's modes; the headless back end
// has none and a 1024 x 768 desktop) or from a list that tests set. A full-screen change makes
// the mode the current one; the player's window is then placed over it.
#include "Platform/Win32/Win32Types.h"

enum : DWORD { DM_BITSPERPEL = 0x00040000, DM_PELSWIDTH = 0x00080000, DM_PELSHEIGHT = 0x00100000,
               DM_DISPLAYFREQUENCY = 0x00400000 };
enum : DWORD { CDS_FULLSCREEN = 0x00000004, CDS_TEST = 0x00000002, CDS_RESET = 0x40000000 };
enum : LONG { DISP_CHANGE_SUCCESSFUL = 0, DISP_CHANGE_FAILED = -1, DISP_CHANGE_BADMODE = -2 };
#define ENUM_CURRENT_SETTINGS ((DWORD)-1)
enum : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_XVIRTUALSCREEN = 76, SM_YVIRTUALSCREEN = 77,
             SM_CXVIRTUALSCREEN = 78, SM_CYVIRTUALSCREEN = 79 };

struct DEVMODEA
{
    char dmDeviceName[32];
    WORD dmSize;
    DWORD dmFields;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFrequency; // 0 or 1: the hardware's default rate
};

// One display mode of a back end or of a test list.
struct Win32DisplayMode
{
    int width, height, bitsPerPixel, refreshRate;
};

// Mode index (from 0; FALSE past the last) or ENUM_CURRENT_SETTINGS (the current mode, always
// there). device is ignored: the stand-in has one display.
BOOL EnumDisplaySettingsA(const char* device, DWORD modeIndex, DEVMODEA* mode);
// mode null: back to the desktop mode (CDS_TEST only tests). Otherwise the listed mode of the
// given width, height, bits (when DM_BITSPERPEL) and rate (when DM_DISPLAYFREQUENCY):
// DISP_CHANGE_BADMODE when there is none or it refuses; CDS_TEST only tests; any other flags
// make it current.
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags);
// The current mode's size (SM_CXSCREEN, SM_CYSCREEN) and the virtual screen; 0 for others.
int GetSystemMetrics(int index);
// The stand-in draws no frame: the window rectangle is the client rectangle.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);

// Tests: a mode list in place of the back end's, the desktop mode and the virtual screen.
// count -1 returns to the back end's modes.
struct Win32TestDisplayMode
{
    Win32DisplayMode mode;
    bool passesTest; // the answer to CDS_TEST
    bool switches;   // the answer to a real change
};
void SetDisplayModesForTesting(const Win32TestDisplayMode* modes, int count, const Win32DisplayMode& desktop,
                               const RECT& virtualScreen);
// Tests: every ChangeDisplaySettingsA call without CDS_TEST since the list was set (mode
// zeroed for null).
struct Win32DisplayChange
{
    bool hasMode;
    Win32DisplayMode mode;
    DWORD flags;
    LONG result;
};
int GetDisplayChangeCountForTesting();
Win32DisplayChange GetDisplayChangeForTesting(int index);
