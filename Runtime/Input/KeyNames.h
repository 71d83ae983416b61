#pragma once
// The key numbering (KeyCode) and the names of keys, mouse buttons and joystick buttons.
// Codes 0-322 are keyboard keys, 323-329 mouse buttons 0-6, 330-349 button b of any
// joystick, 350-569 button b of joystick j (1-11) as 330 + 20 x j + b.
#include "Runtime/Utilities/EngineString.h"

enum
{
    kKeyCodeCount = 570,             // every key set holds exactly the codes 0-569
    kMouseButtonKeyCode = 323,       // "mouse 0"; mouse button n is 323 + n (n = 0-6)
    kAnyJoystickButtonKeyCode = 330, // "joystick button 0"
    kJoystickButtonKeyCode = 350,    // "joystick 1 button 0"
    kJoystickButtonsPerJoystick = 20,
};

// Fills the code-to-name and name-to-code maps once per process (a second call returns at
// once); the maps' memory is not accounted to the memory profiler's current root.
void BuildKeyNameTables();
// Frees both maps (the input manager's class clean-up); BuildKeyNameTables fills them again.
void CleanupKeyNameTables();
// Exact, case-sensitive lookup; 0 for a name that is not in the table (also the empty name).
int StringToKey(const EngineString& name);
// The code's name; empty for a code without one.
EngineString KeyToString(int code);
