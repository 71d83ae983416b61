#include "Platform/Win32/XInput.h"
#include <SDL.h>
#include <cstring>

namespace
{
const int kMaxUsers = 4;

struct UserSlot
{
    SDL_GameController* controller;
    SDL_JoystickID id;
    XINPUT_GAMEPAD last;
    DWORD packet;
};
UserSlot s_Users[kMaxUsers];
int s_OpenCount = 0;

void CloseSlot(UserSlot& slot)
{
    if (slot.controller != nullptr)
        SDL_GameControllerClose(slot.controller);
    memset(&slot, 0, sizeof(slot));
}

bool IsAssigned(SDL_JoystickID id)
{
    for (const UserSlot& slot : s_Users)
    {
        if (slot.controller != nullptr && slot.id == id)
            return true;
    }
    return false;
}

// Frees the indices of disconnected controllers, then gives new controllers the lowest free
// indices in device order (the order SDL saw them connect).
void RefreshUsers()
{
    SDL_GameControllerUpdate();
    for (UserSlot& slot : s_Users)
    {
        if (slot.controller != nullptr && !SDL_GameControllerGetAttached(slot.controller))
            CloseSlot(slot);
    }
    const int count = SDL_NumJoysticks();
    for (int device = 0; device < count; ++device)
    {
        // The assignment check first: SDL's controller check searches its whole mapping list.
        if (IsAssigned(SDL_JoystickGetDeviceInstanceID(device)) || !SDL_IsGameController(device))
            continue;
        UserSlot* free = nullptr;
        for (UserSlot& slot : s_Users)
        {
            if (slot.controller == nullptr)
            {
                free = &slot;
                break;
            }
        }
        if (free == nullptr)
            return;
        SDL_GameController* controller = SDL_GameControllerOpen(device);
        if (controller == nullptr)
            continue;
        free->controller = controller;
        free->id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        free->packet = 1;
    }
}

struct ButtonBit
{
    SDL_GameControllerButton button;
    WORD bit;
};
const ButtonBit kButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT}, {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
    {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK}, {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER}, {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
    {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B}, {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
    {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
};

// SDL's stick axes grow downwards; the pad's upwards: -32768..32767 maps onto 32767..-32768.
int16_t Upwards(int16_t value) { return int16_t(-1 - int(value)); }
// SDL's triggers run 0..32767; the pad's 0..255.
BYTE Trigger(int16_t value) { return value <= 0 ? 0 : BYTE(value >> 7); }

XINPUT_GAMEPAD ReadPad(SDL_GameController* controller)
{
    XINPUT_GAMEPAD pad;
    memset(&pad, 0, sizeof(pad));
    for (const ButtonBit& entry : kButtons)
    {
        if (SDL_GameControllerGetButton(controller, entry.button))
            pad.wButtons = WORD(pad.wButtons | entry.bit);
    }
    pad.bLeftTrigger = Trigger(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    pad.bRightTrigger = Trigger(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    pad.sThumbLX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    pad.sThumbLY = Upwards(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY));
    pad.sThumbRX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTX);
    pad.sThumbRY = Upwards(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTY));
    return pad;
}
}

DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state)
{
    if (userIndex >= DWORD(kMaxUsers) || state == nullptr)
        return ERROR_BAD_ARGUMENTS;
    if (s_OpenCount == 0)
        return ERROR_DEVICE_NOT_CONNECTED;
    RefreshUsers();
    UserSlot& slot = s_Users[userIndex];
    if (slot.controller == nullptr)
        return ERROR_DEVICE_NOT_CONNECTED;
    const XINPUT_GAMEPAD pad = ReadPad(slot.controller);
    if (memcmp(&pad, &slot.last, sizeof(pad)) != 0)
    {
        slot.last = pad;
        ++slot.packet;
    }
    state->dwPacketNumber = slot.packet;
    state->Gamepad = pad;
    return ERROR_SUCCESS;
}

bool OpenXInputModule()
{
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return false;
    ++s_OpenCount;
    return true;
}

void CloseXInputModule()
{
    if (s_OpenCount == 0)
        return;
    if (--s_OpenCount == 0)
    {
        for (UserSlot& slot : s_Users)
            CloseSlot(slot);
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}
