/*
 * Translates between key codes and their names with two maps, filled together from a table of
 * keyboard rows and a few numbered loops. The code-to-name map is built first and the reverse map
 * is derived from it, so both hold the same pairs. Either lookup builds the maps on first use, and
 * after the clean-up the next lookup builds them again.
 */
#include "Runtime/Input/KeyNames.h"
#include <cstdio>
#include <functional>
#include <map>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/STLAllocator.h"

namespace
{
typedef std::map<int, EngineString, std::less<int>, stl_allocator<std::pair<const int, EngineString>, kMemResourceId> >
    CodeToName;
typedef std::map<EngineString, int, std::less<EngineString>, stl_allocator<std::pair<const EngineString, int>, kMemResourceId> >
    NameToCode;

CodeToName* s_CodeToName = nullptr;
NameToCode* s_NameToCode = nullptr;

// One row of names for consecutive codes. Unused entries are null and end the row: in the row that
// starts at 38, "&" is 38 and "0", ten places on, is 48.
struct NamedRange
{
    int firstCode;
    const char* names[24];
};

// The named keyboard codes in increasing order; each row names consecutive codes.
const NamedRange kNamedKeys[] = {
    {8, {"backspace", "tab"}},
    {12, {"clear", "return"}},
    {19, {"pause"}},
    {27, {"escape"}},
    {32, {"space", "!", "\"", "#", "$"}},
    {38, {"&", "'", "(", ")", "*", "+", ",", "-", ".", "/", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";"}},
    {60, {"<", "=", ">", "?", "@"}},
    {91, {"[", "\\", "]", "^", "_", "`"}},
    {127, {"delete"}},
    {256, {"[0]", "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]", "[.]", "[/]", "[*]", "[-]", "[+]",
           "enter", "equals"}},
    {273, {"up", "down", "right", "left", "insert", "home", "end", "page up", "page down"}},
    {282, {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12", "f13", "f14", "f15"}},
    {300, {"numlock", "caps lock", "scroll lock", "right shift", "left shift", "right ctrl", "left ctrl", "right alt",
           "left alt", "right cmd", "left cmd", "left super", "right super", "alt gr", "compose", "help",
           "print screen", "sys req", "break", "menu", "power", "euro", "undo"}},
};

// Restores the allocation root that BuildKeyNameTables suspends (the maps are process-wide).
struct SuspendAllocationRoot
{
    bool pushed = PushAllocationRoot(nullptr, false);
    ~SuspendAllocationRoot()
    {
        if (pushed)
            PopAllocationRoot();
    }
};
}

void BuildKeyNameTables()
{
    // One pointer is enough to test, because both maps are created and cleared together.
    if (s_CodeToName != nullptr)
        return;
    SuspendAllocationRoot suspend;
    s_CodeToName = VORNA_NEW(CodeToName, kMemResource)();
    s_NameToCode = VORNA_NEW(NameToCode, kMemResource)();
    CodeToName& names = *s_CodeToName;
    for (const NamedRange& range : kNamedKeys)
        for (int i = 0; i < 24 && range.names[i] != nullptr; ++i)
            names.emplace(range.firstCode + i, range.names[i]);
    // The letters take 97 to 122, the gap that the rows above leave between "`" (96) and "delete"
    // (127).
    for (char letter = 'a'; letter <= 'z'; ++letter)
        names.emplace(int(letter), EngineString(1, letter));
    char buffer[64];
    for (int n = 0; n <= 95; ++n)
    {
        std::snprintf(buffer, sizeof(buffer), "world %d", n);
        names.emplace(160 + n, buffer);
    }
    for (int n = 0; n <= 6; ++n)
    {
        std::snprintf(buffer, sizeof(buffer), "mouse %d", n);
        names.emplace(kMouseButtonKeyCode + n, buffer);
    }
    // Joystick 0 stands for any joystick. Button 3 of joystick 2 gets 330 + 20 x 2 + 3 = 373, and
    // the last pair gives 330 + 220 + 19 = 569, the highest code a key set holds.
    for (int j = 0; j <= 11; ++j)
        for (int b = 0; b < kJoystickButtonsPerJoystick; ++b)
        {
            if (j == 0)
                std::snprintf(buffer, sizeof(buffer), "joystick button %d", b);
            else
                std::snprintf(buffer, sizeof(buffer), "joystick %d button %d", j, b);
            names.emplace(kAnyJoystickButtonKeyCode + kJoystickButtonsPerJoystick * j + b, buffer);
        }
    s_NameToCode->clear();
    // Must follow all the insertions above. The walk is in code order and emplace keeps an
    // existing entry, so a name shared by two codes would map to the lower one.
    for (const auto& entry : names)
        s_NameToCode->emplace(entry.second, entry.first);
}

void CleanupKeyNameTables()
{
    VORNA_DELETE(s_CodeToName, kMemResource);
    VORNA_DELETE(s_NameToCode, kMemResource);
    // Null pointers make the next lookup rebuild the maps instead of reading freed ones.
    s_CodeToName = nullptr;
    s_NameToCode = nullptr;
}

// 0 is free to mean "not found", since the lowest code with a name is 8.
int StringToKey(const EngineString& name)
{
    if (s_NameToCode == nullptr)
        BuildKeyNameTables();
    auto it = s_NameToCode->find(name);
    return it != s_NameToCode->end() ? it->second : 0;
}

EngineString KeyToString(int code)
{
    if (s_CodeToName == nullptr)
        BuildKeyNameTables();
    auto it = s_CodeToName->find(code);
    return it != s_CodeToName->end() ? it->second : EngineString();
}
