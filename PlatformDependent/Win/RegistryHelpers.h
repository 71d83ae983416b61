#pragma once
// Single registry values read under the current user, the local machine or the classes root.
#include "Platform/Win32/Registry.h"
#include "Runtime/Utilities/EngineString.h"

// True when the value exists, is 4 bytes long and is a REG_DWORD or REG_BINARY.
bool ReadRegistryDword(HKEY root, const char* key, const char* valueName, int& value);
// Under HKEY_CURRENT_USER, else HKEY_LOCAL_MACHINE, else the default.
int GetRegistryDwordValue(const char* key, const char* valueName, int defaultValue);
// REG_SZ, REG_MULTI_SZ (its first string; missing without its closing empty string) or REG_EXPAND_SZ (expanded; unexpanded when expansion
// fails) of less than 2048 bytes; false for an empty value, another type or a longer value.
bool ReadRegistryString(HKEY root, const char* key, const char* valueName, EngineString& value);
// Under HKEY_CURRENT_USER, then HKEY_LOCAL_MACHINE, then HKEY_CLASSES_ROOT, else the default.
EngineString GetRegistryStringValue(const char* key, const char* valueName, const EngineString& defaultValue);
// Replaces each %NAME% by the environment variable's value; false when a name is unknown or
// the result needs more than capacity bytes.
bool ExpandEnvironmentStringsInto(const char* text, EngineString& expanded, size_t capacity);
