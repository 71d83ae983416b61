#pragma once
// The file form of one registry root: a text file of keys and values in which every name and
// every byte of data is escaped, so no name can reach outside its entry or the file.
//   VornaRegistry 1
//   K :<key path>
//   V :<value name> <type> :<hex bytes>
#include <vector>
#include "Platform/Win32/Win32Types.h"
#include "Runtime/Utilities/EngineString.h"

struct RegistryValue
{
    EngineString name;
    DWORD type;
    EngineString bytes;
};

struct RegistryKeyData
{
    EngineString path; // parts separated by '\'
    std::vector<RegistryValue> values;
};

class RegistryStore
{
public:
    // False when the text is not a store (a damaged file); the store is then empty.
    bool Parse(const EngineString& text);
    EngineString Serialize() const;

    // The key with exactly this path (case-insensitive); null when not stored.
    RegistryKeyData* FindKey(const EngineString& path);
    // True when the key or any key below it is stored (parents exist implicitly).
    bool KeyExists(const EngineString& path) const;
    RegistryKeyData& AddKey(const EngineString& path);
    // Removes the key and everything below it; false when nothing was there.
    bool RemoveKeyTree(const EngineString& path);

    static RegistryValue* FindValue(RegistryKeyData& key, const EngineString& name);
    static bool SameName(const EngineString& a, const EngineString& b);

    std::vector<RegistryKeyData> keys;
};
