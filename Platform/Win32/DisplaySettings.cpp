#include "Platform/Win32/DisplaySettings.h"
#include "Platform/Win32/Cursor.h"
#include <cstring>
#include <mutex>
#include <vector>
#include "Platform/Win32/Win32Backend.h"
#include "Runtime/Allocator/STLAllocator.h"

namespace
{
std::mutex s_Lock;
bool s_Testing = false;
std::vector<Win32TestDisplayMode, stl_allocator<Win32TestDisplayMode, kMemDefaultId>> s_TestModes;
Win32DisplayMode s_TestDesktop = {0, 0, 0, 0};
RECT s_TestVirtualScreen = {0, 0, 0, 0};
std::vector<Win32DisplayChange, stl_allocator<Win32DisplayChange, kMemDefaultId>> s_Changes;
// The mode a full-screen change made current; while unset the desktop mode is current.
bool s_Changed = false;
Win32DisplayMode s_CurrentDisplayMode = {0, 0, 0, 0};

const Win32DisplayMode kHeadlessDesktop = {1024, 768, 32, 60};

Win32DisplayMode DesktopMode()
{
    if (s_Testing)
        return s_TestDesktop;
    Win32DisplayMode mode = kHeadlessDesktop;
    if (!GetWin32Backend().GetDesktopDisplayMode(mode))
        mode = kHeadlessDesktop;
    return mode;
}

Win32DisplayMode CurrentMode() { return s_Changed ? s_CurrentDisplayMode : DesktopMode(); }

int ModeCount() { return s_Testing ? int(s_TestModes.size()) : GetWin32Backend().GetDisplayModeCount(); }

bool ModeAt(int index, Win32DisplayMode& mode, bool testOnly, bool& accepted)
{
    accepted = true;
    if (s_Testing)
    {
        if (index < 0 || index >= int(s_TestModes.size()))
            return false;
        mode = s_TestModes[size_t(index)].mode;
        accepted = testOnly ? s_TestModes[size_t(index)].passesTest : s_TestModes[size_t(index)].switches;
        return true;
    }
    return GetWin32Backend().GetDisplayMode(index, mode);
}

void FillDevMode(const Win32DisplayMode& from, DEVMODEA& to)
{
    std::memset(&to, 0, sizeof(to));
    to.dmSize = WORD(sizeof(to));
    to.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    to.dmBitsPerPel = DWORD(from.bitsPerPixel);
    to.dmPelsWidth = DWORD(from.width);
    to.dmPelsHeight = DWORD(from.height);
    to.dmDisplayFrequency = DWORD(from.refreshRate);
}

// The listed mode a request names; false when none matches or it refuses changes.
bool FindRequested(const DEVMODEA& request, bool testOnly, Win32DisplayMode& found)
{
    const int count = ModeCount();
    for (int i = 0; i < count; ++i)
    {
        Win32DisplayMode mode;
        bool accepted = true;
        if (!ModeAt(i, mode, testOnly, accepted))
            continue;
        if ((request.dmFields & DM_PELSWIDTH) && DWORD(mode.width) != request.dmPelsWidth)
            continue;
        if ((request.dmFields & DM_PELSHEIGHT) && DWORD(mode.height) != request.dmPelsHeight)
            continue;
        if ((request.dmFields & DM_BITSPERPEL) && DWORD(mode.bitsPerPixel) != request.dmBitsPerPel)
            continue;
        if ((request.dmFields & DM_DISPLAYFREQUENCY) && DWORD(mode.refreshRate) != request.dmDisplayFrequency)
            continue;
        if (!accepted)
            return false;
        found = mode;
        return true;
    }
    return false;
}
}

BOOL EnumDisplaySettingsA(const char*, DWORD modeIndex, DEVMODEA* mode)
{
    if (mode == nullptr)
        return FALSE;
    std::lock_guard<std::mutex> guard(s_Lock);
    if (modeIndex == ENUM_CURRENT_SETTINGS)
    {
        FillDevMode(CurrentMode(), *mode);
        return TRUE;
    }
    Win32DisplayMode listed;
    bool accepted = true;
    if (modeIndex > 0x7FFFFFFFu || !ModeAt(int(modeIndex), listed, true, accepted))
        return FALSE;
    FillDevMode(listed, *mode);
    return TRUE;
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags)
{
    std::lock_guard<std::mutex> guard(s_Lock);
    Win32DisplayChange change = {mode != nullptr, {0, 0, 0, 0}, flags, LONG(DISP_CHANGE_SUCCESSFUL)};
    if (mode != nullptr)
    {
        change.mode = {int(mode->dmPelsWidth), int(mode->dmPelsHeight), int(mode->dmBitsPerPel),
                       int(mode->dmDisplayFrequency)};
        Win32DisplayMode found;
        if (!FindRequested(*mode, (flags & CDS_TEST) != 0, found))
            change.result = DISP_CHANGE_BADMODE;
        else if ((flags & CDS_TEST) == 0)
        {
            s_CurrentDisplayMode = found;
            s_Changed = true;
        }
    }
    else if ((flags & CDS_TEST) == 0)
        s_Changed = false;
    if (s_Testing && (flags & CDS_TEST) == 0)
        s_Changes.push_back(change);
    return change.result;
}

int GetSystemMetrics(int index)
{
    std::lock_guard<std::mutex> guard(s_Lock);
    const Win32DisplayMode current = CurrentMode();
    const RECT virtualScreen = s_Testing ? s_TestVirtualScreen : RECT{0, 0, current.width, current.height};
    switch (index)
    {
    case SM_CXSCREEN: return current.width;
    case SM_CYSCREEN: return current.height;
    case SM_XVIRTUALSCREEN: return virtualScreen.left;
    case SM_YVIRTUALSCREEN: return virtualScreen.top;
    case SM_CXVIRTUALSCREEN: return virtualScreen.right - virtualScreen.left;
    case SM_CYVIRTUALSCREEN: return virtualScreen.bottom - virtualScreen.top;
    case SM_CXCURSOR:
    case SM_CYCURSOR: return kSystemCursorSize;
    default: return 0;
    }
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD) { return rect != nullptr ? TRUE : FALSE; }

void SetDisplayModesForTesting(const Win32TestDisplayMode* modes, int count, const Win32DisplayMode& desktop,
                               const RECT& virtualScreen)
{
    std::lock_guard<std::mutex> guard(s_Lock);
    s_Testing = count >= 0;
    s_TestModes.assign(modes, modes + (count > 0 ? count : 0));
    s_TestDesktop = desktop;
    s_TestVirtualScreen = virtualScreen;
    s_Changes.clear();
    s_Changed = false;
}

int GetDisplayChangeCountForTesting()
{
    std::lock_guard<std::mutex> guard(s_Lock);
    return int(s_Changes.size());
}

Win32DisplayChange GetDisplayChangeForTesting(int index)
{
    std::lock_guard<std::mutex> guard(s_Lock);
    return s_Changes.at(size_t(index));
}
