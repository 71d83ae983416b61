#pragma once
// The keyboard's key state as the stand-in's back ends report it: a held bit per virtual
// key and the toggle bit of the lock keys. The generic VK_SHIFT, VK_CONTROL and VK_MENU
// read as held while either side is.
#include "Platform/Win32/WindowMessages.h"

typedef short SHORT;

// Bit 15 set (negative) while the key is held now.
SHORT GetAsyncKeyState(int virtualKey);
// Negative while held; bit 0 the toggle (caps lock, num lock, scroll lock on).
SHORT GetKeyState(int virtualKey);

// Back ends (and tests standing in for the keyboard): the key went down or up. A press
// flips the toggle bit. Keys outside 1-255 are ignored.
void SetWin32KeyState(int virtualKey, bool down);
// Every key released and every toggle off.
void ResetWin32KeyState();
