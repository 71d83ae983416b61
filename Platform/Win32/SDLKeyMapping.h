#pragma once
// SDL2 scancodes (the USB usage numbers) to the virtual-key codes of key messages.
#include "Platform/Win32/Win32Types.h"

struct VirtualKey
{
    WPARAM code;   // 0: no virtual key for the scancode
    bool extended; // reported with bit 24 of lParam (right-hand Ctrl and Alt, the navigation block, ...)
};

// Shift, Ctrl and Alt map to VK_SHIFT, VK_CONTROL and VK_MENU as key messages carry them.
VirtualKey VirtualKeyForScancode(int scancode);
