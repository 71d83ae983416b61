/*
 * Reads single registry values, searching several roots in turn. The two Get functions try their
 * roots in a fixed order and return the first value that a Read function accepts, so a missing,
 * mistyped or empty value under one root passes the search on to the next. Each Read function
 * queries once and closes the key before judging the result, so the rejecting returns need no
 * clean-up. Nothing is cached: every call goes to the registry again.
 */
#include "PlatformDependent/Win/RegistryHelpers.h"
#include <cstdlib>
#include <cstring>

namespace
{
const DWORD kMaxStringBytes = 2048;

// The 64-bit view is tried only when the key does not open in the default view; a key that opens
// but lacks the value does not lead there.
bool OpenForReading(HKEY root, const char* key, HKEY& result)
{
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &result) == ERROR_SUCCESS)
        return true;
    return RegOpenKeyExA(root, key, 0, KEY_READ | KEY_WOW64_64KEY, &result) == ERROR_SUCCESS;
}
}

bool ReadRegistryDword(HKEY root, const char* key, const char* valueName, int& value)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = sizeof(DWORD), data = 0;
    const LONG result = RegQueryValueExA(handle, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    RegCloseKey(handle);
    // REG_BINARY data can have any length, so the size is checked too: 2 bytes would fill only
    // half of data. On failure value keeps what it held.
    if (result != ERROR_SUCCESS || size != sizeof(DWORD) || (type != REG_DWORD && type != REG_BINARY))
        return false;
    value = int(data);
    return true;
}

int GetRegistryDwordValue(const char* key, const char* valueName, int defaultValue)
{
    int value = 0;
    // A stored 0 counts as found and is returned instead of the default.
    if (ReadRegistryDword(HKEY_CURRENT_USER, key, valueName, value) ||
        ReadRegistryDword(HKEY_LOCAL_MACHINE, key, valueName, value))
        return value;
    return defaultValue;
}

bool ExpandEnvironmentStringsInto(const char* text, EngineString& expanded, size_t capacity)
{
    expanded.clear();
    for (const char* p = text; *p != 0; ++p)
    {
        const char* end = *p == '%' ? std::strchr(p + 1, '%') : nullptr;
        // A % without a partner is copied as it stands, so "50% off" is unchanged; "%%" gives an
        // empty name and fails the whole expansion.
        if (end == nullptr)
        {
            expanded += *p;
            continue;
        }
        const EngineString name(p + 1, end - p - 1);
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value == nullptr)
            return false;
        expanded += value;
        p = end;
    }
    return expanded.size() + 1 <= capacity;
}

bool ReadRegistryString(HKEY root, const char* key, const char* valueName, EngineString& value)
{
    HKEY handle = nullptr;
    if (!OpenForReading(root, key, handle))
        return false;
    char data[kMaxStringBytes + 1];
    DWORD type = 0, size = kMaxStringBytes - 1; // a value of 2048 bytes or more does not fit
    const LONG result = RegQueryValueExA(handle, valueName, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(handle);
    if (result != ERROR_SUCCESS || size == 0)
        return false;
    // size is at most 2047 here, so this write stays inside the array.
    data[size] = 0; // stored strings need not carry their terminator
    if (type == REG_MULTI_SZ && (size < 2 || data[size - 1] != 0 || data[size - 2] != 0))
        return false; // a multi-string ends with an empty string; without it the list is damaged
    if (type == REG_SZ || type == REG_MULTI_SZ)
        value = data; // a multi-string's first string ends at its first zero
    else if (type == REG_EXPAND_SZ)
    {
        EngineString expanded;
        value = ExpandEnvironmentStringsInto(data, expanded, kMaxStringBytes) ? expanded : EngineString(data);
    }
    else
        return false;
    return !value.empty();
}

EngineString GetRegistryStringValue(const char* key, const char* valueName, const EngineString& defaultValue)
{
    EngineString value;
    if (ReadRegistryString(HKEY_CURRENT_USER, key, valueName, value) ||
        ReadRegistryString(HKEY_LOCAL_MACHINE, key, valueName, value) ||
        ReadRegistryString(HKEY_CLASSES_ROOT, key, valueName, value))
        return value;
    return defaultValue;
}
