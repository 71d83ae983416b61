#pragma once
// The game-pad module of the stand-in ("xinput1_3.dll"), over SDL2's game controllers. Up to four
// controllers get user indices 0-3 in the order they connected; a disconnected controller frees
// its index. Main thread only.
#include <cstdint>
#include "Platform/Win32/Win32Types.h"

struct XINPUT_GAMEPAD
{
    WORD wButtons;
    BYTE bLeftTrigger;
    BYTE bRightTrigger;
    int16_t sThumbLX;
    int16_t sThumbLY; // up is positive
    int16_t sThumbRX;
    int16_t sThumbRY;
};
struct XINPUT_STATE
{
    DWORD dwPacketNumber; // changes whenever the pad data changes
    XINPUT_GAMEPAD Gamepad;
};
static_assert(sizeof(XINPUT_STATE) == 16, "the state record is 16 bytes");

enum : WORD
{
    XINPUT_GAMEPAD_DPAD_UP = 0x0001, XINPUT_GAMEPAD_DPAD_DOWN = 0x0002, XINPUT_GAMEPAD_DPAD_LEFT = 0x0004,
    XINPUT_GAMEPAD_DPAD_RIGHT = 0x0008, XINPUT_GAMEPAD_START = 0x0010, XINPUT_GAMEPAD_BACK = 0x0020,
    XINPUT_GAMEPAD_LEFT_THUMB = 0x0040, XINPUT_GAMEPAD_RIGHT_THUMB = 0x0080, XINPUT_GAMEPAD_LEFT_SHOULDER = 0x0100,
    XINPUT_GAMEPAD_RIGHT_SHOULDER = 0x0200, XINPUT_GAMEPAD_A = 0x1000, XINPUT_GAMEPAD_B = 0x2000,
    XINPUT_GAMEPAD_X = 0x4000, XINPUT_GAMEPAD_Y = 0x8000,
};

// ERROR_SUCCESS with the state of the controller at the user index, ERROR_DEVICE_NOT_CONNECTED
// when none has it, ERROR_BAD_ARGUMENTS for an index above 3 or a null state.
DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state);

// Start and stop of the module: SDL's game-controller subsystem, counted per load.
bool OpenXInputModule();
void CloseXInputModule();
