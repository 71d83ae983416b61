/*
 * Turns a scancode into a virtual key by arithmetic where both numberings run in step, and by a
 * switch elsewhere. The function keeps no state, and keys it does not know yield code 0, on which
 * the key translation drops the event.
 */
#include "Platform/Win32/SDLKeyMapping.h"
#include "Platform/Win32/WindowMessages.h"

VirtualKey VirtualKeyForScancode(int s)
{
    // Scancode 7 gives 'A' + 7 - 4, which is 'D'.
    if (s >= 4 && s <= 29) // A-Z
        return {WPARAM('A' + s - 4), false};
    if (s >= 30 && s <= 38) // 1-9
        return {WPARAM('1' + s - 30), false};
    if (s >= 58 && s <= 69) // F1-F12
        return {WPARAM(VK_F1 + s - 58), false};
    // Scancodes leave a gap after F12 but the virtual keys do not: 104 gives VK_F1 + 12, which is
    // F13.
    if (s >= 104 && s <= 106) // F13-F15
        return {WPARAM(VK_F1 + 12 + s - 104), false};
    if (s >= 89 && s <= 97) // keypad 1-9
        return {WPARAM(VK_NUMPAD0 + 1 + s - 89), false};
    switch (s)
    {
    // The scancode of 0 follows that of 9, whereas the character '0' precedes '1', so it cannot
    // join the range above. Keypad 0 at 98 is apart for the same reason.
    case 39: return {'0', false};
    case 40: return {VK_RETURN, false};
    case 41: return {VK_ESCAPE, false};
    case 42: return {VK_BACK, false};
    case 43: return {VK_TAB, false};
    case 44: return {VK_SPACE, false};
    case 45: return {VK_OEM_MINUS, false};
    case 46: return {VK_OEM_PLUS, false};
    case 47: return {VK_OEM_4, false};
    case 48: return {VK_OEM_6, false};
    case 49: return {VK_OEM_5, false};
    case 51: return {VK_OEM_1, false};
    case 52: return {VK_OEM_7, false};
    case 53: return {VK_OEM_3, false};
    case 54: return {VK_OEM_COMMA, false};
    case 55: return {VK_OEM_PERIOD, false};
    case 56: return {VK_OEM_2, false};
    case 57: return {VK_CAPITAL, false};
    case 70: return {VK_SNAPSHOT, true};
    case 71: return {VK_SCROLL, false};
    case 72: return {VK_PAUSE, false};
    case 73: return {VK_INSERT, true};
    case 74: return {VK_HOME, true};
    case 75: return {VK_PRIOR, true};
    case 76: return {VK_DELETE, true};
    case 77: return {VK_END, true};
    case 78: return {VK_NEXT, true};
    case 79: return {VK_RIGHT, true};
    case 80: return {VK_LEFT, true};
    case 81: return {VK_DOWN, true};
    case 82: return {VK_UP, true};
    case 83: return {VK_NUMLOCK, true};
    case 84: return {VK_DIVIDE, true};
    case 85: return {VK_MULTIPLY, false};
    case 86: return {VK_SUBTRACT, false};
    case 87: return {VK_ADD, false};
    // Shares its code with the main Enter key; the extended flag alone tells them apart.
    case 88: return {VK_RETURN, true};
    case 98: return {VK_NUMPAD0, false};
    case 99: return {VK_DECIMAL, false};
    case 100: return {VK_OEM_102, false};
    case 101: return {VK_APPS, true};
    case 224: return {VK_CONTROL, false};
    case 225: return {VK_SHIFT, false};
    case 226: return {VK_MENU, false};
    case 227: return {VK_LWIN, true};
    case 228: return {VK_CONTROL, true};
    // Both Shift keys give the same result, so telling left from right needs the scancode.
    case 229: return {VK_SHIFT, false};
    case 230: return {VK_MENU, true};
    case 231: return {VK_RWIN, true};
    default: return {0, false};
    }
}
