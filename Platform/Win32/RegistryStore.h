#pragma once
// The file form of one registry root: a text file of keys and values in which every name and
// every byte of data is escaped, so no name can reach outside its entry or the file.
//   VornaRegistry 1
//   K :<key path>
//   V :<value name> <type> :<hex bytes>
// Key paths and value names are looked up through hash indexes (case folded), so parsing and
// every look-up stay linear in the size of the store. A key's values are indexed by an open
// addressing table of positions, so a parsed value costs its name and bytes and nothing more.
#include <unordered_map>
#include <vector>
#include "Platform/Win32/Win32Types.h"
#include "Runtime/Utilities/EngineString.h"

struct RegistryValue
{
    EngineString name;
    DWORD type;
    EngineString bytes;
};

// Hash and equality of names with A-Z folded to a-z, as the registry compares them.
struct RegistryNameHash
{
    size_t operator()(const EngineString& name) const;
    static size_t Of(const char* name, size_t size);
};
struct RegistryNameEqual
{
    bool operator()(const EngineString& a, const EngineString& b) const;
};
typedef std::unordered_map<EngineString, size_t, RegistryNameHash, RegistryNameEqual> RegistryNameIndex;

class RegistryKeyData
{
public:
    explicit RegistryKeyData(const EngineString& keyPath) : path(keyPath) {}

    // The value of this name (case-insensitive); null when not stored.
    RegistryValue* FindValue(const EngineString& name);
    const RegistryValue* FindValue(const EngineString& name) const;
    // Stores the value, replacing one of the same name.
    void SetValue(const EngineString& name, DWORD type, const EngineString& bytes);
    // Stores a value of a name not stored yet; false (and nothing stored) when the name is taken.
    bool AddNewValue(EngineString&& name, DWORD type, EngineString&& bytes);
    // False when there was no such value.
    bool RemoveValue(const EngineString& name);
    const std::vector<RegistryValue>& Values() const { return m_Values; }

    EngineString path; // parts separated by '\'

private:
    // Position in m_Values of the name, or npos.
    size_t FindIndex(const EngineString& name, size_t hash) const;
    void IndexValue(size_t position, size_t hash);
    void PlaceSlot(uint64_t entry);
    void Reindex();

    std::vector<RegistryValue> m_Values;
    // Power-of-two table; 0 is empty, else the name's hash in the high half and position + 1 in
    // the low half (positions stay below 2^32: a store file is far smaller).
    std::vector<uint64_t> m_Slots;
};

class RegistryStore
{
public:
    // False when the text is not a store (a damaged file); the store is then empty.
    bool Parse(const EngineString& text);
    EngineString Serialize() const;

    // The key with exactly this path (case-insensitive); null when not stored.
    RegistryKeyData* FindKey(const EngineString& path);
    const RegistryKeyData* FindKey(const EngineString& path) const;
    // True when the key or any key below it is stored (parents exist implicitly).
    bool KeyExists(const EngineString& path) const;
    RegistryKeyData& AddKey(const EngineString& path);
    // Removes the key and everything below it; false when nothing was there.
    bool RemoveKeyTree(const EngineString& path);

    const std::vector<RegistryKeyData>& Keys() const { return m_Keys; }

    static bool SameName(const EngineString& a, const EngineString& b);

private:
    void Clear();
    void Index(size_t keyIndex);

    std::vector<RegistryKeyData> m_Keys;
    RegistryNameIndex m_KeyIndex;  // key path -> index in m_Keys
    RegistryNameIndex m_Subtrees;  // every stored key's path and its parents' -> keys at or below it
};
