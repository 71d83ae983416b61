#pragma once
// The game-pad library, loaded by name when the joystick code starts, and the two helpers that
// tell its devices apart and hand out user indices. Main thread only.
#include "Platform/Win32/XInput.h"
#include "Runtime/Utilities/EngineString.h"

// Loads "xinput1_3.dll" and resolves "XInputGetState"; logs and returns false when either fails.
bool LoadXInput();
void UnloadXInput();
// The library's answer, or ERROR_DEVICE_NOT_CONNECTED when it is not loaded.
DWORD XInputGetStateSafe(DWORD userIndex, XINPUT_STATE* state);
// True when the device path names a game-pad interface ("IG_" or "ig_" in it).
bool IsXInputDevicePath(const WCHAR* devicePath);
// The first user index 0-3 whose bit is clear in usedMask and whose controller answers; false when
// the library is not loaded or no index is left.
bool FindFreeXInputUserIndex(unsigned usedMask, DWORD& index);
