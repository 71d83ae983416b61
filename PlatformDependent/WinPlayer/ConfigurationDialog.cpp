// Contents: PlayerPrefs keys and input rows; ShowConfigurationDialog; the dialog procedure;
// the input list and its re-binding through the capture prompt.
#include "PlatformDependent/WinPlayer/ConfigurationDialog.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "Platform/Win32/KeyboardState.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Win32Backend.h"
#include "PlatformDependent/Win/DialogTabs.h"
#include "PlatformDependent/Win/File.h"
#include "PlatformDependent/Win/Input.h"
#include "PlatformDependent/Win/PathUnicodeConversion.h"
#include "PlatformDependent/WinPlayer/ConfigurationDialogResources.h"
#include "PlatformDependent/WinPlayer/PlayerPrefs.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/DataPaths.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// These four keys carry the choices between ShowConfigurationDialog, which writes the defaults,
// InitDialog, which reads them, and Play, which stores the selection. Changing a text loses the
// values stored under it.
const char kWidthKey[] = "Screenmanager Resolution Width";
const char kHeightKey[] = "Screenmanager Resolution Height";
const char kFullscreenKey[] = "Screenmanager Is Fullscreen mode";
const char kQualityKey[] = "VornaGraphicsQuality";
// The least change of an axis value, in either direction, that counts as a deliberate move while a
// binding is captured.
const float kJoystickMoveThreshold = 0.3f;

// Filled before the dialog opens. Play uses the selection index of the resolution list as an index
// into this list, so both must keep the same order.
ScreenManager::Resolutions s_Resolutions;
HBITMAP s_Banner = nullptr;
DialogTabs s_Tabs;

// One line of the input list: an index into the input manager's axes and which direction of that
// axis the line stands for.
struct InputRow
{
    int axisIndex;
    bool negative;
};

bool IsListedAxis(const InputAxis& axis)
{
    return axis.type == InputAxis::kKeyOrMouseButton || axis.type == InputAxis::kJoystickAxis;
}

// Row k of the input list: each key or joystick axis in order, its negative direction after it.
bool FindInputRow(int row, InputRow& found)
{
    const InputManager::Axes& axes = GetInputManager().GetAxes();
    int k = 0;
    for (int i = 0; i < int(axes.size()); ++i)
    {
        if (!IsListedAxis(axes[size_t(i)]))
            continue;
        // The counter advances for each row passed, matched or not. If axis 0 is a key axis with a
        // negative button, axis 1 is not listed and axis 2 is a joystick axis without one, then
        // row 0 is axis 0 positive, row 1 is axis 0 negative and row 2 is axis 2. A negative row
        // number matches nothing.
        if (k++ == row)
        {
            found = InputRow{i, false};
            return true;
        }
        if (axes[size_t(i)].negativeButton != 0 && k++ == row)
        {
            found = InputRow{i, true};
            return true;
        }
    }
    return false;
}

// Must count by the same rule as FindInputRow, two rows for an axis with a negative button and one
// otherwise, or the list would lose rows at its end.
int CountInputRows()
{
    int rows = 0;
    for (const InputAxis& axis : GetInputManager().GetAxes())
        if (IsListedAxis(axis))
            rows += axis.negativeButton != 0 ? 2 : 1;
    return rows;
}

EngineString ButtonName(int code)
{
    // Names for display only. The preferences store the KeyToString text instead, because loading
    // reads it back with StringToKey.
    switch (code)
    {
    case 323: return "Left Mouse";
    case 324: return "Right Mouse";
    case 325: return "Middle Mouse";
    default: return KeyToString(code);
    }
}

WideString Wide(const EngineString& text)
{
    WideString wide;
    ConvertUTF8ToWideString(text.c_str(), int(text.size()), wide);
    return wide;
}

EngineString JoystickAxisText(int joystick, int axis) { return Format("Joystick %d axis %d", joystick, axis); }

// Decimal text as the Parts' numbers are: optional sign, digits with at most one '.' or ','.
bool IsStringNumber(const EngineString& text)
{
    // Skips one leading sign, so a sign further on is rejected as a non-digit.
    size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    int digits = 0, separators = 0;
    for (; i < text.size(); ++i)
    {
        if (text[i] >= '0' && text[i] <= '9')
            ++digits;
        else if ((text[i] == '.' || text[i] == ',') && separators++ == 0)
            continue;
        else
            return false;
    }
    // "-1" and "0,5" pass; "1.2.3" fails at its second separator; "-" and "." reach this point but
    // have no digit.
    return digits > 0;
}

void SetCellText(HWND list, int row, int column, const EngineString& text)
{
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.iSubItem = column;
    // The structure wants a writable pointer, but setting a text only reads from it.
    item.pszText = const_cast<char*>(text.c_str());
    SendMessage(list, LVM_SETITEMTEXTA, WPARAM(row), LPARAM(&item));
}

void FillInputList(HWND list)
{
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_BORDERSELECT);
    RECT client = {};
    GetClientRect(list, &client);
    // The client rectangle starts at 0, so its right edge is the width. A list 320 pixels wide
    // gets three columns of 100, with 20 left over.
    const int width = (client.right - 20) / 3;
    const char* const titles[] = {"Control", "Primary", "Secondary"};
    for (int c = 0; c < 3; ++c)
    {
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.cx = width;
        column.pszText = const_cast<char*>(titles[c]);
        column.iSubItem = c;
        SendMessage(list, LVM_INSERTCOLUMNA, WPARAM(c), LPARAM(&column));
    }
    const int rows = CountInputRows();
    SendMessage(list, LVM_SETITEMCOUNT, WPARAM(rows), 0);
    const InputManager::Axes& axes = GetInputManager().GetAxes();
    for (int row = 0; row < rows; ++row)
    {
        InputRow r;
        if (!FindInputRow(row, r))
            break;
        const InputAxis& axis = axes[size_t(r.axisIndex)];
        const EngineString name = axis.GetDescriptiveName(r.negative);
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        // The item index equals the row number of FindInputRow. A double-click reports this index,
        // and EditInputBinding looks the axis up by it, so the list must not be sorted or filtered
        // on its own.
        item.iItem = row;
        item.pszText = const_cast<char*>(name.c_str());
        SendMessage(list, LVM_INSERTITEMA, 0, LPARAM(&item));
        // A joystick axis has no secondary binding: its third column stays empty, and
        // EditInputBinding refuses to edit that column.
        if (axis.type == InputAxis::kJoystickAxis)
        {
            SetCellText(list, row, 1, JoystickAxisText(axis.joyNum, axis.axis));
            SetCellText(list, row, 2, "");
        }
        else
        {
            SetCellText(list, row, 1, ButtonName(r.negative ? axis.negativeButton : axis.positiveButton));
            SetCellText(list, row, 2, ButtonName(r.negative ? axis.altNegativeButton : axis.altPositiveButton));
        }
    }
}

void PlaceBanner(HWND dialog)
{
    HWND control = GetDlgItem(dialog, kBannerControlID);
    SendMessage(control, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(s_Banner));
    BITMAP info = {};
    RECT r = {};
    // When either size cannot be read, the image stays set and the control keeps its place.
    if (!GetObjectW(s_Banner, int(sizeof(info)), &info) || !GetWindowRect(control, &r))
        return;
    POINT topLeft = {r.left, r.top};
    // GetWindowRect gives screen coordinates, while SetWindowPos places a child relative to its
    // parent's client area. One mapped corner is enough, since the size comes from the
    // differences.
    MapWindowPoints(nullptr, dialog, &topLeft, 1);
    const LONG width = r.right - r.left, height = r.bottom - r.top;
    if (width <= info.bmWidth && height <= info.bmHeight)
        return;
    // Shrunk to the bitmap in each direction where it is larger, centred in the old rectangle.
    const LONG newWidth = std::min(width, info.bmWidth), newHeight = std::min(height, info.bmHeight);
    // A control of 400 x 100 at (10, 10) with a bitmap of 300 x 120 becomes 300 x 100 at (60, 10):
    // narrowed and centred across, unchanged in height.
    SetWindowPos(control, nullptr, topLeft.x + (width - newWidth) / 2, topLeft.y + (height - newHeight) / 2, newWidth,
                 newHeight, SWP_NOZORDER);
}

void InitDialog(HWND dialog)
{
    static const char* const titles[] = {"Graphics", "Input"};
    static const char* const pages[] = {MAKEINTRESOURCEA(kGraphicsPageID), MAKEINTRESOURCEA(kInputPageID), nullptr};
    // The tabs come first because the lists and the check box filled below are fetched from their
    // pages through GetPageItem.
    s_Tabs.Init(GetDlgItem(dialog, kTabControlID), titles, pages, 0, &ConfigurationDialogProc);
    CentreWindowOnParent(dialog);
    SetForegroundWindow(dialog);
    if (s_Banner != nullptr)
        PlaceBanner(dialog);
    const PlayerSettings& settings = GetPlayerSettings();
    const WideString title = Wide(settings.m_ProductName + " Configuration");
    SetWindowTextW(dialog, title.c_str());

    HWND resolutions = s_Tabs.GetPageItem(0, kResolutionListID);
    for (const ScreenManager::Resolution& r : s_Resolutions)
        SendMessage(resolutions, CB_ADDSTRING, 0,
                    LPARAM(Format("%i x %i%s", r.width, r.height, r.width < r.height ? " (rotated)" : "").c_str()));
    // The wanted size need not be in the list, so the closest entry is preselected.
    const int closest = FindClosestResolution(s_Resolutions, PlayerPrefs::GetInt(kWidthKey, settings.m_DefaultScreenWidth),
                                              PlayerPrefs::GetInt(kHeightKey, settings.m_DefaultScreenHeight));
    SendMessage(resolutions, CB_SETCURSEL, WPARAM(closest), 0);

    HWND quality = s_Tabs.GetPageItem(0, kQualityListID);
    const QualitySettings* levels = GetQualitySettingsPtr();
    // Without quality settings the list stays empty and the index falls back to 0.
    const int current = levels != nullptr ? levels->GetCurrentIndex() : 0;
    if (levels != nullptr)
        for (const EngineString& name : levels->GetNames())
            SendMessage(quality, CB_ADDSTRING, 0, LPARAM(name.c_str()));
    SendMessage(quality, CB_SETCURSEL, WPARAM(PlayerPrefs::GetInt(kQualityKey, current)), 0);

    const bool fullscreen = PlayerPrefs::GetInt(kFullscreenKey, settings.m_DefaultIsFullScreen ? 1 : 0) != 0;
    // The check box says "windowed" while the preference says "fullscreen", so the value is
    // inverted here and inverted back in Play.
    SendMessage(s_Tabs.GetPageItem(0, kWindowedCheckID), BM_SETCHECK, fullscreen ? BST_UNCHECKED : BST_CHECKED, 0);
    InputInit(dialog);
    FillInputList(s_Tabs.GetPageItem(1, kInputListID));
}

// Stores what the controls show and closes the dialog with IDOK. The controls live on the tab
// pages, so they must all be read before the tabs are destroyed.
void Play(HWND dialog)
{
    const int selected = int(SendMessage(s_Tabs.GetPageItem(0, kResolutionListID), CB_GETCURSEL, 0, 0));
    // With nothing selected the message returns -1. The stored width and height then stay as they
    // were.
    if (selected >= 0 && selected < int(s_Resolutions.size()))
    {
        PlayerPrefs::SetInt(kWidthKey, s_Resolutions[size_t(selected)].width);
        PlayerPrefs::SetInt(kHeightKey, s_Resolutions[size_t(selected)].height);
    }
    const QualitySettings* levels = GetQualitySettingsPtr();
    const int quality = int(SendMessage(s_Tabs.GetPageItem(0, kQualityListID), CB_GETCURSEL, 0, 0));
    const bool valid = levels != nullptr && quality >= 0 && quality < levels->GetLevelCount();
    // An index outside the levels is replaced by the current level, or by 0 when there are no
    // quality settings.
    PlayerPrefs::SetInt(kQualityKey, valid ? quality : (levels != nullptr ? levels->GetCurrentIndex() : 0));
    const bool windowed = SendMessage(s_Tabs.GetPageItem(0, kWindowedCheckID), BM_GETCHECK, 0, 0) == LRESULT(BST_CHECKED);
    PlayerPrefs::SetInt(kFullscreenKey, windowed ? 0 : 1);
    s_Tabs.Destroy();
    EndDialog(dialog, IDOK);
}

// Handles no message itself, which leaves everything to the default dialog handling. The outcome
// of the prompt is found by the loop in CaptureInputForRow, not here.
INT_PTR PromptProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
}

// The banner, or null when the file is missing or refused. A special file or one beyond the
// bitmap loader's bound is never waited on or read; the dialog then opens without its banner
// and the log says why (a missing file is no error).
static HBITMAP LoadConfigurationDialogBanner(const EngineString& path)
{
    HBITMAP banner = reinterpret_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    // The error code is read at once, before another call can replace it.
    const DWORD error = banner == nullptr ? GetLastError() : ERROR_SUCCESS;
    if (error == ERROR_ACCESS_DENIED || error == ERROR_FILE_TOO_LARGE)
    {
        const char* reason =
            DescribeRegularFileResult(error == ERROR_FILE_TOO_LARGE ? kRegularFileTooLarge : kRegularFileNotRegular);
        DebugStringToFile(Format("The banner '%s' is not used: %s.", path.c_str(), reason).c_str(), 0,
                          "PlatformDependent/WinPlayer/ConfigurationDialog", __LINE__, kError);
    }
    return banner;
}

// Returns true when the player should go on, also when no dialog is due, and false only when the
// user cancelled.
bool ShowConfigurationDialog()
{
    const PlayerSettings& settings = GetPlayerSettings();
    const int mode = settings.m_DisplayResolutionDialog;
    // GetKeyState sets the high bit of its result while a key is down, which makes the value
    // negative.
    const bool modifier = GetKeyState(int(VK_SHIFT)) < 0 || GetKeyState(int(VK_CONTROL)) < 0 || GetKeyState(int(VK_MENU)) < 0;
    // Mode 1 asks every time, mode 2 only while Shift, Control or Alt is held; with other values
    // the function returns before it touches a preference.
    if (mode != 1 && !(mode == 2 && modifier))
        return true;
    const QualitySettings* levels = GetQualitySettingsPtr();
    // Written before the display check, so a run without a display goes on with the defaults.
    // InitDialog reads the same keys, so the dialog opens on these values too.
    PlayerPrefs::SetInt(kWidthKey, settings.m_DefaultScreenWidth);
    PlayerPrefs::SetInt(kHeightKey, settings.m_DefaultScreenHeight);
    PlayerPrefs::SetInt(kFullscreenKey, settings.m_DefaultIsFullScreen ? 1 : 0);
    PlayerPrefs::SetInt(kQualityKey, levels != nullptr ? levels->GetCurrentIndex() : 0);
    if (!GetWin32Backend().HasDisplay() && !HasMessageWaitDriver())
        return true;

    RegisterConfigurationDialogResources();
    // Saved bindings must be in the axis table before the dialog opens, since FillInputList shows
    // what the table holds.
    LoadInputBindingsFromPlayerPrefs();
    s_Resolutions = GetScreenManagerPtr() != nullptr ? GetScreenManager().GetResolutions() : ScreenManager::Resolutions();
    s_Banner = LoadConfigurationDialogBanner(GetAppDataPath() + "/ScreenSelector.bmp");
    // Blocks until EndDialog is called. The banner is shown by a control of the dialog, so it may
    // be deleted only after this returns.
    const INT_PTR result = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(kConfigurationDialogID), nullptr, &ConfigurationDialogProc, 0);
    if (s_Banner != nullptr)
        DeleteObject(s_Banner);
    s_Banner = nullptr;
    s_Tabs.Destroy();
    // DialogBoxParamW returns -1 when the dialog cannot be created. That is not IDCANCEL, so the
    // player goes on in that case as well.
    return result != IDCANCEL;
}

// Routes the dialog's messages: set-up, tab changes, double-clicks that start a re-binding, and
// the two closing buttons. Unhandled messages return 0 and get the default treatment.
INT_PTR ConfigurationDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_INITDIALOG:
        InitDialog(window);
        return 1;
    case WM_NOTIFY:
    {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom == uintptr_t(kTabControlID))
            return s_Tabs.HandleNotify(header);
        if (header->idFrom == uintptr_t(kInputListID) && header->code == NM_DBLCLK)
        {
            const NMITEMACTIVATE* activate = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
            // Column 0 holds the control's name and cannot be edited; columns 1 and 2 are the
            // primary and the secondary binding.
            if (activate->iSubItem == 1 || activate->iSubItem == 2)
            {
                EditInputBinding(window, header->hwndFrom, activate->iItem, activate->iSubItem == 2);
                return 1;
            }
        }
        return 0;
    }
    case WM_COMMAND:
        // The low word is the command's identifier. Escape and the close box also arrive as
        // IDCANCEL, sent by the dialog manager.
        if (LOWORD(wParam) == IDOK)
            Play(window);
        else if (LOWORD(wParam) == IDCANCEL)
        {
            s_Tabs.Destroy();
            EndDialog(window, IDCANCEL);
        }
        return 1;
    default:
        return 0;
    }
}

// Overrides the axis table with saved bindings, under the names EditInputBinding writes. Axes of
// the same kind that share a name also share their saved values.
void LoadInputBindingsFromPlayerPrefs()
{
    for (InputAxis& axis : GetInputManager().GetAxes())
    {
        const EngineString& n = axis.m_Name;
        if (axis.type == InputAxis::kKeyOrMouseButton)
        {
            int* const buttons[] = {&axis.positiveButton, &axis.negativeButton, &axis.altPositiveButton, &axis.altNegativeButton};
            // The axis name follows without a space, so "Fire" is stored under "__Input Key
            // PosFire"; the joystick keys below do end in a space. Both places must build the
            // names alike.
            const char* const keys[] = {"__Input Key Pos", "__Input Key Neg", "__Input Key Alt Pos", "__Input Key Alt Neg"};
            for (int i = 0; i < 4; ++i)
                if (const int code = StringToKey(PlayerPrefs::GetString(keys[i] + n)))
                    *buttons[i] = code;
        }
        else if (axis.type == InputAxis::kJoystickAxis)
        {
            const EngineString joystick = PlayerPrefs::GetString("__Input Joystick Number " + n);
            const EngineString number = PlayerPrefs::GetString("__Input Joystick Axis " + n);
            // The two numbers are checked separately, so one may be taken from the preferences
            // while the other keeps its present value.
            if (IsStringNumber(joystick))
                axis.joyNum = StringToInt(joystick.c_str());
            if (IsStringNumber(number))
                axis.axis = StringToInt(number.c_str());
        }
    }
}

void EditInputBinding(HWND dialog, HWND list, int row, bool secondaryColumn)
{
    InputRow r;
    // A double-click below the last item reports row -1, which is not found and ends here.
    if (!FindInputRow(row, r))
        return;
    InputAxis& axis = GetInputManager().GetAxes()[size_t(r.axisIndex)];
    if (!IsListedAxis(axis) || (axis.type == InputAxis::kJoystickAxis && secondaryColumn))
        return;
    int keyCode, joystick, axisIndex;
    const bool moved = CaptureInputForRow(dialog, row, keyCode, joystick, axisIndex);
    // The capture ran its own loop: the axis table may not have changed, but look the axis up again.
    InputAxis& target = GetInputManager().GetAxes()[size_t(r.axisIndex)];
    if (target.type == InputAxis::kJoystickAxis)
    {
        if (!moved)
            return;
        target.joyNum = joystick;
        target.axis = axisIndex;
        SetCellText(list, row, 1, JoystickAxisText(joystick, axisIndex));
        PlayerPrefs::SetString("__Input Joystick Number " + target.m_Name, IntToString(joystick));
        PlayerPrefs::SetString("__Input Joystick Axis " + target.m_Name, IntToString(axisIndex));
        return;
    }
    // The code is still -1 when the capture ended without a key, for instance because the program
    // is quitting.
    if (keyCode < 0)
        return;
    // Picks one of four buttons by column and direction: the secondary column of a negative row
    // changes altNegativeButton. The reference lets the assignment below write straight into the
    // axis table.
    int& button = secondaryColumn ? (r.negative ? target.altNegativeButton : target.altPositiveButton)
                                  : (r.negative ? target.negativeButton : target.positiveButton);
    button = keyCode;
    SetCellText(list, row, secondaryColumn ? 2 : 1, ButtonName(keyCode));
    // All four buttons are saved, not just the changed one, so the stored set matches the axis as
    // a whole.
    PlayerPrefs::SetString("__Input Key Pos" + target.m_Name, KeyToString(target.positiveButton));
    PlayerPrefs::SetString("__Input Key Neg" + target.m_Name, KeyToString(target.negativeButton));
    PlayerPrefs::SetString("__Input Key Alt Pos" + target.m_Name, KeyToString(target.altPositiveButton));
    PlayerPrefs::SetString("__Input Key Alt Neg" + target.m_Name, KeyToString(target.altNegativeButton));
}

void ReadJoystickAxisValues(JoystickAxisValues& values)
{
    const InputManager& input = GetInputManager();
    for (unsigned row = 0; row < unsigned(InputManager::kJoystickRowCount); ++row)
        for (unsigned axis = 0; axis < unsigned(InputManager::kJoystickAxisCount); ++axis)
            values.values[row][axis] = input.GetJoystickAxis(row, axis);
}

// Finds the axis that moved furthest since the snapshot. Comparing with the snapshot instead of
// with 0 means that an axis resting away from its centre does not count. Both outputs are left
// untouched when nothing moved enough.
bool FindMovedJoystickAxis(const JoystickAxisValues& snapshot, const JoystickAxisValues& current, int& joystick, int& axis)
{
    float largest = 0.0f;
    bool found = false;
    // Row 0 is not searched, so a reported joystick number is at least 1.
    for (int row = 1; row < InputManager::kJoystickRowCount; ++row)
        for (int a = 0; a < InputManager::kJoystickAxisCount; ++a)
        {
            const float change = std::fabs(current.values[row][a] - snapshot.values[row][a]);
            // With changes of 0.2, 0.4 and 0.9 the first is under the threshold and the last wins.
            // On equal changes the earlier axis is kept.
            if (change >= kJoystickMoveThreshold && (!found || change > largest))
            {
                largest = change;
                joystick = row;
                axis = a;
                found = true;
            }
        }
    return found;
}

// Shows a prompt and runs its own message loop until a binding is found, the user gives up or the
// program quits. The result is true only for a moved joystick axis; a captured key returns false,
// so callers must look at keyCode.
bool CaptureInputForRow(HWND owner, int row, int& keyCode, int& joystick, int& axis)
{
    keyCode = joystick = axis = -1;
    InputRow r;
    if (!FindInputRow(row, r))
        return false;
    InputManager& input = GetInputManager();
    const InputAxis& target = input.GetAxes()[size_t(r.axisIndex)];
    // Kept in a local variable because the loop needs the kind after messages have been
    // dispatched, when the reference into the table should no longer be relied on.
    const bool joystickAxis = target.type == InputAxis::kJoystickAxis;
    const EngineString prompt = joystickAxis
        ? "Move the joystick axis for:\r\n" + target.GetDescriptiveName(r.negative) + " or press escape"
        : "Press a button or key for:\r\n" + target.GetDescriptiveName(r.negative);

    HWND promptWindow = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kCapturePromptID), GetAncestor(owner, GA_ROOT), &PromptProc, 0);
    const WideString text = Wide(prompt);
    SetWindowTextW(GetDlgItem(promptWindow, kPromptTextID), text.c_str());
    ShowWindow(promptWindow, SW_SHOW);
    InputReattachWindow(promptWindow);
    ActivateInput();
    // Disabling the owner makes the prompt behave as modal: no second double-click can start
    // another capture inside this one.
    EnableWindow(owner, FALSE);

    JoystickAxisValues snapshot, current;
    bool firstPass = true, moved = false, quit = false;
    while (!quit)
    {
        MSG message;
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
        {
            if (message.message == WM_QUIT)
            {
                // PeekMessage has removed the quit message. Without posting it again, the outer
                // loop would never learn that the program is to end.
                PostQuitMessage(int(message.wParam)); // left for the caller's loop
                quit = true;
                break;
            }
            const bool forPrompt = message.hwnd == promptWindow || IsChild(promptWindow, message.hwnd);
            if (!forPrompt || !IsDialogMessage(promptWindow, &message))
            {
                TranslateMessage(&message);
                DispatchMessage(&message);
            }
            int handled = 0;
            // Input sees each message even when IsDialogMessage has used it up, so keys such as
            // Tab and Enter can be bound too.
            ProcessInputMessage(message.hwnd, message.message, message.wParam, message.lParam, &handled);
        }
        if (quit)
            break;
        PollInputBackend(false);
        // The first pass only records where the axes rest. Key presses are not examined until the
        // second pass.
        if (firstPass)
        {
            ReadJoystickAxisValues(snapshot);
            firstPass = false;
        }
        else if (!joystickAxis)
        {
            int code = 0;
            if (input.FindKeyDownThisFrame(code))
            {
                keyCode = code;
                break;
            }
        }
        else
        {
            ReadJoystickAxisValues(current);
            if (FindMovedJoystickAxis(snapshot, current, joystick, axis))
            {
                moved = true;
                break;
            }
            // Movement is tested first, so it wins over a cancel in the same pass. These keys
            // cancel a joystick row only; a key row takes whatever key is reported.
            if (input.GetKeyDown(27) || input.GetKeyDown(kMouseButtonKeyCode))
                break;
        }
        // Wakes on a message or after 20 milliseconds. The time limit matters because axes are
        // polled and may move without a message; the wait keeps the loop from spinning.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    // The owner is enabled before the prompt is destroyed. In the other order Windows would find
    // it disabled and activate some other window.
    EnableWindow(owner, TRUE);
    DeactivateInput();
    InputReattachWindow(owner);
    DestroyWindow(promptWindow);
    return moved;
}
