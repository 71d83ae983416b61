/*
 * Holds one atomic byte per virtual key, with a held bit and a toggle bit. SetWin32KeyState writes
 * it, and both getters read it through StateOf, which merges the left and right modifier keys into
 * the generic ones.
 */
#include "Platform/Win32/KeyboardState.h"
#include <atomic>

namespace
{
enum : unsigned char { kHeld = 0x80, kToggled = 0x01 };
std::atomic<unsigned char> s_Keys[256];

unsigned char StateOf(int virtualKey)
{
    if (virtualKey <= 0 || virtualKey > 255)
        return 0;
    unsigned char state = s_Keys[virtualKey].load();
    // Only the held bit is merged; a generic key keeps its own toggle bit.
    auto either = [](int left, int right) { return (s_Keys[left].load() | s_Keys[right].load()) & kHeld; };
    if (virtualKey == int(VK_SHIFT))
        state |= either(VK_LSHIFT, VK_RSHIFT);
    else if (virtualKey == int(VK_CONTROL))
        state |= either(VK_LCONTROL, VK_RCONTROL);
    else if (virtualKey == int(VK_MENU))
        state |= either(VK_LMENU, VK_RMENU);
    return state;
}
}

SHORT GetAsyncKeyState(int virtualKey)
{
    return (StateOf(virtualKey) & kHeld) ? SHORT(0x8000) : SHORT(0);
}

SHORT GetKeyState(int virtualKey)
{
    const unsigned char state = StateOf(virtualKey);
    // 0xFF80 makes the SHORT negative: held and toggled gives 0xFF81, or -127.
    return SHORT(((state & kHeld) ? 0xFF80 : 0) | (state & kToggled));
}

void SetWin32KeyState(int virtualKey, bool down)
{
    if (virtualKey <= 0 || virtualKey > 255)
        return;
    unsigned char state = s_Keys[virtualKey].load();
    // Only a change from up to down flips the toggle, so repeated down reports of a held key leave
    // it alone.
    if (down && !(state & kHeld))
        state ^= kToggled;
    state = down ? (state | kHeld) : (state & ~kHeld);
    s_Keys[virtualKey].store(state);
}

void ResetWin32KeyState()
{
    for (auto& key : s_Keys)
        key.store(0);
}
