/*
 * Binds one library function at run time and answers through its pointer. A successful load sets
 * the pointer and unloading clears it; the query and the index search test that pointer, not the
 * library handle, so loading must come first.
 */
#include "PlatformDependent/Win/XInputLoader.h"
#include "Platform/Win32/Modules.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
typedef DWORD (*XInputGetStateFn)(DWORD userIndex, XINPUT_STATE* state);
HMODULE s_Library = nullptr;
XInputGetStateFn s_GetState = nullptr;
}

bool LoadXInput()
{
    s_Library = LoadLibraryA("xinput1_3.dll");
    if (s_Library == nullptr)
    {
        LogPrintf("XInput1_3.dll not found.\n");
        return false;
    }
    s_GetState = reinterpret_cast<XInputGetStateFn>(GetProcAddress(s_Library, "XInputGetState"));
    if (s_GetState == nullptr)
    {
        LogPrintf("XInput not found.\n");
        FreeLibrary(s_Library);
        s_Library = nullptr;
        return false;
    }
    return true;
}

void UnloadXInput()
{
    s_GetState = nullptr;
    if (s_Library != nullptr)
    {
        FreeLibrary(s_Library);
        s_Library = nullptr;
    }
}

DWORD XInputGetStateSafe(DWORD userIndex, XINPUT_STATE* state)
{
    return s_GetState != nullptr ? s_GetState(userIndex, state) : DWORD(ERROR_DEVICE_NOT_CONNECTED);
}

bool IsXInputDevicePath(const WCHAR* devicePath)
{
    // A null path skips the loop and gives false. Looking two characters ahead cannot pass the
    // terminator, because && stops at the first mismatch.
    for (const WCHAR* p = devicePath; p != nullptr && p[0] != 0; ++p)
    {
        if ((p[0] == 'I' && p[1] == 'G' && p[2] == '_') || (p[0] == 'i' && p[1] == 'g' && p[2] == '_'))
            return true;
    }
    return false;
}

bool FindFreeXInputUserIndex(unsigned usedMask, DWORD& index)
{
    if (s_GetState == nullptr)
        return false;
    for (DWORD user = 0; user < 4; ++user)
    {
        XINPUT_STATE state;
        // With usedMask 5 (bits 0 and 2), index 1 is queried first and then 3; 0 and 2 are skipped
        // without a query.
        if ((usedMask & (1u << user)) != 0 || s_GetState(user, &state) != ERROR_SUCCESS)
            continue;
        index = user;
        return true;
    }
    return false;
}
