#pragma once
// SDL virtual joysticks for tests and benchmarks (SDL's joystick subsystem must be running).
#include <SDL.h>

// Attaches and opens a virtual joystick; null when SDL refuses it.
inline SDL_Joystick* AttachVirtualJoystick(const char* name, int axes, int buttons, int hats,
                                           SDL_JoystickType type = SDL_JOYSTICK_TYPE_UNKNOWN, Uint16 vendor = 0,
                                           Uint16 product = 0)
{
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = Uint16(type);
    desc.naxes = Uint16(axes);
    desc.nbuttons = Uint16(buttons);
    desc.nhats = Uint16(hats);
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = name;
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    return device >= 0 ? SDL_JoystickOpen(device) : nullptr;
}

// Closes the joystick and unplugs its device.
inline void DetachVirtualJoystick(SDL_Joystick* joystick)
{
    if (joystick == nullptr)
        return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    SDL_JoystickClose(joystick);
    for (int device = 0; device < SDL_NumJoysticks(); ++device)
    {
        if (SDL_JoystickGetDeviceInstanceID(device) == id)
            SDL_JoystickDetachVirtual(device);
    }
}
