#pragma once
// The start-up configuration dialog: resolution, windowed mode and quality level, and the
// re-binding of the input manager's key and joystick axes, all kept in PlayerPrefs. Main thread.
#include "Platform/Win32/Dialog.h"
#include "Runtime/Input/InputManager.h"

// False only when the user chose "Quit". Shown by the player settings' displayResolutionDialog
// (1 always, 2 while Shift, Control or Alt is held); the PlayerPrefs resolution, full-screen
// and quality values are reset to the defaults first. With no display and no message-wait
// driver nobody could answer the dialog: it then returns true at once, after the reset.
bool ShowConfigurationDialog();
// Applies the stored key and joystick re-bindings to the input manager's axes.
void LoadInputBindingsFromPlayerPrefs();
INT_PTR ConfigurationDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void EditInputBinding(HWND dialog, HWND list, int row, bool secondaryColumn);
// Runs the capture prompt for the row; key, joystick and axis start at -1. True only when a
// joystick axis moved (key axes give the key code, with the result false).
bool CaptureInputForRow(HWND owner, int row, int& keyCode, int& joystick, int& axis);

struct JoystickAxisValues
{
    float values[InputManager::kJoystickRowCount][InputManager::kJoystickAxisCount];
};
// The input manager's joystick table.
void ReadJoystickAxisValues(JoystickAxisValues& values);
// The axis of rows 1 and up that changed by at least 0.3 and most (the first one on a tie).
bool FindMovedJoystickAxis(const JoystickAxisValues& snapshot, const JoystickAxisValues& current, int& joystick, int& axis);
