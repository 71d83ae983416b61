#pragma once
// The file form of one registry root: a text file of keys and values in which every name and
// every byte of data is escaped, so no name can reach outside its entry or the file.
//   VornaRegistry 1
//   K :<key path>
//   V :<value name> <type> :<hex bytes>
// Key paths and value names are looked up through hash indexes (case folded), so parsing and
// every look-up stay linear in the size of the store. Parsing allocates nothing per value: the
// store keeps the file's text, and a parsed value is a record of where its name (unless the
// name holds escapes) and its bytes (as their hex digits) stand in it. Every key's records and
// index slots lie in two arrays of the parse, each name is hashed once, and a key's index is
// built once its values are read, in one pass over a table of the size they need. A store whose
// file changed only in values of one key (each keeping its name) is brought up to date by
// reading those lines alone (Reparse); any other change is a full parse.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>
#include "Platform/Win32/Win32Types.h"
#include "Runtime/Utilities/EngineString.h"
#include "Runtime/Utilities/dynamic_array.h"

// A value of a key. Its name and bytes lie in the key's own storage or in the parsed file
// (RegistryKeyData::Name and ::Bytes give them); only the type is read directly.
struct RegistryValue
{
    RegistryValue() {} // left unset: every field is written where a value is made

    uint64_t nameAt;  // offset, with the place (k...) in the top bits
    uint64_t bytesAt; // offset, with the place; in the file text the bytes are hex digits
    size_t nameSize;
    size_t bytesSize; // as stored: in the file text twice the count of bytes
    DWORD type;
    uint32_t tag; // the name's hash tag: the index is rebuilt without hashing again

    static const uint64_t kInText = uint64_t(1) << 63;  // in the file's text
    static const uint64_t kInNames = uint64_t(1) << 62; // in the file's unescaped names
    static const uint64_t kPlaces = kInText | kInNames; // neither: in the key's own bytes
};

struct RegistryValueRange
{
    const RegistryValue* first;
    size_t count;
    const RegistryValue* begin() const { return first; }
    const RegistryValue* end() const { return first + count; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
};

// A store file as read and what parsing it made: its text, and every parsed key's records and
// index. The parsed store views it, and the cache compares a later read of the file against its
// text. The text changes only while its store is all that views it (read over in place with the
// file's new text, the store then brought up to date or parsed anew). Once nothing views it any more, the next parse of the
// same root reuses its memory. The text's storage reaches kPadding bytes past its end, so that
// parsing may load whole blocks near the end, and starts on a cache line: the kernel copies a
// file read into it at about twice the speed it copies into storage off a line's start. A text
// of kHugePage bytes or more starts on a huge-page boundary, and its whole huge pages are
// asked for as such: a changed file is compared with a text long out of the cache, whose reads
// then miss the TLB once per huge page instead of once per small page.
class RegistryFile
{
public:
    static const size_t kPadding = 64;
    static const int kAlignment = 64;
    static const size_t kHugePage = 2 * 1024 * 1024;
    RegistryFile() : m_Bytes(MemLabelId(kMemStringId)) {}
    explicit RegistryFile(const EngineString& text);

    const char* data() const { return m_Bytes.data() + m_Start; }
    size_t size() const { return m_Size; }

    // For filling (which forgets what an earlier parse made): room for capacity bytes (and the
    // padding); Fill then says how many (at most capacity) were put.
    char* Prepare(size_t capacity);
    void Fill(size_t size);
    // For reading the file again over this text, keeping its bytes and what parsing it made:
    // whether the storage holds capacity bytes (and the padding) as it is, and that storage
    // (only when it does); Fill then says how many bytes the text now holds.
    bool HasRoom(size_t capacity) const { return m_Bytes.capacity() >= m_Start + capacity + kPadding; }
    char* Reopen(size_t capacity);

private:
    friend class RegistryStore;
    friend class RegistryKeyData;

    dynamic_array<char, kAlignment> m_Bytes;
    size_t m_Start = 0; // where the text starts in m_Bytes
    size_t m_Size = 0;
    std::vector<RegistryValue> m_Values; // every parsed key's values, key after key
    std::vector<uint64_t> m_Slots;       // every parsed key's index, key after key
    EngineString m_Names;                // the names that held escapes, unescaped
    size_t m_NamesUnused = 0;            // bytes of m_Names no value uses any more
};
typedef std::shared_ptr<const RegistryFile> RegistryText;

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
    const RegistryValue* FindValue(const EngineString& name) const;
    const RegistryValue* FindValue(const char* name, size_t size) const;
    // Stores the value, replacing one of the same name.
    void SetValue(const EngineString& name, DWORD type, const EngineString& bytes);
    // Stores a value of a name not stored yet; false (and nothing stored) when the name is taken.
    bool AddNewValue(const EngineString& name, DWORD type, const EngineString& bytes);
    // False when there was no such value.
    bool RemoveValue(const EngineString& name);
    RegistryValueRange Values() const { return RegistryValueRange{ValueData(), ValueCount()}; }

    // A value's name and bytes, and the bytes' count and a copy of them without a string.
    EngineString Name(const RegistryValue& value) const;
    EngineString Bytes(const RegistryValue& value) const;
    size_t BytesSize(const RegistryValue& value) const;
    void CopyBytes(const RegistryValue& value, void* out) const;
    // Appends the "V" line of every value, in order, as the store file holds them.
    void AppendValueLines(EngineString& out) const;

    EngineString path; // parts separated by '\'

private:
    friend class RegistryStore;

    // A key whose values and index are the file's, from firstValue on (until it changes).
    RegistryKeyData(const EngineString& keyPath, const RegistryText& file, size_t firstValue)
        : path(keyPath), m_File(file), m_Viewed(true), m_FirstValue(firstValue) {}

    const RegistryValue* ValueData() const { return m_Viewed ? m_File->m_Values.data() + m_FirstValue : m_Values.data(); }
    size_t ValueCount() const { return m_Viewed ? m_ValueCount : m_Values.size(); }
    const char* NameData(const RegistryValue& value) const;
    // Position among the values of the name, or npos.
    size_t FindIndex(const char* name, size_t size, uint32_t tag) const;
    // Fills the table (all 0, a power of two at least twice the count) with the values; false
    // when two names are the same.
    bool BuildIndex(const RegistryValue* values, size_t count, uint64_t* slots, size_t slotCount) const;
    void IndexValue(size_t position, uint32_t tag);
    void PlaceSlot(uint64_t entry);
    // Copies viewed values and index into the key's own before a change.
    void Own();
    uint64_t OwnBytes(const char* data, size_t size);
    void Release(const RegistryValue& value);

    RegistryText m_File; // the parsed file the values' names and bytes may lie in
    bool m_Viewed = false; // values and index are the file's, else m_Values and m_Slots
    size_t m_FirstValue = 0, m_ValueCount = 0, m_FirstSlot = 0, m_SlotCount = 0;
    std::vector<RegistryValue> m_Values;
    // Power-of-two table; 0 is empty, else the name's tag in the high half and position + 1 in
    // the low half (positions stay below 2^32: a store file is far smaller).
    std::vector<uint64_t> m_Slots;
    EngineString m_Own;     // names and bytes not in the file
    size_t m_OwnUnused = 0; // bytes of m_Own no value uses any more
};

class RegistryStore
{
public:
    // False when the text is not a store (a damaged file); the store is then empty.
    bool Parse(const EngineString& text);
    // The same for a file read into file (which no one else may hold yet); the store keeps
    // the file, which its values view.
    bool Parse(const std::shared_ptr<RegistryFile>& file);
    // For a store parsed from file (and unchanged since), and fresh read anew from the same root:
    // when the texts differ only on lines of values of one key, each keeping its name, and
    // nothing but this store holds file, reads those lines alone and moves the other values to
    // where their lines now stand, and returns true; the store then views fresh, and file keeps
    // only the old text: the store is as Parse of fresh's text makes it. Else (then a full
    // Parse of fresh is needed) false, and nothing changed. sameStart: a count of bytes known
    // to start both texts alike (0 when none is known), which are not compared again.
    bool Reparse(const std::shared_ptr<RegistryFile>& file, const std::shared_ptr<RegistryFile>& fresh,
                 size_t sameStart = 0);
    // The same for a store parsed from file whose text has since been read over in place with
    // the new text (by a RegistryFileReader's ReadOver): before holds the old text from offset
    // from to its end, and sameStart (at least from) bytes start both texts alike. True when
    // the store was brought up to date (it still views file); else a full Parse is needed.
    bool ReparseInPlace(const std::shared_ptr<RegistryFile>& file, const RegistryFile& before, size_t from,
                        size_t sameStart);
    // Whether the store was parsed from file (or brought up to date with it) and its keys are
    // all that view it besides the caller's one hold: its text may then be read over in place.
    bool ViewsAlone(const std::shared_ptr<RegistryFile>& file) const;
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
    static bool SameName(const char* a, const char* b, size_t size);

private:
    void Clear();
    void Index(size_t keyIndex);
    bool EndKey(RegistryFile& file, size_t keyIndex);
    // Reparse's work on file's values, whose old text from oldFrom on lies at oldTail and whose
    // new text is newText; sameStart is at least oldFrom. On success the values (and the
    // unescaped names) are those of the new text; else nothing changed.
    bool ReparseValues(RegistryFile& file, const char* oldTail, size_t oldFrom, size_t oldSize, const char* newText,
                       size_t newSize, size_t sameStart);

    std::vector<RegistryKeyData> m_Keys;
    RegistryNameIndex m_KeyIndex;  // key path -> index in m_Keys
    RegistryNameIndex m_Subtrees;  // every stored key's path and its parents' -> keys at or below it
};
